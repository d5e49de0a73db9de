#include "engine/foundation/FTTextMeasurer.h"

#include "engine/foundation/FTExceptions.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <cmath>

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

size_t qHash(const FontKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.name, key.pixelSize, key.bold, key.italic);
}

QFont makeFont(const FontKey& key) {
    QFont font(key.name);
    if (!QFontInfo(font).exactMatch() && key.name.compare(QLatin1String("Monaco"), Qt::CaseInsensitive) == 0)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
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

// Building font metrics is costly; layout asks for the same few fonts again and again. The cache is
// emptied when the application object goes, before the font system it refers to.
QHash<FontKey, QFontMetricsF>& metricsCache() {
    static QHash<FontKey, QFontMetricsF> cache;
    return cache;
}

void clearMetricsCache() {
    metricsCache().clear();
}

const QFontMetricsF& metricsFor(const FTFontDescription& description, double scale) {
    static const bool registered = [] {
        qAddPostRoutine(clearMetricsCache);
        return true;
    }();
    Q_UNUSED(registered);
    QHash<FontKey, QFontMetricsF>& cache = metricsCache();
    const FontKey key{description.name, description.size * scale, description.bold, description.italic};
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 512)
            cache.clear();
        it = cache.insert(key, QFontMetricsF(makeFont(key), &measuringPicture()));
    }
    return *it;
}

} // namespace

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

double FTFontMetricsMeasurer::ascent(const FTFontDescription& font, double scale) const {
    return metricsFor(font, scale).ascent();
}

double FTFontMetricsMeasurer::descent(const FTFontDescription& font, double scale) const {
    return metricsFor(font, scale).descent();
}

double FTFontMetricsMeasurer::height(const FTFontDescription& font, double scale) const {
    const QFontMetricsF& metrics = metricsFor(font, scale);
    return metrics.ascent() + metrics.descent();
}

double FTFontMetricsMeasurer::width(const QString& text, const FTFontDescription& font, double scale) const {
    return metricsFor(font, scale).horizontalAdvance(text);
}
