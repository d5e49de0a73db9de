#include "engine/paragraph/FTItemKinds.h"

#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"

namespace FTItemKinds {

// The kinds are told by the item's own answer, not by casts: composition asks of every item.
FTStyleRun* asRun(FTObject* item) {
    return item && item->kind() == FTObject::Kind::Run ? static_cast<FTStyleRun*>(item) : nullptr;
}

FTStyleRun* asRun(const std::shared_ptr<FTObject>& item) {
    return asRun(item.get());
}

bool isRun(const FTObject& item) {
    return item.kind() == FTObject::Kind::Run;
}

bool isTab(const FTObject& item) {
    return item.kind() == FTObject::Kind::Tab;
}

FTTab* asTab(FTObject* item) {
    return item && item->kind() == FTObject::Kind::Tab ? static_cast<FTTab*>(item) : nullptr;
}

const FTTab* asTab(const FTObject* item) {
    return item && item->kind() == FTObject::Kind::Tab ? static_cast<const FTTab*>(item) : nullptr;
}

int tabsApart(const FTObject& item) {
    const FTTab* tab = asTab(&item);
    return tab ? tab->getTabCount() : 1;
}

bool isPicture(const FTObject& item) {
    return item.kind() == FTObject::Kind::Picture;
}

bool isMarker(const FTObject& item) {
    return item.kind() == FTObject::Kind::Marker;
}

bool isDroppableEmptyRun(const FTObject& item) {
    // Most items hold characters: the length answers first.
    if (item.getLength() != 0 || !isRun(item))
        return false;
    return !static_cast<const FTStyleRun&>(item).isSaved();
}

} // namespace FTItemKinds
