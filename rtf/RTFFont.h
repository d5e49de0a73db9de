#pragma once

#include <QString>

// One entry of an RTF font table: a font name and its RTF character set number.
class RTFFont {
public:
    qint32 characterSet = -1; // "\fcharset"; -1 when none was given
    QString font;

    RTFFont clone() const { return *this; }
    // Character set 0 (ANSI) counts as a character set.
    bool hasCharSet() const { return characterSet >= 0; }
    void reset();
};
