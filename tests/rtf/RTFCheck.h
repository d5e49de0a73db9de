#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Test helpers for written RTF: a strict well-formedness check and a decoder of short RTF fragments. They
// understand the syntax a word processor's tokenizer relies on; they are not an RTF reader.
namespace RTFCheck {

// The first fault found in the document, or the empty text when it is well formed: 7-bit text only, one
// top group opened by "{\rtf1" and closed by the last character, balanced braces, every control word a run
// of letters with an optional signed 32-bit parameter, every control symbol a known one, "\'" with two hex
// digits, "\u" within 16 bits and followed by its "\uc" count of fallback characters, surrogate pairs
// complete, and "\*" only at the start of a group.
QString wellFormedError(const QString& rtf);

// The text an RTF reader sees in a fragment: escapes, "\'" bytes (Windows Latin 1) and "\u" characters
// decoded, raw line ends dropped, every other control word and brace skipped.
QString plainText(const QString& fragment);

// The group that starts at `from` (an opening brace), braces and all; empty when it never closes.
QString groupAt(const QString& rtf, qsizetype from);

// The decoded names of the font table entries, in table order, and of the stylesheet entries.
QStringList fontNames(const QString& rtf);
QStringList styleNames(const QString& rtf);

// The decoded targets of the HYPERLINK fields, the field's own escapes of the quote and backslash undone.
QStringList linkTargets(const QString& rtf);

} // namespace RTFCheck

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
