#pragma once

#include "engine/items/FTObject.h"

class FTPicture;
class FTStyleRun;
class FTTab;
class FTMarker;

// The item kinds a paragraph tells apart. A custom object is a picture wherever the paragraph asks.
namespace FTItemKinds {

FTStyleRun* asRun(FTObject* item);
FTStyleRun* asRun(const std::shared_ptr<FTObject>& item);
bool isRun(const FTObject& item);
bool isTab(const FTObject& item);
FTTab* asTab(FTObject* item);
const FTTab* asTab(const FTObject* item);
// How many characters the item stands for among the tabs side by side it may hold: its tabs, or 1.
int tabsApart(const FTObject& item);
bool isPicture(const FTObject& item);
bool isMarker(const FTObject& item);
// A style run of length 0 whose save flag is clear: normalisation may drop it.
bool isDroppableEmptyRun(const FTObject& item);

} // namespace FTItemKinds
