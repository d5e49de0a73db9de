#pragma once

#include <climits>
#include <cmath>

// Helpers shared by the document's selection layer (selection, formatting, queries, navigation, hit
// testing). Internal to engine/document.
namespace FTSelectionSupport {

// The one conversion from a Double to an Integer that the selection layer uses (caret offsets,
// scaled coordinates, page positions, tab-stop counts, opacity answers): the fraction is dropped,
// and values beyond the 32-bit range (or not a number) are held to it.
inline int toInteger(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace FTSelectionSupport
