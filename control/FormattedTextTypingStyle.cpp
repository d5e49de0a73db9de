// The typing style: taking it from the selection's end and finding it, with the style run it
// stands on, for a command that changes it instead of the text.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTParagraph.h"

void FormattedText::setSelectStyleBinding() {
    if (!doc || !doc->isSelected())
        return;
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    doc->getSelectionRange(start, end);
    if (auto run = std::dynamic_pointer_cast<FTStyleRun>(doc->getObjectAtOffset(end)))
        setStyleBinding(run);
}

void FormattedText::findInsertionReferences(std::shared_ptr<FTCharacterStyle>& style,
                                            std::shared_ptr<FTStyleRun>& run) {
    run = doc ? doc->getCurrentStyleRun() : nullptr;
    if (!run && doc) {
        const FTInsertionOffset caret = doc->getInsertionOffset();
        if (FTParagraph* paragraph = doc->getParagraph(caret.paragraph)) {
            run = std::make_shared<FTStyleRun>(this, true);
            if (caret.offset == 0)
                paragraph->insertObject(0, run, true);
            else
                paragraph->addObject(run);
        }
    }
    if (!styleBinding && run)
        setStyleBinding(run);
    style = styleBinding;
}
