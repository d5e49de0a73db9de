#pragma once

#include <QtGlobal>

// A point of two integers. The preferences keep one as "defaultwindowsize": x the width, y the height.
class point {
public:
    point() = default;
    point(qint32 x, qint32 y) : y(y), x(x) {}

    qint32 y = 0;
    qint32 x = 0;
};
