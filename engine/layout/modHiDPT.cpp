#include "engine/layout/modHiDPT.h"

#include <QWindow>

#include <cmath>

namespace modHiDPT {

float ScalingFactor(const QWindow* window) {
    if (!window)
        return 1.0f;
    const double ratio = window->devicePixelRatio();
    // A ratio that cannot be a display's (none yet, not a number) counts as an ordinary display.
    if (!std::isfinite(ratio) || ratio <= 0.0)
        return 1.0f;
    return static_cast<float>(ratio);
}

} // namespace modHiDPT
