#pragma once

class QWindow;

// Whether a window is shown on a high-resolution display, for the editing control.
namespace modHiDPT {

// The window's device pixel ratio; 1.0 without a window or when the ratio cannot be read.
float ScalingFactor(const QWindow* window);

} // namespace modHiDPT
