#pragma once

#include "rtf/RTFFont.h"

#include <QColor>
#include <QString>

#include <memory>

// The RTF reader's character state: the character formatting in force for the text being read.
//
// `font` is either an object the state made itself or an entry of the reader's font table, shared with the
// table. No operation here changes the fields of the font object: copies clone it and `reset` puts a new
// one in place, so font-table entries keep their name and character set for the whole parse.
class RTFStyleAttributes {
public:
    QColor backgroundColor = QColor(0, 0, 0); // counts only while useBackgroundColor is true
    bool bold = false;
    qint32 characterStyle = 0;     // "\cs" number; 0 for none
    std::shared_ptr<RTFFont> font; // never null
    qint32 fontSize = 0;           // whole points; 0 when no size was given
    QString hyperlink;
    bool italic = false;
    qint32 scriptLevel = 0; // -1 subscript, 0 normal, +1 superscript
    bool strikeThrough = false;
    QColor textColor = QColor(0, 0, 0); // counts only while useForegroundColor is true
    bool underline = false;
    qint32 unicodeSkipCount = 1; // "\uc": fallback characters after each "\u" character
    bool useBackgroundColor = false;
    bool useForegroundColor = false;

    // A fresh state; with `other` given, a copy of it (the state of a new group).
    explicit RTFStyleAttributes(const RTFStyleAttributes* other = nullptr);
    // Copies own their font object, never the other state's.
    RTFStyleAttributes(const RTFStyleAttributes& other);
    RTFStyleAttributes& operator=(const RTFStyleAttributes& other);
    // A move hands the font object over; the state moved from is only assigned to or destroyed.
    RTFStyleAttributes(RTFStyleAttributes&& other) noexcept = default;
    RTFStyleAttributes& operator=(RTFStyleAttributes&& other) noexcept = default;

    // "\plain": every attribute back to none, the background to white; the skip count stays.
    void reset();
    // Makes this state a copy of `other`, with a clone of its font.
    void setStyle(const RTFStyleAttributes& other);
};
