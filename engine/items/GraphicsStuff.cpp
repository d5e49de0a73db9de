#include "engine/items/GraphicsStuff.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A normalised Gaussian kernel whose reach stays within `radius` pixels of its centre, so that the
// blurred silhouette never leaves the d-pixel margin of the result.
std::vector<float> gaussianKernel(int radius, double sigma) {
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double v = std::exp(-(i * i) / (2.0 * sigma * sigma));
        kernel[static_cast<size_t>(i + radius)] = static_cast<float>(v);
        sum += v;
    }
    for (float& v : kernel)
        v = static_cast<float>(v / sum);
    return kernel;
}

// Separable blur of a single-channel buffer, edges treated as transparent.
void blurAlpha(std::vector<float>& alpha, int width, int height, int radius, double sigma) {
    if (radius <= 0 || width <= 0 || height <= 0)
        return;
    const std::vector<float> kernel = gaussianKernel(radius, sigma);
    std::vector<float> tmp(alpha.size(), 0.0f);
    for (int y = 0; y < height; ++y) {
        const float* row = alpha.data() + static_cast<size_t>(y) * width;
        float* out = tmp.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = x + k;
                if (sx >= 0 && sx < width)
                    acc += row[sx] * kernel[static_cast<size_t>(k + radius)];
            }
            out[x] = acc;
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            float acc = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sy = y + k;
                if (sy >= 0 && sy < height)
                    acc += tmp[static_cast<size_t>(sy) * width + x] * kernel[static_cast<size_t>(k + radius)];
            }
            alpha[static_cast<size_t>(y) * width + x] = acc;
        }
    }
}

} // namespace

namespace GraphicsStuff {

QImage GetPictureShadow(const QImage& source, const QColor& color, double blur, float opacity) {
    if (source.isNull() || !(blur >= 0))
        return {};
    const int w = source.width();
    const int h = source.height();
    const double d = blur;
    // The geometry of a shadow cast beside the picture and cut out: (2w + 2d) - w wide, h + 2d high.
    const int workWidth = static_cast<int>(2.0 * w + 2.0 * d);
    const int height = static_cast<int>(h + 2.0 * d);
    const int width = workWidth - w;
    if (width <= 0 || height <= 0)
        return {};

    // The silhouette: the source's coverage, d pixels in from the left and centred vertically.
    QImage coverage(width, height, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QPointF(d, (height - h) / 2.0), source);
    }
    std::vector<float> alpha(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[static_cast<size_t>(y) * width + x] = qAlpha(line[x]) / 255.0f;
    }

    blurAlpha(alpha, width, height, static_cast<int>(std::floor(d)), d / 2.0);

    // Opacity is a percentage; beyond 0..100 it has no meaning for a picture's alpha.
    const float factor = std::clamp(opacity / 100.0f, 0.0f, 1.0f);
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    const int r = color.red();
    const int g = color.green();
    const int b = color.blue();
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = std::clamp(alpha[static_cast<size_t>(y) * width + x] * factor, 0.0f, 1.0f);
            const int ai = static_cast<int>(std::lround(a * 255.0f));
            line[x] = qRgba(r * ai / 255, g * ai / 255, b * ai / 255, ai);
        }
    }
    return result;
}

} // namespace GraphicsStuff
