#include "tools/resourcegen/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor ink(0x16, 0x32, 0x4f);
const QColor inkLight(0x2a, 0x5a, 0x8a);
const QColor accent(0xc8, 0x55, 0x3d);
const QColor accentLight(0xe6, 0x8a, 0x5c);
const QColor paper(0xff, 0xfd, 0xf8);

QPainterPath textPath(const QString& text, const QString& family, int weight, bool italic,
                      qreal letterSpacing = 0) {
    QFont font(family);
    font.setPixelSize(200);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    QPainterPath path;
    path.addText(0, 0, font, text);
    return path;
}

// `path` scaled to `height` pixels of cap height (measured on its own bounding box) with its left edge at x
// and its baseline-independent box top at y.
QPainterPath placed(const QPainterPath& path, qreal x, qreal y, qreal height) {
    const QRectF box = path.boundingRect();
    const qreal scale = height / box.height();
    QTransform transform;
    transform.translate(x, y);
    transform.scale(scale, scale);
    transform.translate(-box.left(), -box.top());
    return transform.map(path);
}

void drawNib(QPainter& p, qreal length) {
    // Drawn pointing down with its tip at the origin.
    const qreal w = length * 0.30;
    QPainterPath body;
    body.moveTo(0, 0);
    body.cubicTo(w * 0.15, -length * 0.25, w * 0.55, -length * 0.45, w * 0.5, -length * 0.72);
    body.lineTo(w * 0.5, -length);
    body.lineTo(-w * 0.5, -length);
    body.lineTo(-w * 0.5, -length * 0.72);
    body.cubicTo(-w * 0.55, -length * 0.45, -w * 0.15, -length * 0.25, 0, 0);
    body.closeSubpath();

    QLinearGradient metal(-w * 0.5, 0, w * 0.5, 0);
    metal.setColorAt(0, accentLight);
    metal.setColorAt(0.55, accent);
    metal.setColorAt(1, accent.darker(135));
    p.setPen(QPen(accent.darker(160), length * 0.012));
    p.setBrush(metal);
    p.drawPath(body);

    // The collar where the nib meets the holder.
    p.setBrush(ink.darker(115));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(-w * 0.56, -length * 1.06, w * 1.12, length * 0.12), length * 0.02,
                      length * 0.02);

    // The slit and its breather hole.
    p.setPen(QPen(accent.darker(190), length * 0.018, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -length * 0.04), QPointF(0, -length * 0.50));
    p.setPen(Qt::NoPen);
    p.setBrush(accent.darker(190));
    p.drawEllipse(QPointF(0, -length * 0.54), length * 0.045, length * 0.045);
}

// A transparent picture and a painter on it that smooths edges.
struct Canvas {
    Canvas(int width, int height) : image(width, height, QImage::Format_ARGB32_Premultiplied) {
        image.fill(Qt::transparent);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    QImage finished() {
        painter.end();
        return image;
    }
    QImage image;
    QPainter painter;
};

} // namespace

namespace Artwork {

QImage applicationIcon(int size) {
    Canvas canvas(size, size);
    QPainter& p = canvas.painter;
    p.scale(size / 512.0, size / 512.0);

    // The tile.
    const QRectF tile(24, 24, 464, 464);
    QLinearGradient ground(0, 24, 0, 488);
    ground.setColorAt(0, inkLight);
    ground.setColorAt(1, ink.darker(125));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(tile.translated(0, 6), 104, 104);
    p.setBrush(ground);
    p.drawRoundedRect(tile, 104, 104);
    QRadialGradient glow(180, 120, 320);
    glow.setColorAt(0, QColor(255, 255, 255, 46));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    p.drawRoundedRect(tile, 104, 104);

    // The page, tilted a little, with a folded corner.
    p.save();
    p.translate(232, 262);
    p.rotate(-7);
    const qreal pw = 236, ph = 300, fold = 52;
    QPainterPath page;
    page.moveTo(-pw / 2, -ph / 2);
    page.lineTo(pw / 2 - fold, -ph / 2);
    page.lineTo(pw / 2, -ph / 2 + fold);
    page.lineTo(pw / 2, ph / 2);
    page.lineTo(-pw / 2, ph / 2);
    page.closeSubpath();
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawPath(page.translated(6, 10));
    p.setBrush(paper);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(pw / 2 - fold, -ph / 2);
    corner.lineTo(pw / 2 - fold, -ph / 2 + fold);
    corner.lineTo(pw / 2, -ph / 2 + fold);
    corner.closeSubpath();
    p.setBrush(QColor(0xd9, 0xd4, 0xc7));
    p.drawPath(corner);

    // Markdown on the page: a heading mark, lines of text, two list items.
    const qreal left = -pw / 2 + 28;
    const QPainterPath hash = placed(textPath(QStringLiteral("#"), QStringLiteral("DejaVu Sans"), 700, false),
                                     left, -ph / 2 + 30, 34);
    p.setBrush(accent);
    p.drawPath(hash);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(left + 40, -ph / 2 + 36, 100, 22), 6, 6);
    p.setBrush(QColor(0x9a, 0xa5, 0xb1));
    const qreal lines[] = {168, 176, 150, 172, 120};
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(left, -ph / 2 + 90 + i * 26, lines[i], 11), 5.5, 5.5);
    for (int i = 0; i < 2; ++i) {
        const qreal y = -ph / 2 + 236 + i * 26;
        p.setBrush(accent);
        p.drawEllipse(QPointF(left + 6, y + 5.5), 6, 6);
        p.setBrush(QColor(0x9a, 0xa5, 0xb1));
        p.drawRoundedRect(QRectF(left + 22, y, i == 0 ? 128 : 96, 11), 5.5, 5.5);
    }
    p.restore();

    // The pen nib, writing at the page's lower right.
    p.save();
    p.translate(300, 338);
    p.rotate(41);
    drawNib(p, 190);
    p.restore();
    return canvas.finished();
}

QImage magazineLogo() {
    Canvas canvas(450, 200);
    QPainter& p = canvas.painter;
    p.setPen(Qt::NoPen);

    // The wordmark, as wide as the picture allows.
    QPainterPath word = textPath(QStringLiteral("Quorvel"), QStringLiteral("Liberation Serif"), 700, false);
    const QRectF box = word.boundingRect();
    const qreal scale = std::min(410.0 / box.width(), 118.0 / box.height());
    QTransform fit;
    fit.translate(20, 20);
    fit.scale(scale, scale);
    fit.translate(-box.left(), -box.top());
    word = fit.map(word);
    const QRectF placedBox = word.boundingRect();
    p.setBrush(ink);
    p.drawPath(word.translated((450 - placedBox.width()) / 2 - placedBox.left(), 0));

    // A rule in the accent colour and the word "MAGAZINE", spaced out, beneath it.
    const qreal ruleY = 20 + placedBox.height() + 14;
    p.setBrush(accent);
    p.drawRect(QRectF(20, ruleY, 410, 5));
    QPainterPath label = textPath(QStringLiteral("MAGAZINE"), QStringLiteral("DejaVu Sans"), 700, false, 60);
    label = placed(label, 0, 0, 26);
    const QRectF labelBox = label.boundingRect();
    p.setBrush(ink);
    p.drawPath(label.translated((450 - labelBox.width()) / 2, ruleY + 17));
    return canvas.finished();
}

QImage authorLogo() {
    Canvas canvas(720, 100);
    QPainter& p = canvas.painter;
    p.drawImage(QRectF(4, 2, 96, 96), applicationIcon(384));

    QPainterPath quorvel =
        textPath(QStringLiteral("Quorvel"), QStringLiteral("Liberation Serif"), 700, false);
    QPainterPath author = textPath(QStringLiteral("Author"), QStringLiteral("DejaVu Sans"), 400, false);
    // One scale for both words, from the serif word's height, so that they share a baseline and a size.
    const qreal scale = 64.0 / quorvel.boundingRect().height();
    QTransform size;
    size.scale(scale, scale);
    quorvel = size.map(quorvel);
    // The sans word is a little smaller, so that its capitals do not outgrow the serif ones.
    author = QTransform::fromScale(scale * 0.86, scale * 0.86).map(author);
    const qreal baseline = 50 + (quorvel.boundingRect().bottom() + quorvel.boundingRect().top()) / -2;
    const qreal x = 122 - quorvel.boundingRect().left();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(quorvel.translated(x, baseline));
    p.setBrush(accent);
    p.drawPath(
        author.translated(x + quorvel.boundingRect().right() + 18 - author.boundingRect().left(), baseline));
    return canvas.finished();
}

} // namespace Artwork
