#include "engine/foundation/FTTextMeasurer.h"

#include "engine/foundation/FTExceptions.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <vector>

namespace {

std::shared_ptr<const FTTextMeasurer>& programMeasurer() {
    static std::shared_ptr<const FTTextMeasurer> measurer;
    return measurer;
}

struct FontKey {
    QString name;
    double pixelSize;
    bool bold;
    bool italic;

    bool operator==(const FontKey&) const = default;
};

struct FontKeyHash {
    size_t operator()(const FontKey& key) const noexcept {
        return qHashMulti(0, key.name, key.pixelSize, key.bold, key.italic);
    }
};

QFont makeFont(const FontKey& key) {
    QFont font = FTFontMetricsMeasurer::installedFont(key.name);
    font.setPointSizeF(std::max(key.pixelSize, 0.01));
    font.setBold(key.bold);
    font.setItalic(key.italic);
    return font;
}

// Text is measured for a 72 dots-per-inch picture, where a point is a pixel.
const QImage& measuringPicture() {
    static const QImage picture = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return picture;
}

// Shaping looks at neighbouring glyphs: a kerned pair, a ligature or a contextual form spans a few
// characters. Stretches of a text that overlap by this much answer for the whole text when each is
// checked alone, and a text that differs from one checked before only in one place is checked again
// only this far around that place.
constexpr qsizetype kShapingReach = 64;
// The text engine shapes at most 4,096 characters as one item: longer texts are checked in pieces.
constexpr qsizetype kShapedPiece = 3000;

// The script a character is shaped with: -1 for one that may not be shaped as it stands, one glyph
// for each character left to right (marks, controls, formatting characters, separators of lines,
// object placeholders, unpaired surrogates, right-to-left characters), else its own script, or
// QChar::Script_Common for a character that goes with the letters around it. `at` moves past a
// surrogate pair.
int shapingScript(QStringView text, qsizetype& at) {
    const QChar c = text[at];
    char32_t code = c.unicode();
    if (code < 0x80) {
        if (code < 0x20 || code == 0x7f)
            return -1;
        return (code | 0x20) >= 'a' && (code | 0x20) <= 'z' ? QChar::Script_Latin : QChar::Script_Common;
    }
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(c, text[++at]);
    else if (c.isSurrogate())
        return -1;
    if (code < 0x20 || (code >= 0x7f && code < 0xa0) || code == 0xfffc)
        return -1;
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return -1;
    default:
        break;
    }
    switch (QChar::direction(code)) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
        break;
    default:
        return -1;
    }
    const QChar::Script script = QChar::script(code);
    return script < QChar::Script_Common ? -1 : script;
}

// What is known of one font at one size: its metrics, the advances of the single characters
// measured so far, in pages of 256 UTF-16 units (a negative advance is one not yet measured), and
// what shaping told of texts in it.
struct FontEntry {
    explicit FontEntry(const QFont& font)
        : font(font), metrics(font, &measuringPicture()), ascent(metrics.ascent()),
          descent(metrics.descent()) {}

    double advance(char16_t unit) {
        std::unique_ptr<float[]>& page = advancePages[unit >> 8];
        if (!page) {
            page = std::make_unique<float[]>(256);
            std::fill_n(page.get(), 256, -1.0f);
        }
        float& known = page[unit & 0xff];
        if (known < 0.0f)
            known = static_cast<float>(std::max(metrics.horizontalAdvance(QChar(unit)), 0.0));
        return known;
    }

    double advance(char32_t codePoint) {
        auto it = supplementaryAdvances.find(codePoint);
        if (it == supplementaryAdvances.end()) {
            const char32_t units[] = {codePoint};
            const double measured = std::max(metrics.horizontalAdvance(QString::fromUcs4(units, 1)), 0.0);
            it = supplementaryAdvances.emplace(codePoint, static_cast<float>(measured)).first;
        }
        return it->second;
    }

    bool measuresAsAdvances(QStringView text);
    bool measuresAsAdvancesAround(QStringView text, const std::vector<std::pair<int, int>>& edited);

    QFont font;
    QFontMetricsF metrics;
    double ascent;
    double descent;
    std::array<std::unique_ptr<float[]>, 256> advancePages;
    std::unordered_map<char32_t, float> supplementaryAdvances;

private:
    bool glyphsStandAtAdvances(QStringView text);
    bool piecesStandAtAdvances(QStringView text, qsizetype from, qsizetype to);
    bool partsStandAtAdvances(QStringView text, qsizetype from, qsizetype to);
    bool commonStandsAtAdvances(QStringView common);
    bool stretchStandsAtAdvances(QStringView text, qsizetype from, qsizetype to);

    // Long texts found to measure as their advances, latest first: an edited paragraph's text is
    // checked again only around the edit.
    std::deque<QString> checkedTexts;
    QSet<QString> commonChecked;
    // Fonts that kern or join are seen to do so in nearly every text: after some texts that did and
    // none that did not, texts in the font are not shaped to find out.
    int textsShapedOtherwise = 0;
    int textsShapedAlike = 0;
};

// One line of the text laid out as measuring lays it out, unwrapped: the glyph of each character
// must stand where the advances of the characters before it add up to, and the line must end where
// all of them do.
bool FontEntry::glyphsStandAtAdvances(QStringView text) {
    QTextLayout layout(text.toString(), font, &measuringPicture());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return false;
    }
    line.setLineWidth(1.0e9);
    layout.endLayout();
    if (line.x() != 0.0)
        return false;
    std::vector<double> places;
    places.reserve(static_cast<size_t>(text.size()));
    const QList<QGlyphRun> runs = line.glyphRuns();
    for (const QGlyphRun& run : runs) {
        for (const QPointF& place : run.positions())
            places.push_back(place.x());
    }
    // Glyphs of fallback fonts come in runs of their own.
    if (runs.size() > 1)
        std::sort(places.begin(), places.end());
    size_t glyph = 0;
    double sum = 0.0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (glyph >= places.size() || places[glyph++] != sum)
            return false;
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            sum += advance(QChar::surrogateToUcs4(c, text[++i]));
        else
            sum += advance(c.unicode());
    }
    return glyph == places.size() && line.horizontalAdvance() == sum;
}

// Whether a place in the text lies between the halves of a surrogate pair.
bool insidePair(QStringView text, qsizetype at) {
    return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
}

// text[from, to) in overlapping pieces short enough to be shaped as one item, none of which parts a
// surrogate pair.
bool FontEntry::piecesStandAtAdvances(QStringView text, qsizetype from, qsizetype to) {
    for (qsizetype start = from;; start += kShapedPiece - kShapingReach) {
        if (insidePair(text, start))
            --start;
        qsizetype end = std::min(start + kShapedPiece, to);
        if (insidePair(text, end))
            ++end;
        if (!glyphsStandAtAdvances(text.mid(start, end - start)))
            return false;
        if (end >= to)
            return true;
    }
}

// Measuring a part of a text shapes it apart from the rest, and the characters common to all scripts
// at the part's start go with the letters after them, whatever letters stood before them in the whole
// text. Where that changes how a stretch of such characters is shaped, the stretch is checked as a
// part would shape it: alone, and with the letters after it where the letters before it are of
// another script. Stretches around text[from, to) are checked.
bool FontEntry::partsStandAtAdvances(QStringView text, qsizetype from, qsizetype to) {
    const qsizetype n = text.size();
    // The stretches that reach near text[from, to) are looked at, from the start of the one that
    // holds the place the reach begins at, with the script of the letters in front of it.
    auto scriptBefore = [&](qsizetype& at) {
        at -= insidePair(text, at - 1) ? 2 : 1;
        qsizetype place = at;
        return shapingScript(text, place);
    };
    qsizetype i = std::max<qsizetype>(from - kShapingReach, 0);
    if (insidePair(text, i))
        --i;
    int before = QChar::Script_Common;
    for (qsizetype k = i; k > 0;) {
        const int script = scriptBefore(k);
        if (script != QChar::Script_Common) {
            before = script;
            break;
        }
        i = k;
    }
    while (i < n && i < to + kShapingReach) {
        qsizetype at = i;
        const int script = shapingScript(text, at);
        if (script != QChar::Script_Common) {
            before = script;
            i = at + 1;
            continue;
        }
        const qsizetype start = i;
        int after = QChar::Script_Common;
        qsizetype end = at + 1;
        while (end < n) {
            qsizetype next = end;
            after = shapingScript(text, next);
            if (after != QChar::Script_Common)
                break;
            end = next + 1;
        }
        if (end + kShapingReach > from && start < to + kShapingReach) {
            const QStringView common = text.mid(start, end - start);
            if (end - start < n && !commonStandsAtAdvances(common))
                return false;
            if (before != QChar::Script_Common && end < n && after != before &&
                !piecesStandAtAdvances(text, start, std::min(end + kShapingReach, n)))
                return false;
        }
        i = end;
    }
    return true;
}

// A stretch of characters common to all scripts, alone; short ones are remembered, as the same few
// (blanks, punctuation, list marks) come again and again.
bool FontEntry::commonStandsAtAdvances(QStringView common) {
    if (common.size() > kShapingReach)
        return piecesStandAtAdvances(common, 0, common.size());
    // Looked up in place, without a copy of the characters.
    if (commonChecked.contains(QString::fromRawData(common.data(), common.size())))
        return true;
    if (!glyphsStandAtAdvances(common))
        return false;
    constexpr qsizetype kCommonLimit = 4096;
    if (commonChecked.size() < kCommonLimit)
        commonChecked.insert(common.toString());
    return true;
}

// Whether every character of text[from, to) may be shaped as it stands.
bool shapesAsItStands(QStringView text, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) {
        if (shapingScript(text, i) < 0)
            return false;
    }
    return true;
}

// text[from, to), widened to whole characters, with what shaping it apart from the rest changes
// around it.
bool FontEntry::stretchStandsAtAdvances(QStringView text, qsizetype from, qsizetype to) {
    if (insidePair(text, from))
        --from;
    if (insidePair(text, to))
        ++to;
    return shapesAsItStands(text, from, to) && piecesStandAtAdvances(text, from, to) &&
           partsStandAtAdvances(text, from, to);
}

bool FontEntry::measuresAsAdvancesAround(QStringView text, const std::vector<std::pair<int, int>>& edited) {
    const qsizetype n = text.size();
    qsizetype covered = 0;
    for (const auto& [first, last] : edited)
        covered +=
            std::min<qsizetype>(last + kShapingReach, n) - std::max<qsizetype>(first - kShapingReach, 0);
    // Edits all over the text: it is checked whole, once.
    if (covered > n / 2)
        return measuresAsAdvances(text);
    for (const auto& [first, last] : edited) {
        const qsizetype from = std::clamp<qsizetype>(first - kShapingReach, 0, n);
        const qsizetype to = std::clamp<qsizetype>(last + kShapingReach, from, n);
        if (!stretchStandsAtAdvances(text, from, to))
            return false;
    }
    return true;
}

bool FontEntry::measuresAsAdvances(QStringView text) {
    const qsizetype n = text.size();
    if (n == 0)
        return true;
    if (textsShapedOtherwise >= 8 && textsShapedOtherwise > 4 * textsShapedAlike)
        return false;
    // A text much like one checked before: the same but for one stretch, which is checked with its
    // surroundings.
    constexpr qsizetype kCheckedLength = 256;
    for (auto it = checkedTexts.begin(); n >= kCheckedLength && it != checkedTexts.end(); ++it) {
        const QStringView known(*it);
        const qsizetype shorter = std::min(n, known.size());
        const qsizetype head =
            std::mismatch(text.begin(), text.begin() + shorter, known.begin()).first - text.begin();
        qsizetype tail = 0;
        while (tail < shorter - head && text[n - 1 - tail] == known[known.size() - 1 - tail])
            ++tail;
        const qsizetype from = std::max<qsizetype>(head - kShapingReach, 0);
        const qsizetype to = std::min(n - tail + kShapingReach, n);
        if (to - from > n / 2)
            continue;
        // The characters the two texts share were looked at when the known one was checked.
        if (!stretchStandsAtAdvances(text, from, to))
            return false;
        *it = text.toString();
        std::rotate(checkedTexts.begin(), it, it + 1);
        return true;
    }
    if (!shapesAsItStands(text, 0, n))
        return false;
    if (!piecesStandAtAdvances(text, 0, n) || !partsStandAtAdvances(text, 0, n)) {
        ++textsShapedOtherwise;
        return false;
    }
    ++textsShapedAlike;
    if (n >= kCheckedLength) {
        constexpr size_t kCheckedTexts = 4;
        checkedTexts.push_front(text.toString());
        if (checkedTexts.size() > kCheckedTexts)
            checkedTexts.pop_back();
    }
    return true;
}

// Building font metrics is costly; layout asks for the same few fonts again and again, most often
// for the one it asked for last. The cache is emptied when the application object goes, before the
// font system it refers to.
struct FontCache {
    std::unordered_map<FontKey, FontEntry, FontKeyHash> entries;
    FontKey lastKey;
    FontEntry* lastEntry = nullptr;

    void clear() {
        lastEntry = nullptr;
        entries.clear();
    }
};

FontCache& fontCache() {
    static FontCache cache;
    return cache;
}

void clearFontCache() {
    fontCache().clear();
}

FontEntry& entryFor(const FTFontDescription& description, double scale) {
    static const bool registered = [] {
        qAddPostRoutine(clearFontCache);
        return true;
    }();
    Q_UNUSED(registered);
    FontCache& cache = fontCache();
    const double pixelSize = description.size * scale;
    if (cache.lastEntry && cache.lastKey.pixelSize == pixelSize && cache.lastKey.bold == description.bold &&
        cache.lastKey.italic == description.italic && cache.lastKey.name == description.name)
        return *cache.lastEntry;
    FontKey key{description.name, pixelSize, description.bold, description.italic};
    auto it = cache.entries.find(key);
    if (it == cache.entries.end()) {
        if (cache.entries.size() > 512)
            cache.clear();
        it = cache.entries.try_emplace(key, makeFont(key)).first;
    }
    cache.lastKey = std::move(key);
    cache.lastEntry = &it->second;
    return it->second;
}

} // namespace

QFont FTFontMetricsMeasurer::installedFont(const QString& name) {
    // Every run asks this at every drawing; finding out whether a family is installed is not cheap.
    thread_local QHash<QString, QFont> known;
    auto found = known.constFind(name);
    if (found != known.constEnd())
        return *found;
    QFont font(name);
    if (!QFontInfo(font).exactMatch() && name.compare(QLatin1String("Monaco"), Qt::CaseInsensitive) == 0)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    known.insert(name, font);
    return font;
}

FTTextMeasurer::~FTTextMeasurer() = default;

const FTTextMeasurer& FTTextMeasurer::program() {
    const auto& measurer = programMeasurer();
    if (!measurer)
        throw FTNilObjectError("no text measurer: FTUtilities::initialize has not run");
    return *measurer;
}

bool FTTextMeasurer::hasProgram() {
    return programMeasurer() != nullptr;
}

void FTTextMeasurer::setProgram(std::shared_ptr<const FTTextMeasurer> measurer) {
    programMeasurer() = std::move(measurer);
}

void FTTextMeasurer::advances(QStringView text, const FTFontDescription& font, double scale,
                              double* out) const {
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = width(QString(text[i]), font, scale);
}

bool FTTextMeasurer::measuresAsAdvances(QStringView, const FTFontDescription&, double) const {
    return false;
}

bool FTTextMeasurer::measuresAsAdvancesAround(QStringView text, const FTFontDescription& font, double scale,
                                              const std::vector<std::pair<int, int>>&) const {
    return measuresAsAdvances(text, font, scale);
}

double FTFontMetricsMeasurer::ascent(const FTFontDescription& font, double scale) const {
    return entryFor(font, scale).ascent;
}

double FTFontMetricsMeasurer::descent(const FTFontDescription& font, double scale) const {
    return entryFor(font, scale).descent;
}

double FTFontMetricsMeasurer::height(const FTFontDescription& font, double scale) const {
    const FontEntry& entry = entryFor(font, scale);
    return entry.ascent + entry.descent;
}

double FTFontMetricsMeasurer::width(const QString& text, const FTFontDescription& font, double scale) const {
    return entryFor(font, scale).metrics.horizontalAdvance(text);
}

void FTFontMetricsMeasurer::advances(QStringView text, const FTFontDescription& font, double scale,
                                     double* out) const {
    FontEntry& entry = entryFor(font, scale);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out[i] = entry.advance(QChar::surrogateToUcs4(c, text[i + 1]));
            out[++i] = 0.0;
        } else {
            out[i] = entry.advance(c.unicode());
        }
    }
}

bool FTFontMetricsMeasurer::measuresAsAdvances(QStringView text, const FTFontDescription& font,
                                               double scale) const {
    return entryFor(font, scale).measuresAsAdvances(text);
}

bool FTFontMetricsMeasurer::measuresAsAdvancesAround(QStringView text, const FTFontDescription& font,
                                                     double scale,
                                                     const std::vector<std::pair<int, int>>& edited) const {
    return entryFor(font, scale).measuresAsAdvancesAround(text, edited);
}
