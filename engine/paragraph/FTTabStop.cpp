/*
 * Builds tab stops and copies them; a clone is a separate object bound to the same control.
 */
#include "engine/paragraph/FTTabStop.h"

FTTabStop::FTTabStop(FTControlServices* control, int type, double position, bool isDefault)
    : FTBase(control), isDefault(isDefault), type(type), position(position) {}

std::shared_ptr<FTTabStop> FTTabStop::clone() const {
    return std::make_shared<FTTabStop>(parentControl, type, position, isDefault);
}
