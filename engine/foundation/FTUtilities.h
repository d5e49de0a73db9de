#pragma once

#include "engine/foundation/FTValueStructures.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

class FTStyleRun;
class FTTextMeasurer;
struct FTFontDescription;

// Shared routines of the engine: the program-wide id counter, inches to pixels, the colour and
// Boolean text forms of the engine's XML, word dividers and word ends, the script-level toggle,
// text preparation for insertion, file-type tests, text measuring and two system questions.
namespace FTUtilities {

// Ids of styles, items, paragraphs, lines and page slices: 1 first, rising by one, and 1 again
// after 2147483647.
int getNewID();
// The counter's last id; tests and the wrap test set it.
int peekLastID();
void setLastID(int id);

// (length × resolution) × scale.
double getScaledLength(double length, double scale, double resolution);

QString booleanToString(bool value);
// Numbers in the engine's XML: the shortest text that reads back to the same value, C locale.
QString doubleToString(double value);
// The leading number of the text (blanks before it skipped), C locale; the fallback when there is none.
double stringToDouble(const QString& text, double fallback = 0.0);
// The leading number, its fraction dropped and held to the 32-bit range; the fallback when none.
int stringToInteger(const QString& text, int fallback = 0);

// True exactly for "true" in any letter case.
bool stringToBoolean(const QString& text);
// "r g b", decimal, single blanks.
QString colorToString(const QColor& color);
// Fields split at single blanks: an empty first field gives the default; fields 1 to 3 are red,
// green and blue (missing or not a number: 0, clamped to 0..255); later fields are ignored.
QColor stringToColor(const QString& text, const QColor& defaultColor);

// Only the first character counts: control characters, blank, ASCII punctuation and symbols
// (underscore included) and DEL divide words; the apostrophe, letters, digits and everything above
// 127 do not. The empty text is no divider.
bool isWordDivider(const QString& character);
// Inline and without a branch: the live count asks it of every character of an article, whose letters
// and dividers alternate too irregularly for a branch to be guessed.
inline bool isWordDivider(QChar ch) {
    const unsigned c = ch.unicode();
    // The dividers below 128, a bit each: 0-38, 40-47 and 58-63 in the first word; 64, 91-96 and
    // 123-127 in the second. The word is picked by index, not by a comparison a compiler may branch on.
    static constexpr std::uint64_t kBits[2] = {0xfc00ff7fffffffffULL, 0xf8000001f8000001ULL};
    const auto bit = static_cast<unsigned>(kBits[(c >> 6) & 1u] >> (c & 63u));
    return (static_cast<unsigned>(c < 128) & bit & 1u) != 0;
}
// The words of a text: its stretches of characters that divide no words.
int countWords(QStringView text);
// Where the first character below 32 (a control character, tab and line ends among them) stands at or
// after `from`; the text's size when there is none.
qsizetype findControlCharacter(QStringView text, qsizetype from = 0);
// From the 1-based start, the last non-divider before the next divider in the direction of travel;
// the end of the text (or 1 backward) when there is none.
int findEndOfWord(const QString& text, int start, bool forward);
// Subscript toggle: below 0 becomes 0, else -1. Superscript toggle: above 0 becomes 0, else 1.
int flipScriptLevel(int scriptLevel, bool subscript);

// Every line ending becomes a carriage return and every control character other than tab and
// carriage return is removed.
QString prepareText(const QString& text);
// How many of each control character (by its code, 0 to 31) prepareText removes from `text`.
std::array<qsizetype, 32> countRemovedControlCharacters(QStringView text);

// The text after the last "." of a name; empty when there is none or the name ends with it.
QString getSuffix(const QString& name);
// The extension of an existing file's name (empty for a missing path or file, or a name without ".").
QString ExtractExtension(const QString& filePath);
// Whole-extension tests, letter case ignored: png, jpeg, jpg, gif, tiff, tif / txt, text, rtf,
// html, htm. False for a missing path or file.
bool isPictureFile(const QString& filePath);
bool isTextfile(const QString& filePath);
// Reads the whole file as UTF-8 into text. False, with text unchanged, when there is no path or the
// file cannot be read.
bool readTextFile(const QString& filePath, QString& text);

// Text measuring. The font-name forms serve tabs (the control's default font, plain); the font
// forms serve style runs. Each sets everything it depends on: nothing is left over from an
// earlier measurement. A missing measurer means the program-wide one.
// Ascent of the font at its size, times scale, truncated.
int getStringAscent(const FTFontDescription& font, double scale, const FTTextMeasurer* measurer = nullptr);
// Ascent of the plain font at round(size × scale).
int getStringAscent(const QString& fontName, int size, double scale,
                    const FTTextMeasurer* measurer = nullptr);
// Height of the font at its size, times scale.
double getStringHeight(const FTFontDescription& font, double scale, const FTTextMeasurer* measurer = nullptr);
// Height of the plain font at its size, times scale, truncated.
int getStringHeight(const QString& fontName, int size, double scale,
                    const FTTextMeasurer* measurer = nullptr);
// Width of the text in the font at round(size × scale), rounded down.
double getStringWidth(const QString& text, const FTFontDescription& font, double scale,
                      const FTTextMeasurer* measurer = nullptr);

// The style-run forms: the run's font, size, bold and italic, and for the width its characters
// first to last (1-based, inclusive). Defined with the style run, which knows its own fields.
int getStringAscent(const FTStyleRun& run, double scale);
double getStringHeight(const FTStyleRun& run, double scale);
double getStringWidth(const FTStyleRun& run, int first, int last, double scale);

// Installs the font-metrics measurer as the program-wide one when none is set. The editing
// control calls it when it opens; later calls do nothing.
void initialize();

// The system's double-click interval in ticks of 1/60 second.
int getDoubleClickTime();
// The operating system's version numbers; a number the system does not answer stays 0, and so do
// those after it.
void getMacSystemVersion(int& major, int& minor, int& maintenance);

} // namespace FTUtilities
