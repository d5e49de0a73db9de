#include "engine/layout/FTScaleNumbers.h"

#include <limits>

FTScaleNumbers::FTScaleNumbers() {
    for (auto& scale : scales)
        scale.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
}

FTScaleNumbers::Number FTScaleNumbers::numberOf(double scale) {
    if (scale != scale)
        return none;
    const std::lock_guard<std::mutex> hold(lock);
    for (int n = 1; n < used; ++n) {
        if (scales[static_cast<std::size_t>(n)].load(std::memory_order_relaxed) == scale)
            return static_cast<Number>(n);
    }
    if (used > capacity)
        return none;
    // Written before the number is handed out, so that a line read on another thread finds it.
    scales[static_cast<std::size_t>(used)].store(scale, std::memory_order_release);
    return static_cast<Number>(used++);
}

FTScaleNumbers& FTScaleNumbers::program() {
    static FTScaleNumbers* const numbers = new FTScaleNumbers;
    return *numbers;
}
