#pragma once

#include "engine/items/FTObject.h"

#include <QImage>
#include <qnamespace.h>

#include <stdexcept>

// Picture data in the engine's XML that cannot stand for a picture: a size outside the limits, or
// pixel data that is missing or does not match the size. The paragraph's reader skips such an element.
class FTPictureDataError : public std::runtime_error {
public:
    explicit FTPictureDataError(const std::string& what) : std::runtime_error(what) {}
};

// An inline picture: one character position showing the original picture fitted into the page's
// text area at the display scale, optionally stretched to a size the user dragged. It paints with
// its selection highlight, frame and resize handles, and travels in XML with its pixels and in RTF
// as a PNG picture group.
class FTPicture : public FTObject {
public:
    // Handle codes of isPointInHandle.
    enum Handle { HandleNone = 0, HandleRight = 5, HandleBottom = 7, HandleCorner = 8 };

    // Limits on pictures read from the engine's XML and on every picture the item makes.
    static constexpr int kMaxSide = 16384;
    static constexpr qint64 kMaxPixels = 16LL * 1024 * 1024;

    // The pixels an item needs for an original picture of width x height shown at shownWidth x shownHeight
    // (at scale 1; 0 or less means the original's side): the original and the picture it is shown at, each
    // as the item would make it. A shown size other than the display picture's is not kept as a picture:
    // it is made in whole when it is written as RTF or asked for (getScaledPicture), and in part when it
    // is drawn. What a document's picture budget counts. 0 for a size outside the limits.
    static qint64 pixelCost(double width, double height, double shownWidth, double shownHeight);
    // pixelCost of this item's original picture and current size.
    qint64 heldPixels() const;

    // A null picture fails with FTNilObjectError.
    FTPicture(FTControlServices* control, const QImage& picture, bool newId, bool inhibitUpdates);
    // Fails with FTPictureDataError for an element whose size or data cannot stand for a picture.
    FTPicture(FTControlServices* control, const pugi::xml_node& element, bool newId);
    ~FTPicture() override;

    std::shared_ptr<FTObject> clone() const override;
    Kind kind() const override { return Kind::Picture; }

    // Pictures and size.
    void setPicture(const QImage& picture);
    void setPictureSize(int width, int height);
    virtual void resetSize();
    void scalePicture(double factor);
    const QImage& getOriginalPicture() const { return originalPicture; }
    // The whole scaled picture, made when first asked for and kept from then on; a null picture without
    // one. Drawing never asks for it: it stretches only the part it shows.
    const QImage& getScaledPicture() const;
    // The scaled picture when there is one (made as getScaledPicture makes it), else the display picture.
    const QImage& getPicture() const;
    QImage& getPicture();
    // The pixel size of the picture getPicture returns, without making it.
    QSize getShownPictureSize() const;
    // Whether the item keeps a whole scaled picture now.
    bool holdsScaledPicture() const { return !scaledPicture.isNull(); }
    void getCurrentSize(int& width, int& height);
    int getPictureHeight() const;
    void checkDimensions(int& width, int& height, int maxWidth, int maxHeight, bool keepProportions) const;
    void setDescent(double value) { descent = value; }
    void setNudge(int value) { nudge = value; }
    void setDrawBorder(bool value) { drawBorder = value; }
    void setDrawHandles(bool value) { drawHandles = value; }
    bool getDrawHandles() const { return drawHandles; }
    double getScaledWidthFactor() const { return scaledWidthFactor; }
    double getScaledHeightFactor() const { return scaledHeightFactor; }
    double getSlope() const { return slope; }
    int getCurrentWidth() const { return currentWidth; }
    int getCurrentHeight() const { return currentHeight; }

    int getLength() const override { return display.isNull() ? 0 : 1; }
    int seekEndPosition(int first, int width) override { return 0; }
    bool isResizable() const override { return true; }
    using FTObject::changeStyle;
    // The one-argument form: underline and strike-through toggle, plain clears both.
    virtual void changeStyle(int code);

    // Data caches.
    void markForUpdate();
    void updateData(bool force);
    bool needsDataUpdate() const { return needsUpdate; }

    void getXML(pugi::xml_document& document, pugi::xml_node& parent) override;
    void getRTF(RTFWriter& writer) override;
    void dump(QStringList& lines) const override;

    // Resize mode and hit tests (points relative to the picture's top-left corner).
    void setResizeMode(bool on);
    bool isResizeMode() const { return resizeMode; }
    int isPointInHandle(int x, int y) const;
    bool isPointWithin(int x, int y) const;
    void resizePictureMouseDrag(int handle, int pictureLeft, int pictureTop, int mouseX, int mouseY,
                                bool keepProportions);
    void setCursor(Qt::CursorShape cursor);
    Qt::CursorShape getCurrentCursor() const { return currentCursor; }

    // Calls of the editing control and the writers; a plain picture answers with defaults.
    virtual void callGotFocus();
    virtual void callLostFocus();
    virtual bool callKeyDown(const QString& key);
    virtual void callMouseDown(int x, int y);
    virtual bool callMouseDrag(int x, int y);
    virtual void callMouseMovement(int x, int y);
    virtual void callMouseUp(int x, int y);
    virtual bool callMouseWheel(int x, int y, int deltaX, int deltaY);
    virtual void callPaint(QPainter& g, bool printing, double scale);
    virtual void callResize();
    virtual void callResized();
    virtual bool callSaveRTF(RTFWriter& writer);
    // An element standing for the object, or an empty node when the picture writes its own.
    virtual pugi::xml_node callSaveXML(pugi::xml_document& document);

    // Where the picture's foreground was drawn last: the page, its left and its baseline, in the
    // drawing's coordinates. Hit tests find the picture under a point by it.
    void getLastDrawnCoordinates(int& page, int& x, int& y) const;

    // The host's file the picture came from; the engine never reads it.
    QString associatedFile;
    QColor borderColor{0, 0, 0};
    int lastDrawnPage = 0;
    int lastDrawnX = -11;
    int lastDrawnY = 0;

protected:
    double Ascent(double scale) override;
    double Height(double scale) override;
    double Width(double scale, double xOffset) override;
    double PartialWidth(int first, int last, double scale, double xOffset) override;
    void ScaleChanged() override;
    void drawnAt(int page, int x, int baselineY) override;
    void PaintBackground(QPainter& g, int x, int y, int lineLeft, int lineRight, double top,
                         double lineHeight, bool printing, double scale, QRect& selection) override;
    void PaintForeground(QPainter& g, int x, int baselineY, int lineLeft, int lineRight, double spaceBefore,
                         double spaceAfter, bool printing, double scale) override;

    // The picture's own hooks for subclasses, apart from the item hooks of the same meaning. A
    // subclass that paints its picture answers true from picturePaintHandled; it is then asked to
    // paint into the picture about to be shown (on screen) or into a fresh picture of the printed
    // size (printing).
    virtual bool picturePaintHandled() const { return false; }
    virtual void PicturePaintForeground(QPainter& g, int x, int baselineY, int lineLeft, int lineRight,
                                        double spaceBefore, double spaceAfter, bool printing, double scale) {}
    virtual bool pictureScaleChangedHandled() const { return false; }
    virtual void PictureScaleChanged(QPainter& g) {}

    // The original picture, for subclasses that paint their own contents into it.
    QImage& originalPictureForPainting() { return originalPicture; }

    // A new transparent 32-bit picture of at least 3 x 3 pixels, at most kMaxSide a side and
    // kMaxPixels in all (a larger request is shrunk in proportion).
    QImage createNewPicture(int width, int height, int depth) const;
    static QImage newPicture(int width, int height);
    // The size newPicture gives for a request.
    static QSize newPictureSize(int width, int height);
    void findDeltas(int offsetX, int offsetY, int& widthChange, int& heightChange);
    // The XML constructor for subclasses, which hand the tag over once they are made (withTag false);
    // their own element may come without pixel data, which leaves the picture blank.
    FTPicture(FTControlServices* control, const pugi::xml_node& element, bool newId, bool withTag);
    // Copies the pictures, size, caches and item attributes into a new item of this kind or a subclass.
    void copyPictureInto(FTPicture& target) const;

private:
    void adjustDisplay(const QImage& picture);
    void calculateScaleFactor();
    // Gives the item a scaled picture of the size that shows the source stretched over it (blank
    // without a source); nothing is drawn until a part of it is.
    void setScaled(const QSize& size, const QImage& source);
    QImage& wholeScaledPicture() const;
    // Draws the picture shown with its top-left corner at (x, y): of a scaled picture not kept whole,
    // only the part the painter can show.
    void drawShown(QPainter& g, int x, int y, bool selected) const;
    const QImage& scaledPart(const QRect& area) const;
    QImage getHighlightPicture(int width, int height) const;
    QString getPictureHexData();
    QString getPictureRTFData();
    void resetScaled();
    QImage selectImage(const QImage& picture, bool selected) const;
    void setPictureHexData(int width, int height, const QString& data);
    void textAreaLimits(double scale, int& maxWidth, int& maxHeight) const;

    Qt::CursorShape currentCursor = Qt::ArrowCursor;
    int currentHeight = 0;
    int currentWidth = 0;
    double descent = 0;
    QImage display;
    bool drawBorder = true;
    bool drawHandles = false;
    QString hexPictureCache;
    bool inhibitUpdates = false;
    bool needsUpdate = false;
    double nudge = 0;
    QImage originalPicture;
    bool resizeMode = false;
    QString rtfPictData;
    double scaledHeightFactor = 1.0;
    // The scaled picture: its size (empty without one), the picture it shows stretched (shared, never
    // drawn into; null for a blank one), and, once asked for, the whole picture.
    QSize scaledSize;
    QImage scaledSource;
    mutable QImage scaledPicture;
    // The part of the scaled picture drawn last, and where it lies in the scaled picture.
    mutable QImage drawnPart;
    mutable QRect drawnPartArea;
    double scaledWidthFactor = 1.0;
    double slope = 1.0;
};

using FTPicturePtr = std::shared_ptr<FTPicture>;
