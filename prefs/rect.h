#pragma once

#include <QtGlobal>

// A rectangle of four integers. Nothing is validated: negative or zero sizes are valid values, and there is
// no right or bottom edge of its own.
class rect {
public:
    rect() = default;
    rect(qint32 left, qint32 top, qint32 width, qint32 height)
        : myLeft(left), myHeight(height), myWidth(width), myTop(top) {}

    qint32 left() const { return myLeft; }
    void setLeft(qint32 value) { myLeft = value; }
    qint32 top() const { return myTop; }
    void setTop(qint32 value) { myTop = value; }
    qint32 width() const { return myWidth; }
    void setWidth(qint32 value) { myWidth = value; }
    qint32 height() const { return myHeight; }
    void setHeight(qint32 value) { myHeight = value; }

private:
    qint32 myLeft = 0;
    qint32 myHeight = 0;
    qint32 myWidth = 0;
    qint32 myTop = 0;
};
