#include "engine/foundation/FTTextMeasurer.h"

#include "engine/foundation/FTCharacterAdvances.h"
#include "engine/foundation/FTEmojiPieces.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTShapingCheck.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <unordered_map>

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

// QChar::script, the letters of most texts looked up without a call.
int scriptOf(char32_t code) {
    if (code < 0x80)
        return (code | 0x20) >= 'a' && (code | 0x20) <= 'z' ? QChar::Script_Latin : QChar::Script_Common;
    if (code >= 0xac00 && code <= 0xd7a3)
        return QChar::Script_Hangul;
    return QChar::script(code);
}

// What is known of one font at one size: its metrics, the advances of its single characters and what
// shaping told of texts in it.
struct FontEntry {
    explicit FontEntry(const QFont& font)
        : font(font), metrics(font, &measuringPicture()), ascent(metrics.ascent()),
          descent(metrics.descent()), advances(metrics, font, &measuringPicture()),
          shaping(font, &measuringPicture(), advances) {}

    // The advances of text[from, to) where it is shaped as a text of its own (a piece between emoji is):
    // a character without a script of its own takes that of the letters before it, or of the first letters
    // after it where none stand before it, as the text engine gives it their script.
    void pieceAdvances(QStringView text, qsizetype from, qsizetype to, double* out) {
        int script = QChar::Script_Common;
        for (qsizetype i = from; i < to; ++i) {
            const qsizetype at = i;
            const char32_t code = codeAt(text, i, to);
            const int own = scriptOf(code);
            if (own > QChar::Script_Common && own != script) {
                // The characters before the first letter take its script.
                for (qsizetype k = from; script <= QChar::Script_Common && k < at; ++k) {
                    const qsizetype before = k;
                    out[before] = advances.among(codeAt(text, k, at), own);
                    if (k > before)
                        out[k] = 0.0;
                }
                script = own;
            }
            if (script > QChar::Script_Common) {
                // A letter has its own advance among any letters.
                out[at] = own > QChar::Script_Common ? advances.of(code) : advances.among(code, script);
                if (i > at)
                    out[i] = 0.0;
            }
        }
        if (script <= QChar::Script_Common)
            aloneAdvances(text, from, to, out);
    }

    // The advances of the characters of text[from, to) each alone.
    void aloneAdvances(QStringView text, qsizetype from, qsizetype to, double* out) {
        for (qsizetype i = from; i < to; ++i) {
            const qsizetype at = i;
            out[at] = advances.of(codeAt(text, i, to));
            if (i > at)
                out[i] = 0.0;
        }
    }

    // The character at text[i], a surrogate pair whole (i moves to its second half).
    static char32_t codeAt(QStringView text, qsizetype& i, qsizetype end) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < end && text[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(c, text[++i]);
        return c.unicode();
    }

    // The text's width, its emoji measured once each (see FTEmojiPieces), the rest as it stands.
    double width(const QString& text) {
        if (!FTEmojiPieces::split(text, pieces))
            return metrics.horizontalAdvance(text);
        double sum = 0.0;
        for (const FTEmojiPieces::Piece& piece : pieces) {
            const qsizetype length = piece.to - piece.from;
            if (!piece.emoji) {
                sum += metrics.horizontalAdvance(text.mid(piece.from, length));
                continue;
            }
            sum += emojiWidth(QStringView(text).mid(piece.from, length));
        }
        return sum;
    }

    // An emoji cluster's width, measured once.
    double emojiWidth(QStringView text) {
        // Looked up in place, without a copy of the characters.
        const QString cluster = QString::fromRawData(text.data(), text.size());
        auto known = emojiWidths.constFind(cluster);
        if (known == emojiWidths.constEnd()) {
            constexpr qsizetype kEmojiLimit = 4096;
            if (emojiWidths.size() >= kEmojiLimit)
                emojiWidths.clear();
            known = emojiWidths.insert(text.toString(), metrics.horizontalAdvance(cluster));
        }
        return *known;
    }

    QFont font;
    QFontMetricsF metrics;
    double ascent;
    double descent;
    FTCharacterAdvances advances;
    FTShapingCheck shaping;
    QHash<QString, double> emojiWidths;
    std::vector<FTEmojiPieces::Piece> pieces;
    std::vector<FTEmojiPieces::Piece> advancePieces;
};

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

namespace {

// The character that ends at text[at - 1], a surrogate pair whole; `at` moves to its start.
char32_t codeBefore(QStringView text, qsizetype& at) {
    const QChar c = text[--at];
    if (c.isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate())
        return QChar::surrogateToUcs4(text[--at], c);
    return c.unicode();
}

char32_t codeFrom(QStringView text, qsizetype at, qsizetype& next) {
    const QChar c = text[at];
    next = at + 1;
    if (c.isHighSurrogate() && next < text.size() && text[next].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[next++]);
    return c.unicode();
}

bool isLetter(char32_t code) {
    return scriptOf(code) > QChar::Script_Common;
}

} // namespace

qsizetype FTTextMeasurer::letterFrom(QStringView text, qsizetype from) {
    qsizetype next = 0;
    for (qsizetype at = std::max<qsizetype>(from, 0); at < text.size(); at = next) {
        if (isLetter(codeFrom(text, at, next)))
            return at;
    }
    return text.size();
}

qsizetype FTTextMeasurer::letterBefore(QStringView text, qsizetype at) {
    at = std::min(at, text.size());
    while (at > 0) {
        if (isLetter(codeBefore(text, at)))
            return at;
    }
    return -1;
}

int FTTextMeasurer::scriptAt(QStringView text, qsizetype at) {
    qsizetype next = 0;
    return scriptOf(codeFrom(text, at, next));
}

void FTTextMeasurer::widenToScripts(QStringView text, qsizetype& from, qsizetype& to) {
    from = std::max<qsizetype>(letterBefore(text, from), 0);
    to = letterFrom(text, std::max(to, from));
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

bool FTTextMeasurer::openingMeasuresAsAdvances(QStringView, qsizetype, const FTFontDescription&,
                                               double) const {
    return false;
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
    return entryFor(font, scale).width(text);
}

void FTFontMetricsMeasurer::advances(QStringView text, const FTFontDescription& font, double scale,
                                     double* out) const {
    FontEntry& entry = entryFor(font, scale);
    // Measuring takes each emoji apart from the text between (FontEntry::width): the stretches between
    // are texts of their own, whose characters without a script of their own at their start take that of
    // the letters after them, and a stretch of such characters only, cut from one, none. Such a text
    // adds up only where each character measures as it does alone (FTShapingCheck), and its advances are
    // those. An emoji of several characters (a flag, a skin tone, a family joined, a symbol asking to be
    // drawn as an emoji) is measured whole, as width() measures it: its width stands at its first unit, as
    // a surrogate pair's does, and its other units add nothing.
    if (!FTEmojiPieces::split(text, entry.advancePieces)) {
        entry.pieceAdvances(text, 0, text.size(), out);
        return;
    }
    for (const FTEmojiPieces::Piece& piece : entry.advancePieces) {
        if (!piece.emoji) {
            entry.aloneAdvances(text, piece.from, piece.to, out);
        } else if (piece.to - piece.from == 2 && text[piece.from].isHighSurrogate()) {
            out[piece.from] =
                entry.advances.of(QChar::surrogateToUcs4(text[piece.from], text[piece.from + 1]));
            out[piece.from + 1] = 0.0;
        } else {
            out[piece.from] = entry.emojiWidth(text.mid(piece.from, piece.to - piece.from));
            std::fill(out + piece.from + 1, out + piece.to, 0.0);
        }
    }
}

bool FTFontMetricsMeasurer::measuresAsAdvances(QStringView text, const FTFontDescription& font,
                                               double scale) const {
    return entryFor(font, scale).shaping.measuresAsAdvances(text);
}

bool FTFontMetricsMeasurer::measuresAsAdvancesAround(QStringView text, const FTFontDescription& font,
                                                     double scale,
                                                     const std::vector<std::pair<int, int>>& edited) const {
    return entryFor(font, scale).shaping.measuresAsAdvancesAround(text, edited);
}

bool FTFontMetricsMeasurer::openingMeasuresAsAdvances(QStringView text, qsizetype from,
                                                      const FTFontDescription& font, double scale) const {
    return entryFor(font, scale).shaping.openingStandsAtAdvances(text, from);
}
