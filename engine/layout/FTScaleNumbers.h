#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// Numbers for the scales that lines measure their ascent and height at, so that a line keeps a byte
// for the scale its metrics were measured at rather than the scale itself. A program asks for few
// scales (composition's 1, the display's zoom, a printer's). A scale keeps the number it was first
// given for as long as the table stands, so that a number never comes to stand for another scale and
// a line never answers metrics measured at another. Where every number is taken, or for a value that
// equals no scale (not a number), the answer is `none`, which stands for no scale: a line measured
// there keeps nothing and measures again when asked.
class FTScaleNumbers {
public:
    using Number = std::uint8_t;
    static constexpr Number none = 0;
    // Numbers 1 .. capacity are given out.
    static constexpr int capacity = 255;

    FTScaleNumbers();
    FTScaleNumbers(const FTScaleNumbers&) = delete;
    FTScaleNumbers& operator=(const FTScaleNumbers&) = delete;

    // The number of the scale, given on first asking; none where it can have none.
    Number numberOf(double scale);
    // Whether the number stands for the scale (compared as doubles are: 0 and -0 are one scale);
    // none stands for none.
    bool holds(Number number, double scale) const {
        return scales[number].load(std::memory_order_acquire) == scale;
    }

    // The numbers the program's lines share. Never destroyed, so that a line measured late at exit
    // still finds them.
    static FTScaleNumbers& program();

private:
    std::mutex lock;
    // Slot 0 holds not-a-number, which equals no scale.
    std::array<std::atomic<double>, capacity + 1> scales;
    int used = 1;
};
