/*
 * Keeps a raster picture as one item of a paragraph, with its sizing, saving, painting and mouse
 * resizing. The pixels pass through up to three stages: the original, a display copy at the
 * control's display scale, and, once the item is resized, a scaled form that starts as a size and
 * a source and is stretched only when something needs its pixels. Page sizes are the current width
 * and height times the two scale factors, so they hold no display scale. Reading XML, cloning and
 * replacing the picture go through setPicture, which rebuilds the display copy, while resizing
 * goes through setScaled. The Base64 and RTF texts are cached and must be cleared whenever what
 * they describe changes.
 */
#include "engine/items/FTPicture.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemDocumentServices.h"
#include "engine/items/FTItemSupport.h"
#include "rtf/RTFUtilities.h"
#include "rtf/RTFWriter.h"

#include <pugixml.hpp>

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QSizeF>
#include <QTransform>

#include <algorithm>
#include <cmath>

using namespace FTItemSupport;

namespace {

const QColor kHandleFill(202, 202, 202);
// Tints a selected picture while the control is without the focus; with the focus the palette's
// highlight is used.
const QColor kUnfocusedSelection(218, 218, 218);
// Side of the square resize handles in display pixels. PaintForeground draws with it and
// isPointInHandle tests with it, so the handle seen and the handle hit stay the same.
constexpr int kHandleSize = 10;
// The highlight covers a selected picture through a mask of grey 100: 155 of 255 opaque.
constexpr int kHighlightAlpha = 155;

// Draws the source stretched over the whole target, replacing what the target held.
void drawStretched(QImage& target, const QImage& source) {
    // With either picture null the target keeps what it held.
    if (target.isNull() || source.isNull())
        return;
    // Drawn over transparency at its own size a picture gives its very pixels: share them until either
    // picture is drawn into.
    if (target.size() == source.size() && target.format() == source.format()) {
        target = source;
        return;
    }
    // The source is blended over the target, so old pixels would show through its transparent
    // parts without this.
    target.fill(Qt::transparent);
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, target.width(), target.height()), source);
}

} // namespace

// ---- construction ----

FTPicture::FTPicture(FTControlServices* control, const QImage& picture, bool newId, bool inhibit)
    : FTObject(control, newId) {
    // setPicture ends in markForUpdate, which would ask the document to restart its data refresh.
    // With the flag set, the caches and the refresh are left alone while the item is being made.
    inhibitUpdates = inhibit;
    setPicture(picture);
    inhibitUpdates = false;
}

// Reads a plain picture's element: pixel data is required, and the tag is decoded once the item is
// complete.
FTPicture::FTPicture(FTControlServices* control, const pugi::xml_node& element, bool newId)
    : FTPicture(control, element, newId, true) {}

// With withTag false the caller has to call decodeXmlTag itself after its own fields are read, and
// an element without pixel data is accepted as a transparent picture.
FTPicture::FTPicture(FTControlServices* control, const pugi::xml_node& element, bool newId, bool withTag)
    : FTObject(control, element, newId, false) {
    // The test below is written as a negated "in range", so a NaN, for which every comparison is
    // false, is refused along with sizes that are too small or too large.
    const double wv = leadingNumber(attribute(element, "w"));
    const double hv = leadingNumber(attribute(element, "h"));
    // The size comes from outside: a picture of it is made before any pixel is read.
    if (!(wv >= 1 && hv >= 1 && wv <= kMaxSide && hv <= kMaxSide))
        throw FTPictureDataError("picture size outside the limits");
    // Truncating is within int range only because the limits were checked first; the product below
    // is widened to 64 bits before it is compared.
    const int w = truncated(wv);
    const int h = truncated(hv);
    if (static_cast<qint64>(w) * h > kMaxPixels)
        throw FTPictureDataError("picture size outside the limits");
    // A plain picture always writes its pixels. Without them 35 bytes could claim a blank picture of
    // 16 million pixels; only a subclass's own element, whose object paints itself, comes without them.
    const QString data = attribute(element, "d");
    if (withTag && data.isEmpty())
        throw FTPictureDataError("picture without pixel data");
    // Sets the original, the display copy and the current size, which the shown size below builds
    // on.
    setPictureHexData(w, h, data);

    const double ow = originalPicture.width();
    const double oh = originalPicture.height();
    double sw = leadingNumber(attribute(element, "sw"));
    double sh = leadingNumber(attribute(element, "sh"));
    sw = std::min(sw, static_cast<double>(kMaxSide));
    sh = std::min(sh, static_cast<double>(kMaxSide));
    // A shown size that is not above 0 means unscaled. An original 200 wide with sw 100 gives 0.5,
    // and setPictureSize is then asked for a width of 100. It works the factors out again from the
    // pictures' real sizes, so these values serve only as its input.
    scaledWidthFactor = sw > 0 ? sw / ow : 1.0;
    scaledHeightFactor = sh > 0 ? sh / oh : 1.0;
    setPictureSize(truncated(w * scaledWidthFactor), truncated(h * scaledHeightFactor));
    // Comes after the size is set, because ScaleChanged rebuilds both pictures from the current
    // size and the factors.
    callScaleChanged();
    if (withTag)
        decodeXmlTag(element);
}

FTPicture::~FTPicture() = default;

// Pixels a picture of this size takes: the original plus the shown picture, each capped at
// kMaxPixels. 100 by 50 shown at 200 by 100 costs 5000 + 20000 = 25000. A shown side that is not
// above 0 counts as the original's side, and an original outside the limits, or NaN, costs 0.
qint64 FTPicture::pixelCost(double width, double height, double shownWidth, double shownHeight) {
    if (!(width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide))
        return 0;
    const qint64 w = truncated(width);
    const qint64 h = truncated(height);
    // The shown picture is made at least 3 and at most kMaxSide a side and kMaxPixels in all (newPicture).
    const auto side = [](double shown, qint64 original) {
        const double value = shown > 0 ? std::min(shown, static_cast<double>(kMaxSide)) : double(original);
        return std::clamp<qint64>(truncated(value), 3, kMaxSide);
    };
    return std::min(w * h, kMaxPixels) + std::min(side(shownWidth, w) * side(shownHeight, h), kMaxPixels);
}

// Counts the shown picture at its page size, not multiplied by the display scale.
qint64 FTPicture::heldPixels() const {
    return pixelCost(originalPicture.width(), originalPicture.height(), currentWidth * scaledWidthFactor,
                     currentHeight * scaledHeightFactor);
}

// Made with updates inhibited, so cloning does not restart the document's data refresh. The
// display copy the constructor builds is replaced at once by this item's own.
std::shared_ptr<FTObject> FTPicture::clone() const {
    auto picture = std::make_shared<FTPicture>(parentControl, originalPicture, true, true);
    copyPictureInto(*picture);
    return picture;
}

// The part last stretched for painting is not copied; the target makes its own when it is first
// painted.
void FTPicture::copyPictureInto(FTPicture& target) const {
    // The clone shows what this item shows, at its size: lines lay it out and paint it alike.
    target.originalPicture = originalPicture.copy();
    target.display = display.copy();
    // The source is shared: neither item ever draws into it.
    target.scaledSize = scaledSize;
    target.scaledSource = scaledSource;
    // Copying a null picture gives a null one, so a scaled picture not stretched yet stays
    // unstretched in the target too.
    target.scaledPicture = scaledPicture.copy();
    target.currentWidth = currentWidth;
    target.currentHeight = currentHeight;
    target.slope = slope;
    target.descent = descent;
    target.nudge = nudge;
    target.drawBorder = drawBorder;
    target.borderColor = borderColor;
    target.hexPictureCache = hexPictureCache;
    target.rtfPictData = rtfPictData;
    target.scaledWidthFactor = scaledWidthFactor;
    target.scaledHeightFactor = scaledHeightFactor;
    copy(target);
}

// Brings a wanted size within the limits: sides from 3 to kMaxSide, then both shrunk by one factor
// if the area is too large. An area four times kMaxPixels gives a factor of 0.5, so each side is
// halved and the proportions hold, except where a side is held at 3.
QSize FTPicture::newPictureSize(int width, int height) {
    int w = std::clamp(width, 3, kMaxSide);
    int h = std::clamp(height, 3, kMaxSide);
    // No size that a document or a drag asks for may make the item allocate beyond its limit.
    const qint64 area = static_cast<qint64>(w) * h;
    if (area > kMaxPixels) {
        const double shrink = std::sqrt(static_cast<double>(kMaxPixels) / static_cast<double>(area));
        w = std::max(3, static_cast<int>(w * shrink));
        h = std::max(3, static_cast<int>(h * shrink));
    }
    return {w, h};
}

QImage FTPicture::newPicture(int width, int height) {
    QImage picture(newPictureSize(width, height), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(Qt::transparent);
    return picture;
}

// The last argument, a depth, is ignored: the picture has 32-bit premultiplied pixels whatever is
// asked.
QImage FTPicture::createNewPicture(int width, int height, int) const {
    return newPicture(width, height);
}

// ---- pictures and size ----

void FTPicture::textAreaLimits(double scale, int& maxWidth, int& maxHeight) const {
    // Limits of 0 stand for "no limit": checkDimensions returns at once on them. That is the case
    // while the control holds no document.
    maxWidth = 0;
    maxHeight = 0;
    if (FTItemDocumentServices* document = getItemDocument()) {
        maxWidth = truncated(FTUtilities::getScaledLength(document->getMarginWidth(), scale, 72));
        maxHeight = truncated(FTUtilities::getScaledLength(document->getMarginHeight(), scale, 72));
    }
}

// Replaces the picture for good. The original is stored first because checkDimensions, reached
// through adjustDisplay, takes the proportions of very small pictures from it. A null picture is
// refused before anything changes.
void FTPicture::setPicture(const QImage& picture) {
    if (picture.isNull())
        throw FTNilObjectError("FTPicture: no picture");
    // A picture of the item's own, never one shared with the caller.
    originalPicture = picture.format() == QImage::Format_ARGB32_Premultiplied
                          ? picture.copy()
                          : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    adjustDisplay(picture);
    // adjustDisplay only settles the size and may leave a blank picture, so the pixels are drawn
    // here.
    drawStretched(display, originalPicture);
    markForUpdate();
    const double s = control().getDisplayScale();
    // The display scale is divided out again, after the text area had its say. At scale 2 a
    // picture 100 wide gets a display 200 wide and a current width of 100; if the text area allows
    // only 150, the current width is 75.
    currentWidth = truncated(display.width() / s);
    currentHeight = truncated(display.height() / s);
}

// Sizes the display copy for a picture without drawing it. A change of size also drops the scaled
// form, whose factors are relative to the display.
void FTPicture::adjustDisplay(const QImage& picture) {
    if (picture.isNull()) {
        display = QImage();
        resetScaled();
        slope = 1;
        return;
    }
    const double s = control().getDisplayScale();
    int maxWidth = 0, maxHeight = 0;
    textAreaLimits(s, maxWidth, maxHeight);
    int width = truncated(picture.width() * s);
    int height = truncated(picture.height() * s);
    // Height over width. It has to be set before checkDimensions, which keeps to it.
    slope = static_cast<double>(picture.height()) / picture.width();
    checkDimensions(width, height, maxWidth, maxHeight, true);
    // The clamps repeat those of newPictureSize, so that a side raised to 3 is not taken for a new
    // size each time.
    if (display.isNull() || display.width() != std::clamp(width, 3, kMaxSide) ||
        display.height() != std::clamp(height, 3, kMaxSide)) {
        display = createNewPicture(width, height, 32);
        resetScaled();
    }
}

// Fits a size in display pixels into the text area. With proportions kept, 400 by 300 (slope 0.75)
// in limits of 200 by 100 first becomes 200 by 150, then the height drops to 100 and the width to
// round(100 / 0.75) = 133.
void FTPicture::checkDimensions(int& width, int& height, int maxWidth, int maxHeight,
                                bool keepProportions) const {
    if (maxWidth <= 0 || maxHeight <= 0)
        return;
    if (keepProportions) {
        // A slope that is zero, negative, infinite or NaN falls back to a square, which keeps the
        // division by ratio below defined.
        const double ratio = slope > 0 && std::isfinite(slope) ? slope : 1.0; // height / width
        if (width < 3 || height < 3) {
            // The smaller side comes up to 3 and the other follows the picture's proportions.
            double ow = originalPicture.width();
            double oh = originalPicture.height();
            if (ow <= 0 || oh <= 0) {
                ow = 1;
                oh = ratio;
            }
            if (height < width) {
                height = 3;
                width = truncated(ow * 3 / oh);
            } else {
                width = 3;
                height = truncated(oh * 3 / ow);
            }
        }
        if (width >= maxWidth) {
            width = maxWidth;
            height = truncated(std::round(ratio * maxWidth));
        }
        // Limiting the width may leave the height too large: both limits hold afterwards.
        if (height >= maxHeight) {
            height = maxHeight;
            width = truncated(std::round(maxHeight / ratio));
        }
        // A very flat or very narrow picture can round to 0 on its short side: a slope of 0.001 at
        // width 300 gives 0.3, rounded to 0 and raised to 1.
        width = std::max(width, 1);
        height = std::max(height, 1);
    } else {
        // Each side is limited by itself here; the lower bound of 3 wins over a smaller limit.
        width = width < 3 ? 3 : std::min(width, maxWidth);
        height = height < 3 ? 3 : std::min(height, maxHeight);
    }
}

// Both sizes are in display pixels, so the display scale cancels out: a scaled width of 300 over a
// display of 200 gives 1.5. Without a scaled form both factors are 1.
void FTPicture::calculateScaleFactor() {
    if (!scaledSize.isEmpty() && !display.isNull()) {
        scaledWidthFactor = static_cast<double>(scaledSize.width()) / display.width();
        scaledHeightFactor = static_cast<double>(scaledSize.height()) / display.height();
    } else {
        scaledWidthFactor = 1.0;
        scaledHeightFactor = 1.0;
    }
}

// Sets the scaled form and drops every image made from the earlier one, so no stale pixels are
// painted. It does not touch the factors: a caller that changes the size relative to the display
// must call calculateScaleFactor afterwards. A null source stands for a transparent picture.
void FTPicture::setScaled(const QSize& size, const QImage& source) {
    scaledSize = size;
    scaledSource = source;
    scaledPicture = QImage();
    drawnPart = QImage();
    drawnPartArea = QRect();
}

void FTPicture::resetScaled() {
    setScaled(QSize(), QImage());
    calculateScaleFactor();
}

// Stretches the whole scaled picture on first need and keeps it until setScaled drops it. While it
// is kept, drawShown paints from it instead of stretching parts. Without a scaled size the result
// is a null picture.
QImage& FTPicture::wholeScaledPicture() const {
    if (scaledPicture.isNull() && !scaledSize.isEmpty()) {
        scaledPicture = newPicture(scaledSize.width(), scaledSize.height());
        if (!scaledSource.isNull())
            drawStretched(scaledPicture, scaledSource);
    }
    return scaledPicture;
}

// Takes a size in page units. Where the display copy already has that size, no scaled form is
// kept; otherwise the display becomes the source to stretch from.
void FTPicture::setPictureSize(int width, int height) {
    // The RTF form gives the size the picture shows at.
    rtfPictData.clear();
    const double s = control().getDisplayScale();
    if (display.width() == s * width && display.height() == s * height) {
        resetScaled();
        adjustDisplay(originalPicture);
        return;
    }
    // The source shares the display's pixels for now; QImage separates the two if the display is
    // drawn into later.
    setScaled(newPictureSize(truncated(s * width), truncated(s * height)), display);
    calculateScaleFactor();
    // Guards the division; a width of 0 or less keeps the former slope.
    if (width > 0)
        slope = static_cast<double>(height) / width;
}

void FTPicture::resetSize() {
    setPictureSize(originalPicture.width(), originalPicture.height());
}

// Unlike setPictureSize, this resamples the pixels: the stretched display becomes the new
// original, and the former original is gone. The factor applies to the display's size, and sides
// are held to at least 1 so that the image is not null.
void FTPicture::scalePicture(double factor) {
    const int w = std::clamp(truncated(factor * display.width()), 1, kMaxSide);
    const int h = std::clamp(truncated(factor * display.height()), 1, kMaxSide);
    QImage scaled(w, h, QImage::Format_ARGB32_Premultiplied);
    drawStretched(scaled, display);
    setPicture(scaled);
}

const QImage& FTPicture::getScaledPicture() const {
    return wholeScaledPicture();
}

const QImage& FTPicture::getPicture() const {
    return scaledSize.isEmpty() ? display : wholeScaledPicture();
}

// For callers that draw into the shown picture. With a scaled form this stretches and keeps the
// whole of it, so code that needs only the size should call getShownPictureSize.
QImage& FTPicture::getPicture() {
    return scaledSize.isEmpty() ? display : wholeScaledPicture();
}

// Gives the size without stretching anything.
QSize FTPicture::getShownPictureSize() const {
    return scaledSize.isEmpty() ? display.size() : scaledSize;
}

// Measured at scale 1; the height includes the descent above and below the picture, as Height
// counts it.
void FTPicture::getCurrentSize(int& width, int& height) {
    width = truncated(getWidth(1, 0));
    height = truncated(getHeight(1));
}

// In display pixels, and without the descent that Height adds.
int FTPicture::getPictureHeight() const {
    return truncated(currentHeight * scaledHeightFactor * control().getDisplayScale());
}

// Underline and strikethrough are toggled by each call instead of being set to a given state.
// Plain clears both and makes the text colour black; other codes change nothing.
void FTPicture::changeStyle(int code) {
    switch (code) {
    case StyleUnderline:
        underline = !underline;
        break;
    case StyleStrikeThrough:
        strikeThrough = !strikeThrough;
        break;
    case StylePlain:
        underline = false;
        strikeThrough = false;
        textColor = QColor(0, 0, 0);
        break;
    default:
        break;
    }
}

// ---- measuring ----

double FTPicture::Width(double scale, double) {
    return scale * (currentWidth * scaledWidthFactor);
}

// A picture cannot be measured in part, so any range has the full width.
double FTPicture::PartialWidth(int, int, double scale, double) {
    return Width(scale, 0);
}

// The descent is added here once and in Height twice, which leaves one descent below the baseline.
// It is not multiplied by the scale.
double FTPicture::Ascent(double scale) {
    return scale * (currentHeight * scaledHeightFactor) + descent;
}

double FTPicture::Height(double scale) {
    return scale * (currentHeight * scaledHeightFactor) + 2 * descent;
}

void FTPicture::ScaleChanged() {
    const double s = control().getDisplayScale();
    display = createNewPicture(truncated(s * currentWidth), truncated(s * currentHeight), 32);
    drawStretched(display, originalPicture);
    if (!scaledSize.isEmpty()) {
        setScaled(newPictureSize(truncated(s * currentWidth * scaledWidthFactor),
                                 truncated(s * currentHeight * scaledHeightFactor)),
                  originalPicture);
    }
    if (pictureScaleChangedHandled()) {
        // A subclass's paint went with the old pixels, so it is asked to paint into the new shown
        // picture.
        QPainter p(&getPicture());
        PictureScaleChanged(p);
    }
}

// ---- data caches ----

void FTPicture::markForUpdate() {
    // Returns before the caches are cleared as well, so a caller that inhibits updates leaves them
    // as they are.
    if (inhibitUpdates)
        return;
    hexPictureCache.clear();
    rtfPictData.clear();
    needsUpdate = true;
    if (FTItemDocumentServices* document = getItemDocument())
        document->restartUpdateData();
}

// Fills both caches ahead of a save. Even when forced, the getters return a text that is already
// there; only clearing a cache makes it be built again.
void FTPicture::updateData(bool force) {
    if (force || needsUpdate) {
        getPictureRTFData();
        getPictureHexData();
        needsUpdate = false;
    }
}

// Gives Base64 of three bytes a pixel, red, green, blue, column by column from the top. A 2 by 2
// picture goes out as (0,0), (0,1), (1,0), (1,1): 12 bytes, 16 characters. setPictureHexData reads
// the same order, so the two must change together. Transparency is not written.
QString FTPicture::getPictureHexData() {
    if (hexPictureCache.isEmpty() && !originalPicture.isNull()) {
        const int w = originalPicture.width();
        const int h = originalPicture.height();
        const QImage rgb = originalPicture.convertToFormat(QImage::Format_RGB32);
        QByteArray bytes;
        // The width is widened before multiplying, so the byte count is not computed in int.
        bytes.resize(static_cast<qsizetype>(w) * h * 3);
        char* out = bytes.data();
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                const QRgb px = reinterpret_cast<const QRgb*>(rgb.constScanLine(y))[x];
                *out++ = static_cast<char>(qRed(px));
                *out++ = static_cast<char>(qGreen(px));
                *out++ = static_cast<char>(qBlue(px));
            }
        }
        hexPictureCache = QString::fromLatin1(bytes.toBase64());
    }
    return hexPictureCache;
}

// Takes the text getPictureHexData writes and replaces the picture with it. Empty data gives a
// transparent picture of the size; data that is not Base64 or has the wrong length throws and
// leaves the item's picture as it was.
void FTPicture::setPictureHexData(int width, int height, const QString& data) {
    // The data is checked before the picture is made: a claimed size costs nothing until pixels back it.
    QByteArray bytes;
    int rows = 0;
    if (!data.isEmpty()) {
        auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw FTPictureDataError("picture data is not Base64");
        bytes = std::move(*decoded);
        // For 2 by 2 the exact layout has 12 bytes and the older one 3 * 3 * 3 = 27. The older
        // length is larger for any size, so the length alone tells the layouts apart.
        const qint64 exact = static_cast<qint64>(width) * height * 3;
        const qint64 older = static_cast<qint64>(width + 1) * (height + 1) * 3;
        // Columns of `rows` pixels each; the older layout carries one column and one row too many.
        if (bytes.size() == exact)
            rows = height;
        else if (bytes.size() == older)
            rows = height + 1;
        else
            throw FTPictureDataError("picture data does not match the picture's size");
    }
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (!bytes.isEmpty()) {
        const int columns = rows == height ? width : width + 1;
        const uchar* in = reinterpret_cast<const uchar*>(bytes.constData());
        for (int x = 0; x < columns; ++x) {
            for (int y = 0; y < rows; ++y, in += 3) {
                // Surplus pixels of the older layout are stepped over, not stored. qRgb gives
                // opaque pixels, whose values are the same premultiplied, so they can be written
                // straight into this format.
                if (x < width && y < height)
                    reinterpret_cast<QRgb*>(picture.scanLine(y))[x] = qRgb(in[0], in[1], in[2]);
            }
        }
    }
    setPicture(picture);
}

// The text depends on the shown size as well as on the pixels, so setPictureSize clears it, and
// after a drag callResized does.
QString FTPicture::getPictureRTFData() {
    if (rtfPictData.isEmpty()) {
        // RTF readers, this system's own among them, take a picture at its pixels' size: a scaled picture
        // goes out at the size it shows, stretched for the writing only, unless it is kept whole anyway.
        const bool scaled = !scaledSize.isEmpty() && (scaledWidthFactor != 1 || scaledHeightFactor != 1);
        // A local copy that shares pixels. If it has to be stretched here, the result is dropped
        // after writing and does not stay in the item.
        QImage source = scaled ? scaledPicture : originalPicture;
        if (scaled && source.isNull()) {
            source = newPicture(scaledSize.width(), scaledSize.height());
            if (!scaledSource.isNull())
                drawStretched(source, scaledSource);
        }
        rtfPictData = RTFUtilities::convertPNG(
            source, QSizeF(currentWidth * scaledWidthFactor, currentHeight * scaledHeightFactor));
    }
    return rtfPictData;
}

// A subclass may supply its own element, which then gets no pixel data from here; the size
// attributes are written either way, since the XML constructor requires w and h.
void FTPicture::getXML(pugi::xml_document& document, pugi::xml_node& parent) {
    pugi::xml_node element = callSaveXML(document);
    if (!element) {
        element = parent.append_child("FTPicture");
        setAttribute(element, "d", getPictureHexData());
    } else if (element.parent() != parent) {
        // pugixml moves nodes only within one document, so the element supplied must belong to the
        // document passed in.
        element = parent.append_move(element);
    }
    setAttribute(element, "w", QString::number(originalPicture.width()));
    setAttribute(element, "h", QString::number(originalPicture.height()));
    // The shown size in page units. The constructor divides it by the original's size to get the
    // factors back.
    setAttribute(element, "sw", numberText(currentWidth * scaledWidthFactor));
    setAttribute(element, "sh", numberText(currentHeight * scaledHeightFactor));
    getBaseXML(document, element);
}

// When callSaveRTF answers true the subclass has written everything. Otherwise the group confines
// the formatting written before the picture to the picture itself.
void FTPicture::getRTF(RTFWriter& writer) {
    if (callSaveRTF(writer))
        return;
    writer.startGroup();
    FTObject::getRTF(writer);
    writer.setPicture(getPictureRTFData());
    writer.endGroup();
}

void FTPicture::dump(QStringList& lines) const {
    lines << QStringLiteral("Picture") << QString();
    FTObject::dump(lines);
    lines << QString();
}

// ---- painting ----

void FTPicture::getLastDrawnCoordinates(int& page, int& x, int& y) const {
    // The y kept is the baseline, not the top edge of the picture.
    page = lastDrawnPage;
    x = lastDrawnX;
    y = lastDrawnY;
}

void FTPicture::drawnAt(int page, int x, int baselineY) {
    lastDrawnPage = page;
    lastDrawnX = x;
    lastDrawnY = baselineY;
}

// The selection highlight takes the place of the background colour. In resize mode the item shows
// handles instead of a highlight, and print shows no selection.
void FTPicture::PaintBackground(QPainter& g, int x, int, int, int, double top, double lineHeight,
                                bool printing, double scale, QRect& selection) {
    if (display.isNull())
        return;
    const QSize p = getShownPictureSize();
    if (!resizeMode && !printing && isSelected()) {
        const QColor color = getObjectColor();
        g.setPen(color);
        selection = QRect(x, truncated(top), p.width(), truncated(lineHeight));
        g.fillRect(selection, color);
    } else if (useBackgroundColor()) {
        // The shown picture's width is in display pixels, so in print the width is measured at the
        // print scale.
        const int width = printing ? truncated(getWidth(scale, 0)) : p.width();
        const QColor color = getBackgroundColor();
        g.setPen(color);
        g.fillRect(x, truncated(top), width, truncated(lineHeight), color);
    }
}

QImage FTPicture::getHighlightPicture(int width, int height) const {
    QColor color = control().getFocusState()
                       ? QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight)
                       : kUnfocusedSelection;
    color.setAlpha(kHighlightAlpha);
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(color);
    return picture;
}

// Tints a copy, so the stored picture stays as it is; unselected, it returns the picture itself.
QImage FTPicture::selectImage(const QImage& picture, bool selected) const {
    if (!selected)
        return picture;
    QImage copy = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&copy);
    p.drawImage(0, 0, getHighlightPicture(picture.width(), picture.height()));
    return copy;
}

// Draws the shown picture with its top left at x, y. An unscaled picture, or one already stretched
// whole, is drawn directly; otherwise only the visible part is stretched.
void FTPicture::drawShown(QPainter& g, int x, int y, bool selected) const {
    if (scaledSize.isEmpty() || !scaledPicture.isNull()) {
        g.drawImage(x, y, selectImage(getPicture(), selected));
        return;
    }
    // A scaled picture may be far larger than the display: only the part that this painter can show is
    // stretched, in the display's pixels.
    QRect area(QPoint(0, 0), scaledSize);
    const QTransform toDevice = g.deviceTransform();
    // Under zoom or rotation the visible part is not worked out and the whole area is used.
    if (toDevice.type() <= QTransform::TxTranslate) {
        // Clip and device are both brought into the painter's coordinates. A picture of 1000 by
        // 800 at (10, 20) on an untranslated device of 300 by 200 leaves 290 by 180 visible, so
        // area becomes (0, 0, 290, 180).
        QRect shown(x, y, scaledSize.width(), scaledSize.height());
        if (g.hasClipping())
            shown &= g.clipBoundingRect().toAlignedRect();
        if (const QPaintDevice* device = g.device())
            shown &= toDevice.inverted().mapRect(QRect(0, 0, device->width(), device->height()));
        area = shown.translated(-x, -y);
    }
    if (area.isEmpty())
        return;
    const QImage& part = scaledPart(area);
    // The part may begin further left or higher than asked, so the area is re-expressed in the
    // part's own coordinates.
    const QRect within = area.translated(-drawnPartArea.topLeft());
    const QPoint at(x + area.x(), y + area.y());
    if (selected)
        g.drawImage(at, selectImage(part.copy(within), true));
    else
        g.drawImage(at, part, within);
}

const QImage& FTPicture::scaledPart(const QRect& area) const {
    // One part is kept and serves any area inside it, so repainting the same place stretches
    // nothing.
    if (!drawnPart.isNull() && drawnPartArea.contains(area))
        return drawnPart;
    // Smooth stretching computes each row apart, but along a row it steps from the row's first pixel, four
    // pixels at a time, and finishes the last few alone, with less exact arithmetic for each. A part made
    // from the picture's left edge to the end of such a step (or to the right edge) therefore has the very
    // pixels of the whole picture.
    const int right = std::min((area.right() + 8) / 8 * 8, scaledSize.width());
    // QRect::right() is the last column inside: for 95 the width becomes 96, for 100 it becomes
    // 104, unless the picture ends sooner.
    drawnPartArea = QRect(0, area.top(), right, area.height());
    drawnPart = QImage(drawnPartArea.size(), QImage::Format_ARGB32_Premultiplied);
    drawnPart.fill(Qt::transparent);
    if (!scaledSource.isNull()) {
        QPainter p(&drawnPart);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moves the wanted rows to the top of the part. The target below is still the full scaled
        // size, so the stretching has the same proportions as for the whole picture.
        p.translate(0, -area.top());
        p.drawImage(QRect(QPoint(0, 0), scaledSize), scaledSource);
    }
    return drawnPart;
}

// On screen the display or scaled picture is drawn; in print the original is stretched to the
// print size, so its full detail is used. Resize handles and border come next, and the line
// decorations last, over the picture.
void FTPicture::PaintForeground(QPainter& g, int x, int baselineY, int lineLeft, int lineRight,
                                double spaceBefore, double spaceAfter, bool printing, double scale) {
    if (display.isNull())
        return;
    const double sc = getObjectScale(printing, scale);
    int w = 0;
    int h = 0;
    int u = 0;
    if (!printing) {
        // A subclass paints into the picture about to be shown; the highlight goes over its paint.
        if (picturePaintHandled()) {
            // This painter ends with its block, before drawShown reads the same picture.
            QPainter p(&getPicture());
            PicturePaintForeground(p, x, baselineY, lineLeft, lineRight, spaceBefore, spaceAfter, printing,
                                   scale);
        }
        const QSize shown = getShownPictureSize();
        w = shown.width();
        h = shown.height();
        // A positive nudge moves the picture down from the baseline.
        u = truncated((baselineY - h) + sc * nudge);
        drawShown(g, x, u, !resizeMode && isSelected());
    } else {
        w = truncated(sc * currentWidth * scaledWidthFactor);
        h = truncated(sc * currentHeight * scaledHeightFactor);
        if (picturePaintHandled()) {
            // The subclass paints into a temporary picture in print, so the one shown on screen is
            // not touched.
            QImage printed = createNewPicture(w, h, 32);
            {
                QPainter p(&printed);
                PicturePaintForeground(p, x, baselineY, lineLeft, lineRight, spaceBefore, spaceAfter,
                                       printing, scale);
            }
            // Uses the picture's real height instead of h, because the size made can differ from
            // the size asked for, such as the minimum of 3.
            g.drawImage(x, baselineY - printed.height(), printed);
        } else {
            g.setRenderHint(QPainter::SmoothPixmapTransform);
            g.drawImage(QRect(x, baselineY - h, w, h), originalPicture);
        }
    }

    if (resizeMode && !printing) {
        // Pen, brush and antialiasing are restored below, so the decorations and later items are
        // not affected.
        g.save();
        // Crisp one-pixel outlines, whatever an earlier item left switched on.
        g.setRenderHint(QPainter::Antialiasing, false);
        if (drawHandles && isResizable()) {
            // On a picture 100 wide this handle starts 45 pixels from the left edge.
            const QRect bottomMiddle(truncated(x + (w - kHandleSize) / 2.0), baselineY - kHandleSize,
                                     kHandleSize, kHandleSize);
            const QRect bottomRight(x + w - kHandleSize, baselineY - kHandleSize, kHandleSize, kHandleSize);
            const QRect rightMiddle(x + w - kHandleSize, truncated(u + (h - kHandleSize) / 2.0), kHandleSize,
                                    kHandleSize);
            // A side of 20 pixels has room for no more than two handles, so at 20 or less the
            // middle one is left out and the corner handle remains.
            if (w > 20)
                g.fillRect(bottomMiddle, kHandleFill);
            g.fillRect(bottomRight, kHandleFill);
            if (h > 20)
                g.fillRect(rightMiddle, kHandleFill);
            g.setPen(QPen(Qt::black, 1));
            g.setBrush(Qt::NoBrush);
            // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's width
            // and height; taking one off keeps it on the filled square.
            if (w > 20)
                g.drawRect(bottomMiddle.adjusted(0, 0, -1, -1));
            g.drawRect(bottomRight.adjusted(0, 0, -1, -1));
            if (h > 20)
                g.drawRect(rightMiddle.adjusted(0, 0, -1, -1));
        }
        if (drawBorder) {
            g.setPen(QPen(borderColor, 1));
            g.setBrush(Qt::NoBrush);
            g.drawRect(x, u, w - 1, h - 1);
        }
        g.restore();
    }

    drawUnderline(g, w, x, baselineY, printing, scale);
    drawMark(g, w, x, baselineY, printing, scale);
    drawStrikethrough(g, w, x, baselineY, printing, scale);
}

// ---- resize mode ----

void FTPicture::setResizeMode(bool on) {
    // Setting the mode it already has must not send another focus call.
    if (on == resizeMode)
        return;
    setDrawHandles(true);
    // Set before the focus calls, so that they find the new mode in place.
    resizeMode = on;
    if (on)
        callGotFocus();
    else
        callLostFocus();
}

// The point is relative to the picture's top left, in display pixels. For 100 by 60 the corner
// handle covers x 90 to 100 and y 50 to 60, the right one the same x and y 25 to 35, the bottom
// one x 45 to 55. The right-hand column is tested first, so the corner wins where handles overlap.
int FTPicture::isPointInHandle(int x, int y) const {
    if (!isResizable())
        return HandleNone;
    const QSize p = getShownPictureSize();
    const int w = p.width();
    const int h = p.height();
    const bool bottomRow = h - kHandleSize <= y && y <= h;
    if (w - kHandleSize <= x && x <= w) {
        if (bottomRow)
            return HandleCorner;
        const int middle = (h - kHandleSize) / 2;
        return middle <= y && y <= middle + kHandleSize ? HandleRight : HandleNone;
    }
    const int middle = (w - kHandleSize) / 2;
    if (middle <= x && x <= middle + kHandleSize)
        return bottomRow ? HandleBottom : HandleNone;
    return HandleNone;
}

// The right and bottom edges count as inside, as they do for the handles.
bool FTPicture::isPointWithin(int x, int y) const {
    const QSize p = getShownPictureSize();
    return 0 <= x && x <= p.width() && 0 <= y && y <= p.height();
}

// Turns a pointer offset into a size that keeps the slope: x is the mean of offsetX and offsetY /
// k. With slope 0.5 and offset (200, 60), x is (60 + 100) / 1 = 160 and y is 80. The changes
// returned are the differences from the current size at the display scale.
void FTPicture::findDeltas(int offsetX, int offsetY, int& widthChange, int& heightChange) {
    const double s = control().getDisplayScale();
    const double k = slope > 0 && std::isfinite(slope) ? slope : 1.0;
    const int x = truncated((offsetY + k * offsetX) / (2 * k));
    const int y = truncated(k * x);
    int currentW = 0, currentH = 0;
    getCurrentSize(currentW, currentH);
    widthChange = truncated(x - currentW * s);
    heightChange = truncated(y - currentH * s);
}

void FTPicture::resizePictureMouseDrag(int handle, int pictureLeft, int pictureTop, int mouseX, int mouseY,
                                       bool keepProportions) {
    const double s = control().getDisplayScale();
    int page = 0;
    // The position is replaced by page coordinates, to be compared with the picture's left and
    // top.
    control().convertDisplayToPageCoordinates(mouseX, mouseY, page, mouseX, mouseY);
    const QSize p = getShownPictureSize();
    int w = p.width();
    int h = p.height();
    int dw = 0;
    int dh = 0;
    if (keepProportions) {
        if (handle == HandleRight)
            findDeltas(mouseX - pictureLeft, h, dw, dh);
        else if (handle == HandleBottom)
            findDeltas(w, mouseY - pictureTop, dw, dh);
        else
            findDeltas(mouseX - pictureLeft, mouseY - pictureTop, dw, dh);
    } else if (handle == HandleRight) {
        dw = mouseX - (pictureLeft + w);
    } else if (handle == HandleBottom) {
        dh = mouseY - (pictureTop + h);
    } else if (handle == HandleCorner) {
        dw = mouseX - (pictureLeft + w);
        dh = mouseY - (pictureTop + h);
    } else {
        // An unknown handle changes nothing when proportions are not kept.
        return;
    }
    w += dw;
    h += dh;
    int maxWidth = 0, maxHeight = 0;
    textAreaLimits(s, maxWidth, maxHeight);
    checkDimensions(w, h, maxWidth, maxHeight, keepProportions);
    if (w == display.width() && h == display.height())
        resetSize();
    else
        setScaled(newPictureSize(w, h), QImage());
    // setScaled leaves the factors alone, and the measuring methods need them to follow the new
    // size.
    calculateScaleFactor();
    // A free drag changes the shape, and a later proportional drag keeps the new one.
    if (!keepProportions && !scaledSize.isEmpty())
        slope = static_cast<double>(scaledSize.height()) / scaledSize.width();
}

void FTPicture::setCursor(Qt::CursorShape cursor) {
    FTControlServices& c = control();
    // The control is told only when the cursor really changes.
    if (c.getMouseCursor() != cursor) {
        c.setMouseCursor(cursor);
        currentCursor = cursor;
    }
}

// ---- calls of the control and the writers ----

void FTPicture::callGotFocus() {}
void FTPicture::callLostFocus() {}
// Answers false, like the drag and wheel calls below: a plain picture does not take the event.
bool FTPicture::callKeyDown(const QString&) {
    return false;
}
void FTPicture::callMouseDown(int, int) {}
bool FTPicture::callMouseDrag(int, int) {
    return false;
}
void FTPicture::callMouseMovement(int, int) {}
void FTPicture::callMouseUp(int, int) {}
bool FTPicture::callMouseWheel(int, int, int, int) {
    return false;
}
void FTPicture::callPaint(QPainter&, bool, double) {}

// Gives the scaled form its pixels back after a drag left it without a source. The size is
// unchanged, so the factors still hold.
void FTPicture::callResize() {
    if (!scaledSize.isEmpty())
        setScaled(scaledSize, display);
}

// Does the same as callResize and also clears the saved texts, since the RTF form depends on the
// shown size.
void FTPicture::callResized() {
    if (!scaledSize.isEmpty()) {
        setScaled(scaledSize, display);
        markForUpdate();
    }
}

// False lets getRTF write the picture itself.
bool FTPicture::callSaveRTF(RTFWriter&) {
    return false;
}

// A null node makes getXML create the plain picture element and write the pixels.
pugi::xml_node FTPicture::callSaveXML(pugi::xml_document&) {
    return {};
}
