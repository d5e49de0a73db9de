// The document's picture budget: what its pictures keep, and what pictures read now may still add.
#include "engine/document/FTDocument.h"

#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>
#include <limits>

qint64 FTDocument::getPicturePixels() const {
    qint64 total = 0;
    for (const auto& paragraph : paragraphs) {
        for (int i = 0; i < paragraph->getItemCount(); ++i) {
            if (const auto* picture = dynamic_cast<const FTPicture*>(paragraph->getItem(i).get()))
                total += picture->heldPixels();
        }
    }
    return total;
}

qint64 FTDocument::getPictureAllowance() const {
    if (pictureBudgetExemptions > 0)
        return std::numeric_limits<qint64>::max();
    return std::max<qint64>(0, kMaxPicturePixels - getPicturePixels());
}
