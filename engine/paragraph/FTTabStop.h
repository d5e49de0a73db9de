#pragma once

#include "engine/foundation/FTBase.h"

#include <memory>

// One tab stop of a paragraph or of the document's default list: a type code (kept, written and
// read back, but not used to place tabs), a position in inches from the start of a line, and
// whether it is one of the document's default stops.
class FTTabStop : public FTBase {
public:
    FTTabStop(FTControlServices* control, int type, double position, bool isDefault);

    double getTabStop() const { return position; }
    int getTabType() const { return type; }
    // A new stop of the same control, type, position and default flag.
    std::shared_ptr<FTTabStop> clone() const;

    // One of the document's default stops; the paragraph reads it directly.
    bool isDefault = false;

private:
    int type = 0;
    double position = 0.0;
};
