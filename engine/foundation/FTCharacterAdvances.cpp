#include "engine/foundation/FTCharacterAdvances.h"

#include <QString>

#include <algorithm>

std::unique_ptr<float[]> FTCharacterAdvances::newPage() {
    auto page = std::make_unique<float[]>(256);
    std::fill_n(page.get(), 256, -1.0f);
    return page;
}

float FTCharacterAdvances::measure(char16_t unit) const {
    return static_cast<float>(std::max(metrics.horizontalAdvance(QChar(unit)), 0.0));
}

double FTCharacterAdvances::of(char32_t codePoint) {
    auto it = supplementary.find(codePoint);
    if (it == supplementary.end()) {
        const char32_t units[] = {codePoint};
        const double measured = std::max(metrics.horizontalAdvance(QString::fromUcs4(units, 1)), 0.0);
        it = supplementary.emplace(codePoint, static_cast<float>(measured)).first;
    }
    return it->second;
}
