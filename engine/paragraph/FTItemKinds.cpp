#include "engine/paragraph/FTItemKinds.h"

#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"

namespace FTItemKinds {

FTStyleRun* asRun(FTObject* item) {
    return dynamic_cast<FTStyleRun*>(item);
}

FTStyleRun* asRun(const std::shared_ptr<FTObject>& item) {
    return dynamic_cast<FTStyleRun*>(item.get());
}

bool isRun(const FTObject& item) {
    return dynamic_cast<const FTStyleRun*>(&item) != nullptr;
}

bool isTab(const FTObject& item) {
    return dynamic_cast<const FTTab*>(&item) != nullptr;
}

bool isPicture(const FTObject& item) {
    return dynamic_cast<const FTPicture*>(&item) != nullptr;
}

bool isMarker(const FTObject& item) {
    return dynamic_cast<const FTMarker*>(&item) != nullptr;
}

bool isDroppableEmptyRun(const FTObject& item) {
    // Most items hold characters: asked at every composition of every paragraph, the length tells
    // without the cast.
    if (item.getLength() != 0)
        return false;
    const auto* run = dynamic_cast<const FTStyleRun*>(&item);
    return run && run->getLength() == 0 && !run->isSaved();
}

} // namespace FTItemKinds
