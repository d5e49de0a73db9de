#pragma once

#include <QStringView>
#include <QtGlobal>

class QString;
class RTFOutput;

// How the writer turns text and numbers into RTF. Everything it produces is 7-bit ASCII, so the document
// survives any byte-oriented transport, and no text can close a group or start a control word.
namespace RTFEscaping {

// Body text appended to a document's bytes: "\", "{" and "}" escaped; tab, line feed and carriage return as
// they are; other C0 control characters and DEL as "\'" escapes; U+00A0..U+00FF as "\'" and two hex digits;
// everything else, U+0080..U+009F included (those bytes are other characters in the ANSI code page), as
// "\uc0\u" words, a character beyond U+FFFF as its UTF-16 surrogate pair. A lone surrogate (text that is not
// valid UTF-16) is written as U+FFFD.
void appendText(RTFOutput& out, QStringView plain);

// A font or style name, whose entry a raw ";" would end: like body text, but ";" and every control
// character are written as "\'" escapes.
void appendName(RTFOutput& out, QStringView plain);

// A quoted argument of a field instruction (a link target): "\" gets the field's own escape (a backslash),
// the double quote is written as the URL escape "%22", and every character outside printable ASCII as a
// "\uc0\u" word.
void appendFieldArgument(RTFOutput& out, QStringView plain);

// A control word parameter: the value as decimal text, saturated to the signed 32-bit range.
QString parameter(qint64 value);

// "\sl" of a line spacing multiple: 240ths of a line, rounded to the nearest whole number (control word
// parameters are integers), saturated to the 32-bit range; not-a-number gives 0.
qint32 lineSpacingTwips(double multiple);

} // namespace RTFEscaping
