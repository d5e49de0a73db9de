/*
 * Shared helpers that turn field text into numbers and colours and back, scan and clean document
 * text, look at files and measure strings. Number parsing runs through leadingNumber and then, for
 * whole numbers, toInt32, so unreadable input ends as a fallback and huge values are clamped. The
 * text clean-up rests on findControlCharacter, which jumps from one control character to the next.
 * Measuring takes the caller's measurer or else the program's, which has to be set before, as
 * initialize does. The id counter is the only state kept here between calls.
 */
#include "engine/foundation/FTUtilities.h"

#include "engine/foundation/FTTextMeasurer.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QOperatingSystemVersion>
#include <QStyleHints>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace FTUtilities {

namespace {

// The one id counter of the program.
int nextID = 0;

// Carriage returns and line feeds are left out because prepareText turns them into paragraph ends
// instead of dropping them.
bool isRemovedControl(char16_t c) {
    return c < 32 && c != u'\t' && c != u'\r' && c != u'\n';
}

// QColor is invalid when a component lies outside 0 to 255, so 300 becomes 255 and -5 becomes 0
// first.
QColor colorFromComponents(int r, int g, int b) {
    return QColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

// The leading decimal number of a field, or nothing.
std::optional<double> leadingNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    // from_chars takes a leading minus but no plus, so a plus is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        return *begin == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    // from_chars also reads "inf" and "nan", which count as no number here. Text after the number
    // is ignored, so "12pt" gives 12.
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Drops the fraction towards zero (-2.7 gives -2) and clamps to the int range. The bounds are
// tested before the cast because casting a double that does not fit an int is undefined.
int toInt32(double value) {
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (truncated <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(truncated);
}

// The extension comes from ExtractExtension, which looks on disk, so a path where nothing exists
// is false whatever its name.
bool hasExtension(const QString& filePath, std::initializer_list<const char*> extensions) {
    const QString extension = ExtractExtension(filePath);
    if (extension.isEmpty())
        return false;
    for (const char* candidate : extensions) {
        if (extension.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The size that, at the scale, gives the whole number of pixels round(size × scale).
double roundedSize(double size, double scale) {
    // Size 11 at scale 1.25 is 13.75 pixels, rounded to 14, so the size becomes 11.2. A scale of
    // zero or less leaves the size alone and avoids the division.
    return scale > 0.0 ? std::round(size * scale) / scale : size;
}

const FTTextMeasurer& measurerOrProgram(const FTTextMeasurer* measurer) {
    return measurer ? *measurer : FTTextMeasurer::program();
}

} // namespace

int getNewID() {
    // Starting again at 1 after INT_MAX avoids signed overflow, but ids are then unique only until
    // that point.
    if (nextID >= INT_MAX)
        nextID = 0;
    return ++nextID;
}

int peekLastID() {
    return nextID;
}

// The next getNewID gives id + 1, so restoring the highest id in use keeps new ones apart from it.
void setLastID(int id) {
    nextID = id;
}

double getScaledLength(double length, double scale, double resolution) {
    return (length * resolution) * scale;
}

// Writes the fewest digits that read back as the same double, so finite values survive a round
// trip through stringToDouble.
QString doubleToString(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double stringToDouble(const QString& text, double fallback) {
    return leadingNumber(text).value_or(fallback);
}

// The fallback stands in only for a missing number: "3.9" gives 3 and "1e10" gives INT_MAX.
int stringToInteger(const QString& text, int fallback) {
    const auto number = leadingNumber(text);
    return number ? toInt32(*number) : fallback;
}

QString booleanToString(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool stringToBoolean(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Alpha is not written, so a translucent colour comes back opaque from stringToColor.
QString colorToString(const QColor& color) {
    return QStringLiteral("%1 %2 %3").arg(color.red()).arg(color.green()).arg(color.blue());
}

QColor stringToColor(const QString& text, const QColor& defaultColor) {
    const QStringList fields = text.split(QLatin1Char(' '));
    // Only an empty first field gives the default. Unreadable or missing fields count as 0, so
    // "255 x" becomes 255 0 0.
    if (fields.isEmpty() || fields.first().isEmpty())
        return defaultColor;
    int components[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < fields.size(); ++i)
        components[i] = toInt32(leadingNumber(fields[i]).value_or(0.0));
    return colorFromComponents(components[0], components[1], components[2]);
}

bool isWordDivider(const QString& character) {
    return !character.isEmpty() && isWordDivider(character.at(0));
}

int countWords(QStringView text) {
    // A word starts at each non-divider after a divider or at the start. The live count walks every
    // character of an article, so sixteen characters are classed at once where the processor can.
    const char16_t* const data = text.utf16();
    const qsizetype size = text.size();
    int words = 0;
    unsigned beforeInWord = 0; // 1 when the character before the next one looked at is in a word
    qsizetype i = 0;
#ifdef __SSE2__
    // Has to class characters exactly as isWordDivider does, since the loop below uses that for
    // the remainder; otherwise the count would depend on where a character falls in the text.
    const auto inWord = [](__m128i units) {
        const __m128i zero = _mm_setzero_si128();
        // Unsigned "at most": the saturating difference is zero exactly there.
        const auto atMost = [zero](__m128i value, short limit) {
            return _mm_cmpeq_epi16(_mm_subs_epu16(value, _mm_set1_epi16(limit)), zero);
        };
        const __m128i ascii = atMost(units, 127);
        const __m128i apostrophe = _mm_cmpeq_epi16(units, _mm_set1_epi16('\''));
        // Units below '0' wrap round to large unsigned values, so one comparison checks both ends:
        // '9' becomes 9 and passes, '/' becomes 65535 and fails.
        const __m128i digit = atMost(_mm_sub_epi16(units, _mm_set1_epi16('0')), 9);
        // Setting bit 5 makes a capital its small letter and moves no other character onto a letter.
        const __m128i letter =
            atMost(_mm_sub_epi16(_mm_or_si128(units, _mm_set1_epi16(0x20)), _mm_set1_epi16('a')), 25);
        // Zero compared with itself gives all ones, so the andnot inverts ascii: every unit above
        // 127 counts as part of a word.
        return _mm_or_si128(_mm_andnot_si128(ascii, _mm_cmpeq_epi16(zero, zero)),
                            _mm_or_si128(apostrophe, _mm_or_si128(digit, letter)));
    };
    for (; i + 16 <= size; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 8));
        // Bit k: character i + k is in a word.
        const auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(inWord(low), inWord(high))));
        // Shifting puts each character's bit over the one after it, and beforeInWord fills bit 0,
        // so only word starts remain. After a divider, "a bc" gives 1101 (lowest bit first
        // character), shifted 1010 in those four bits, leaving 0101: two words.
        words += std::popcount(mask & ~((mask << 1) | beforeInWord));
        // The mask has sixteen bits, so this leaves just the last character's bit to carry into
        // the next block or the loop below.
        beforeInWord = mask >> 15;
    }
#endif
    for (; i < size; ++i) {
        const unsigned here = isWordDivider(QChar(data[i])) ? 0u : 1u;
        words += static_cast<int>(here & ~beforeInWord);
        beforeInWord = here;
    }
    return words;
}

// Returns the index of the first unit below 32 at or after `from`, or the text's size if there is
// none. A negative `from` counts as 0.
qsizetype findControlCharacter(QStringView text, qsizetype from) {
    const char16_t* const data = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = std::max<qsizetype>(from, 0);
#ifdef __SSE2__
    // Texts are long and their control characters few: eight characters are looked at a time.
    const __m128i limit = _mm_set1_epi16(31);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const auto found =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, limit), zero)));
        // The byte mask holds two bits per character, hence the halving: a hit at character 3 sets
        // bits 6 and 7, and 6 / 2 is 3.
        if (found != 0)
            return i + std::countr_zero(found) / 2;
    }
#endif
    for (; i < size; ++i) {
        if (data[i] < 32)
            return i;
    }
    return size;
}

// Positions count from 1, so position p is text[p - 1]. The result is the last position before a
// divider, going the way of `forward`: in "ab cd", 1 forward gives 2 and 5 backward gives 4.
// Without a divider it is the text's end or 1.
int findEndOfWord(const QString& text, int start, bool forward) {
    const int step = forward ? 1 : -1;
    const int limit = forward ? static_cast<int>(text.size()) : 1;
    int position = start;
    while (forward ? position <= limit : position >= limit) {
        // The range test lets a start outside the text walk in without reading out of bounds.
        if (position >= 1 && position <= text.size() && isWordDivider(text.at(position - 1)))
            return position - step;
        position += step;
    }
    return limit;
}

// Asking for the script already in force returns to 0; otherwise the level becomes one step of the
// script asked for, so level 2 with subscript gives -1.
int flipScriptLevel(int scriptLevel, bool subscript) {
    if (subscript)
        return scriptLevel < 0 ? 0 : -1;
    return scriptLevel > 0 ? 0 : 1;
}

QString prepareText(const QString& text) {
    const qsizetype n = text.size();
    const QChar* const in = text.constData();
    // A character to change: a control character other than tab and a lone paragraph end.
    const auto changes = [in, n](qsizetype i) {
        const char16_t c = in[i].unicode();
        return c != '\t' && (c != '\r' || (i + 1 < n && in[i + 1].unicode() == '\n'));
    };
    qsizetype i = findControlCharacter(text);
    while (i < n && !changes(i))
        i = findControlCharacter(text, i + 1);
    // Most texts (a whole document being opened) hold nothing to change: they are kept, not copied.
    if (n > 0 && i == n)
        return text;
    // Each input unit yields at most one output unit, so n is enough room and the spare end is cut
    // off below. "a\r\nb\nc" shrinks from six units to five, "a\rb\rc".
    QString result(n, Qt::Uninitialized);
    QChar* out = std::copy(in, in + i, result.data());
    while (i < n) {
        const char16_t c = in[i].unicode();
        if (c == '\r') {
            *out++ = QLatin1Char('\r');
            // Stepping onto the line feed makes the pair one paragraph end, and the search below
            // then starts after it.
            if (i + 1 < n && in[i + 1].unicode() == '\n')
                ++i;
        } else if (c == '\n') {
            *out++ = QLatin1Char('\r');
        } else if (!isRemovedControl(c)) {
            // Control characters other than tab and paragraph end have no place in the text.
            *out++ = in[i];
        }
        // Everything up to the next control character is copied in one go, so the branches above
        // see control characters only.
        const qsizetype next = findControlCharacter(text, i + 1);
        out = std::copy(in + i + 1, in + next, out);
        i = next;
    }
    result.truncate(out - result.constData());
    return result;
}

// Indexed by character code. Entries for tab, carriage return and line feed stay 0, as prepareText
// does not drop those.
std::array<qsizetype, 32> countRemovedControlCharacters(QStringView text) {
    std::array<qsizetype, 32> counts{};
    for (qsizetype i = findControlCharacter(text); i < text.size(); i = findControlCharacter(text, i + 1)) {
        const char16_t c = text[i].unicode();
        if (isRemovedControl(c))
            ++counts[c];
    }
    return counts;
}

QString getSuffix(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    return name.mid(dot + 1);
}

QString ExtractExtension(const QString& filePath) {
    if (filePath.isEmpty())
        return QString();
    const QFileInfo info(filePath);
    // Unlike getSuffix, which only reads the name, this needs the path to exist.
    if (!info.exists())
        return QString();
    const QStringList fields = info.fileName().split(QLatin1Char('.'));
    return fields.size() >= 2 ? fields.last() : QString();
}

bool isPictureFile(const QString& filePath) {
    // "tif" is the common short spelling of "tiff".
    return hasExtension(filePath, {"png", "jpeg", "jpg", "gif", "tiff", "tif"});
}

bool isTextfile(const QString& filePath) {
    return hasExtension(filePath, {"txt", "text", "rtf", "html", "htm"});
}

bool readTextFile(const QString& filePath, QString& text) {
    if (filePath.isEmpty())
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails, so the error is checked before `text`
    // is touched; on failure the caller's text stays as it was.
    if (file.error() != QFileDevice::NoError)
        return false;
    text = QString::fromUtf8(bytes);
    return true;
}

int getStringAscent(const FTFontDescription& font, double scale, const FTTextMeasurer* measurer) {
    // Measured at scale 1 and then multiplied, whereas the overload below measures at the scale
    // itself with a rounded size, so the two can differ.
    return toInt32(measurerOrProgram(measurer).ascent(font, 1.0) * scale);
}

int getStringAscent(const QString& fontName, int size, double scale, const FTTextMeasurer* measurer) {
    const FTFontDescription font{fontName, roundedSize(size, scale), false, false};
    return toInt32(measurerOrProgram(measurer).ascent(font, scale));
}

double getStringHeight(const FTFontDescription& font, double scale, const FTTextMeasurer* measurer) {
    return measurerOrProgram(measurer).height(font, 1.0) * scale;
}

int getStringHeight(const QString& fontName, int size, double scale, const FTTextMeasurer* measurer) {
    // Plain, whatever was measured before.
    const FTFontDescription font{fontName, static_cast<double>(size), false, false};
    // The scaled height is cut, not rounded: 14.9 gives 14.
    return toInt32(measurerOrProgram(measurer).height(font, 1.0) * scale);
}

double getStringWidth(const QString& text, const FTFontDescription& font, double scale,
                      const FTTextMeasurer* measurer) {
    // The size is rounded to whole pixels on a copy, and the width is then floored to a whole
    // number.
    FTFontDescription rounded = font;
    rounded.size = roundedSize(font.size, scale);
    return std::floor(measurerOrProgram(measurer).width(text, rounded, scale));
}

void initialize() {
    // A measurer set earlier is kept, so one can be put in place before this runs, and a second
    // call changes nothing.
    if (!FTTextMeasurer::hasProgram())
        FTTextMeasurer::setProgram(std::make_shared<FTFontMetricsMeasurer>());
}

int getDoubleClickTime() {
    const int milliseconds = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Converts milliseconds to sixtieths of a second, cutting the fraction: 400 gives 24.
    return milliseconds * 60 / 1000;
}

void getMacSystemVersion(int& major, int& minor, int& maintenance) {
    major = minor = maintenance = 0;
    const QOperatingSystemVersion version = QOperatingSystemVersion::current();
    // Qt reports an unknown version part as negative. Stopping at the first one leaves it and the
    // parts after it at 0.
    if (version.majorVersion() < 0)
        return;
    major = version.majorVersion();
    if (version.minorVersion() < 0)
        return;
    minor = version.minorVersion();
    if (version.microVersion() < 0)
        return;
    maintenance = version.microVersion();
}

} // namespace FTUtilities
