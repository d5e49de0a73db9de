/*
 * Exercises the picture item from its XML form through fitting, measuring, handle dragging and
 * painting. Tests build small images, hand them to an item tied to the fixture's control, and read
 * back sizes, attributes or single pixels. Those that depend on the text area or a selection also
 * tie the item to the fixture's document, whose margins are set before the picture is built. An
 * item has an original picture, a display picture fitted to the text area, and a scaled picture
 * when its size differs from the display one; much of the checking is about which of these exists
 * at a given moment.
 */
#include "ItemTestSupport.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/items/FTPicture.h"
#include "rtf/RTFWriter.h"

#include <QPainter>

namespace {

using WiredPicture = Wired<FTPicture>;

QImage solid(int w, int h, const QColor& c) {
    // A QImage made from a size and format starts with undefined pixels, so the fill is what makes
    // the content predictable.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

class FTPictureTest : public ItemTest {
protected:
    // A picture that sees the test's document; setPicture again so that it fits the text area.
    std::shared_ptr<WiredPicture> picture(const QImage& img) {
        auto p = std::make_shared<WiredPicture>(&doc, &ctl, img, true, false);
        p->setPicture(img);
        return p;
    }
    static QByteArray decodedData(const pugi::xml_node& e) {
        // A missing attribute reads as an empty string in pugixml and decodes to an empty array,
        // so a test then fails on the comparison instead of crashing.
        return QByteArray::fromBase64(QByteArray(e.attribute("d").value()));
    }
};

// ---- pixel data in XML ----

TEST_F(FTPictureTest, PixelDataRunsColumnByColumn) {
    QImage wide(2, 1, QImage::Format_ARGB32);
    wide.setPixelColor(0, 0, QColor(1, 2, 3));
    wide.setPixelColor(1, 0, QColor(4, 5, 6));
    QImage tall(1, 2, QImage::Format_ARGB32);
    tall.setPixelColor(0, 0, QColor(7, 8, 9));
    tall.setPixelColor(0, 1, QColor(10, 11, 12));
    // A pixel takes three bytes, red, green and blue, with no alpha. Two pixels therefore make
    // exactly 6 bytes; a layout with an extra column and row would give (2 + 1) x (1 + 1) x 3 =
    // 18.
    const struct {
        QImage img;
        QByteArray bytes;
    } cases[] = {{wide, QByteArray("\x01\x02\x03\x04\x05\x06", 6)},
                 {tall, QByteArray("\x07\x08\x09\x0a\x0b\x0c", 6)}};
    for (const auto& c : cases) {
        FTPicture p(&ctl, c.img, true, false);
        pugi::xml_document x;
        pugi::xml_node e = writeElement(p, x);
        EXPECT_STREQ(e.name(), "FTPicture");
        EXPECT_EQ(decodedData(e), c.bytes);
        EXPECT_EQ(e.attribute("w").as_int(), c.img.width());
        EXPECT_EQ(e.attribute("h").as_int(), c.img.height());
    }
}

TEST_F(FTPictureTest, ReadsTheExactAndTheOlderLayout) {
    QImage img(3, 2, QImage::Format_ARGB32);
    // Red grows with x and green with y, so the six pixels all differ and a swapped row or column
    // cannot go unnoticed.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            img.setPixelColor(x, y, QColor(10 * x, 20 * y, 100 + x + y));
    FTPicture p(&ctl, img, true, false);
    pugi::xml_document x;
    pugi::xml_node e = writeElement(p, x);
    FTPicture exact(&ctl, e, true);
    // QImage compares unequal when the formats differ, even for the same colours, so the picture
    // read back is brought to the format of the source first.
    EXPECT_EQ(exact.getOriginalPicture().convertToFormat(QImage::Format_ARGB32), img);

    // The older layout: (w + 1) columns of (h + 1) pixels; the extra column and row are dropped.
    QByteArray older;
    for (int cx = 0; cx <= 3; ++cx)
        for (int cy = 0; cy <= 2; ++cy) {
            // The extra column and row are magenta, a colour the picture itself does not have. If
            // one of them were taken for picture content, the comparison below would fail.
            const QColor c = (cx < 3 && cy < 2) ? img.pixelColor(cx, cy) : QColor(255, 0, 255);
            older.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
        }
    // The size attributes stay at 3 and 2 while the data grows from 3 x 2 x 3 = 18 bytes to 4 x 3
    // x 3 = 36, so one element serves for both layouts. set_value copies the text, which lets the
    // temporary array go.
    e.attribute("d").set_value(older.toBase64().constData());
    FTPicture old(&ctl, e, true);
    EXPECT_EQ(old.getOriginalPicture().convertToFormat(QImage::Format_ARGB32), img);
}

TEST_F(FTPictureTest, HostileElementsAreRejected) {
    struct Case {
        const char* name;
        const char* w;
        const char* h;
        const char* d;
    } cases[] = {
        {"zero width", "0", "2", ""},          {"negative height", "2", "-5", ""},
        {"missing size", "", "", ""},          {"huge side", "100000", "1", ""},
        {"huge area", "16000", "16000", ""},   {"not a number", "NaN", "4", ""},
        {"data too short", "2", "2", "AAAA"},  {"data too long", "1", "1", "AAAAAAAA"},
        {"data not base64", "1", "1", "!!!!"},
    };
    // Four base64 characters carry 3 bytes, one pixel, where 2 x 2 needs 12. Eight carry 6 bytes,
    // which for 1 x 1 match neither the exact layout (3) nor the older one (2 x 2 x 3 = 12). The
    // huge area would need 16000 x 16000 x 3 = 768 million bytes.
    for (const Case& c : cases) {
        pugi::xml_document x;
        pugi::xml_node e = x.append_child("FTPicture");
        e.append_attribute("w") = c.w;
        e.append_attribute("h") = c.h;
        e.append_attribute("d") = c.d;
        // The exception type matters: an element that fails with some other error, or builds an
        // item after all, fails its case.
        EXPECT_THROW(FTPicture(&ctl, e, true), FTPictureDataError) << c.name;
    }
}

TEST_F(FTPictureTest, HostileScaledSizeIsBounded) {
    pugi::xml_document x;
    pugi::xml_node e = x.append_child("FTPicture");
    e.append_attribute("w") = "2";
    e.append_attribute("h") = "2";
    // Twelve bytes are right for 2 x 2 pixels, so the element is accepted and the shown size alone
    // is out of range.
    e.append_attribute("d") = QByteArray(12, '\0').toBase64().constData();
    // Neither value fits an int, and converting such a double directly is undefined in C++. The
    // item has to limit them while they are still floating point.
    e.append_attribute("sw") = "1e300";
    e.append_attribute("sh") = "inf";
    FTPicture p(&ctl, e, true);
    const QSize shown = p.getPicture().size();
    EXPECT_LE(shown.width(), FTPicture::kMaxSide);
    // The product is formed in 64 bits because two int sides can overflow: 50000 x 50000 is
    // already 2.5 billion, above the int limit of 2147483647.
    EXPECT_LE(static_cast<qint64>(shown.width()) * shown.height(), FTPicture::kMaxPixels);
    EXPECT_EQ(p.getLength(), 1);
}

TEST_F(FTPictureTest, ResizedPictureRoundTripsItsSize) {
    FTPicture p(&ctl, solid(300, 150, Qt::red), true, false);
    p.setPictureSize(150, 75);
    pugi::xml_document x;
    pugi::xml_node e = writeElement(p, x);
    // Compared as text, so the size must be written as a plain whole number; "150.0" would fail.
    EXPECT_STREQ(e.attribute("sw").value(), "150");
    EXPECT_STREQ(e.attribute("sh").value(), "75");
    FTPicture back(&ctl, e, true);
    int w, h;
    back.getCurrentSize(w, h);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 75);

    // The pixel data still holds the 300 x 150 original. With one size attribute gone and the
    // other zero, both sides fall back to it, rather than giving a zero height or a width left
    // over from the resizing.
    e.remove_attribute("sw");
    e.attribute("sh").set_value("0");
    FTPicture natural(&ctl, e, true);
    natural.getCurrentSize(w, h);
    EXPECT_EQ(w, 300) << "a missing size takes the original picture's";
    EXPECT_EQ(h, 150);
}

TEST_F(FTPictureTest, CloneSharesNoPictureAndKeepsTheCaches) {
    FTPicture p(&ctl, solid(4, 3, Qt::blue), true, false);
    p.underline = true;
    pugi::xml_document x;
    // Written once before cloning, so that whatever the item keeps from writing is there to be
    // copied. The clone's own output is compared with this text at the end.
    const QString d = QString::fromLatin1(writeElement(p, x).attribute("d").value());
    auto c = p.clone();
    auto* copy = dynamic_cast<FTPicture*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getId(), p.getId());
    EXPECT_TRUE(copy->underline);
    // QImage shares its pixels between plain copies, which would give equal addresses here.
    // Different addresses show that the clone has pixels of its own.
    EXPECT_NE(copy->getOriginalPicture().constBits(), p.getOriginalPicture().constBits());
    pugi::xml_document y;
    EXPECT_EQ(QString::fromLatin1(writeElement(*copy, y).attribute("d").value()), d);
}

// ---- fitting and measuring ----

TEST_F(FTPictureTest, FitsTheTextArea) {
    doc.marginWidth = 2;  // 144 px
    doc.marginHeight = 1; // 72 px
    struct Case {
        const char* name;
        int w, h;
        int expectedW, expectedH;
    } cases[] = {
        {"smaller", 40, 20, 40, 20},
        {"wider", 288, 36, 144, 18},
        {"taller", 50, 144, 25, 72},
        // Limited in width, the height is still over its limit: both limits hold.
        {"wider and taller", 300, 400, 54, 72},
        // A thin picture keeps its proportions: the small side comes up to 3.
        {"thin", 100, 2, 144, 3},
    };
    // Trace of 300 x 400: cutting the width to 144 gives 144 x 192, still higher than 72, so a
    // second cut by 72 / 192 gives 54 x 72. For 100 x 2, raising the height to 3 would ask for a
    // width of 150; the width stops at 144 and the height stays at 3.
    for (const Case& c : cases) {
        auto p = picture(solid(c.w, c.h, Qt::green));
        EXPECT_EQ(p->getPicture().width(), c.expectedW) << c.name;
        EXPECT_EQ(p->getPicture().height(), c.expectedH) << c.name;
        // Fitting changes the display picture itself and does not count as scaling: there is no
        // scaled picture and the factor stays 1, even for the pictures that were shrunk.
        EXPECT_EQ(p->getScaledPicture().isNull(), true) << c.name;
        EXPECT_EQ(p->getScaledWidthFactor(), 1.0) << c.name;
    }
}

TEST_F(FTPictureTest, CheckDimensionsKeepsProportionsForThinSizes) {
    FTPicture p(&ctl, solid(100, 2, Qt::black), true, false);
    int w = 100, h = 2;
    // The sizes are changed in place. The height goes from 2 to 3, and with proportions kept the
    // width follows by the same factor of 1.5, from 100 to 150.
    p.checkDimensions(w, h, 1000, 1000, true);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 3);
    int fw = 1, fh = 5000;
    // Without proportions the sides are corrected separately: 1 rises to the minimum of 3 and 5000
    // falls to the limit of 600.
    p.checkDimensions(fw, fh, 800, 600, false);
    EXPECT_EQ(fw, 3);
    EXPECT_EQ(fh, 600);
    int uw = 1, uh = 1;
    // A limit of zero switches the whole check off, so not even the minimum of 3 is applied.
    p.checkDimensions(uw, uh, 0, 600, true);
    EXPECT_EQ(uw, 1) << "no limits without a text area";
}

TEST_F(FTPictureTest, MeasuresAtAnyScale) {
    FTPicture p(&ctl, solid(50, 40, Qt::black), true, false);
    p.setDescent(3);
    // The descent is not multiplied by the scale and counts in both parts: the ascent is 40 x 2 +
    // 3 = 83, and the height adds the descent of 3 again to make 86.
    EXPECT_EQ(p.getHeight(2), 86);
    EXPECT_EQ(p.getAscent(2), 83);
    EXPECT_EQ(p.getDescent(2), 3);
    EXPECT_EQ(p.getWidth(2, 0), 100);
    // The picture takes a single position, so a stretch from 1 to 1 is all of it: 50 x 2 = 100.
    EXPECT_EQ(p.getWidth(1, 1, 2, 55), 100);
    EXPECT_EQ(p.getLength(), 1);
    // The picture cannot be split. It is 50 wide and does not go into 10 pixels, and 0 reports
    // that no position fits.
    EXPECT_EQ(p.seekEndPosition(1, 10), 0);
}

TEST_F(FTPictureTest, SizeAndScaleFactors) {
    FTPicture p(&ctl, solid(100, 50, Qt::black), true, false);
    p.setPictureSize(200, 50);
    EXPECT_EQ(p.getScaledPicture().size(), QSize(200, 50));
    EXPECT_EQ(p.getScaledWidthFactor(), 2.0);
    // Going back to the display size drops the scaled picture, and the factor is exactly 1 again.
    p.setPictureSize(100, 50);
    EXPECT_TRUE(p.getScaledPicture().isNull());
    EXPECT_EQ(p.getScaledWidthFactor(), 1.0);

    ctl.displayScale = 2;
    // The item takes up the control's new display scale through this call. The display picture
    // doubles, while the size that getCurrentSize reports stays independent of the scale.
    p.callScaleChanged();
    EXPECT_EQ(p.getPicture().size(), QSize(200, 100));
    int w, h;
    p.getCurrentSize(w, h);
    EXPECT_EQ(w, 100) << "the size at scale 1 stays";
}

TEST_F(FTPictureTest, ScalePictureShrinksIntoANewOriginal) {
    FTPicture p(&ctl, solid(100, 60, Qt::black), true, false);
    p.scalePicture(0.5);
    EXPECT_EQ(p.getOriginalPicture().size(), QSize(50, 30));
    // resetSize goes back to the original picture. That this gives 50 x 30, not 100 x 60, shows
    // that scalePicture replaced the original and the earlier pixels are gone.
    p.resetSize();
    EXPECT_EQ(p.getPicture().size(), QSize(50, 30));
}

TEST_F(FTPictureTest, NullPictureFailsAsNilObject) {
    EXPECT_THROW(FTPicture(&ctl, QImage(), true, false), FTNilObjectError);
}

TEST_F(FTPictureTest, MarkingForUpdateRestartsTheDocumentsTimer) {
    auto p = picture(solid(5, 5, Qt::black));
    // The count is taken after the picture is built, so restarts during the set-up do not disturb
    // the comparison.
    const int before = doc.restarts;
    p->markForUpdate();
    EXPECT_EQ(doc.restarts, before + 1);
    EXPECT_TRUE(p->needsDataUpdate());
    p->updateData(false);
    EXPECT_FALSE(p->needsDataUpdate());
}

TEST_F(FTPictureTest, RtfIsAPngPictureGroup) {
    FTPicture p(&ctl, solid(4, 2, Qt::red), true, false);
    RTFWriter writer;
    writer.newParagraph();
    p.getRTF(writer);
    const QString rtf = writer.getRTF();
    // Just the first 300 characters go into a failure message, since the text of the picture data
    // follows them.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\pngblip"))) << rtf.left(300).toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\picw4"))) << rtf.left(300).toStdString();
}

// ---- handles and resizing ----

TEST_F(FTPictureTest, HandleHitTestsOnAHundredByFifty) {
    FTPicture p(&ctl, solid(100, 50, Qt::black), true, false);
    struct Case {
        int x, y, handle;
    } cases[] = {{95, 45, 8}, {95, 25, 5}, {50, 45, 7}, {50, 25, 0}, {100, 50, 8}, {90, 40, 8},
                 {89, 45, 0}, {45, 40, 7}, {56, 45, 0}, {95, 31, 0}, {95, 20, 5}};
    // A handle is a 10-pixel square: the corner takes x from 90 and y from 40, the right one
    // starts at y = 50 / 2 - 5 = 20, the bottom one at x = 100 / 2 - 5 = 45. The far edges of the
    // picture still count, so (100, 50) hits the corner, while 89, 56 and 31 are one step outside.
    for (const Case& c : cases)
        EXPECT_EQ(p.isPointInHandle(c.x, c.y), c.handle) << c.x << "," << c.y;
    EXPECT_TRUE(p.isPointWithin(100, 50));
    EXPECT_FALSE(p.isPointWithin(101, 0));
    EXPECT_FALSE(p.isPointWithin(-1, 0));
}

TEST_F(FTPictureTest, DraggingHandles) {
    doc.marginWidth = 6;
    doc.marginHeight = 6;
    struct Case {
        const char* name;
        int handle;
        int mouseX, mouseY;
        bool keep;
        QSize expected;
    } cases[] = {
        {"free right edge", 5, 160, 0, false, QSize(150, 50)},
        {"free bottom edge", 7, 0, 80, false, QSize(100, 70)},
        {"free corner", 8, 60, 20, false, QSize(50, 10)},
        {"proportional corner", 8, 160, 85, true, QSize(150, 75)},
        // With proportions and the right edge, the vertical input is the current height.
        {"proportional right edge", 5, 210, 0, true, QSize(150, 75)},
        {"beyond the text area", 5, 1000, 0, false, QSize(432, 50)},
        {"unknown handle, free", 3, 500, 500, false, QSize(100, 50)},
    };
    for (const Case& c : cases) {
        auto p = picture(solid(100, 50, Qt::black));
        // The point (10, 10) is the picture's top left, so a new side is the mouse position less
        // 10: 160 gives a width of 150. The proportional right edge asks for factor 200 / 100 = 2
        // across and 50 / 50 = 1 down, and the result is their mean, 1.5. A width of 990 is cut to
        // the text area's 6 x 72 = 432.
        p->resizePictureMouseDrag(c.handle, 10, 10, c.mouseX, c.mouseY, c.keep);
        EXPECT_EQ(p->getPicture().size(), c.expected) << c.name;
    }
}

TEST_F(FTPictureTest, DragBackToTheDisplaySizeDropsTheScaledPicture) {
    auto p = picture(solid(100, 50, Qt::black));
    p->resizePictureMouseDrag(8, 0, 0, 150, 75, false);
    // Makes sure that the first drag did create a scaled picture; without it the checks below
    // would pass even if nothing were dropped.
    ASSERT_FALSE(p->getScaledPicture().isNull());
    p->callResize();
    p->resizePictureMouseDrag(8, 0, 0, 100, 50, false);
    EXPECT_TRUE(p->getScaledPicture().isNull());
    EXPECT_EQ(p->getScaledHeightFactor(), 1.0);
}

TEST_F(FTPictureTest, CursorGoesToTheControl) {
    FTPicture p(&ctl, solid(10, 10, Qt::black), true, false);
    p.setCursor(Qt::SizeFDiagCursor);
    EXPECT_EQ(ctl.cursor, Qt::SizeFDiagCursor);
    EXPECT_EQ(p.getCurrentCursor(), Qt::SizeFDiagCursor);
}

// ---- painting ----

class FTPicturePaintTest : public FTPictureTest {
protected:
    QImage paint(FTPicture& p, bool printing = false, double scale = 1.0) {
        QImage img = canvas(300, 120);
        QPainter g(&img);
        // The two calls order their arguments differently: the background takes x directly after
        // the painter, the foreground takes the page first, then x and the baseline. Both use x =
        // 20, and the line's band of 0 to 110 reaches past the baseline at 100.
        p.drawBackground(g, 20, 0, 0, 300, 0, 110, printing, scale, selection);
        p.drawForeground(g, 0, 20, 100, 0, 300, 0, 0, printing, scale);
        g.end();
        return img;
    }
    FakeParagraph para{0, 1};
    // The highlight the last paint drew, as a line keeps it: left alone where none was drawn.
    const QRect notDrawn{-5, -5, 1, 1};
    // Members are initialised in the order of their declaration, so notDrawn has to stay above
    // this one.
    QRect selection = notDrawn;
};

TEST_F(FTPicturePaintTest, RemembersWhereItsForegroundWasDrawn) {
    auto p = picture(solid(10, 10, QColor(0, 0, 0)));
    p->setParagraph(&para);
    // The starting values differ from the expected page and x, which shows that the call writes
    // them even for a picture that was never drawn.
    int page = -1, x = 0, y = 0;
    p->getLastDrawnCoordinates(page, x, y);
    EXPECT_EQ((std::vector<int>{page, x, y}), (std::vector<int>{0, -11, 0})) << "never drawn";
    QImage img = canvas(100, 60);
    QPainter g(&img);
    p->drawForeground(g, 3, 40, 25, 0, 100, 0, 0, false, 1);
    g.end();
    p->getLastDrawnCoordinates(page, x, y);
    EXPECT_EQ((std::vector<int>{page, x, y}), (std::vector<int>{3, 40, 25}));
}

TEST_F(FTPicturePaintTest, DrawsStandingOnTheBaseline) {
    auto p = picture(solid(100, 50, QColor(0, 128, 0)));
    p->setParagraph(&para);
    QImage img = paint(*p);
    // Standing on baseline 100 from x = 20, a picture of 100 x 50 covers columns 20 to 119 and
    // rows 50 to 99. The four samples lie just inside and just outside those edges.
    EXPECT_EQ(img.pixelColor(20, 50), QColor(0, 128, 0));
    EXPECT_EQ(img.pixelColor(119, 99), QColor(0, 128, 0));
    EXPECT_EQ(img.pixelColor(120, 99), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(20, 49), QColor(Qt::white));
}

TEST_F(FTPicturePaintTest, SelectedPictureShowsTheHighlightOverIt) {
    auto p = picture(solid(100, 50, QColor(0, 0, 0)));
    p->setParagraph(&para);
    p->setPosition(1);
    doc.select(0, 0, 0, 1);
    // The background is painted first and the picture then covers its selection fill, so the
    // picture has to lay the highlight over itself in the foreground step.
    QImage img = paint(*p);
    EXPECT_EQ(selection, QRect(20, 0, 100, 110)) << "the picture's width over the line's band";
    // Grey (218) at 155 of 255 over black.
    const QColor c = img.pixelColor(50, 75);
    EXPECT_NEAR(c.red(), 218 * 155 / 255, 3);
    EXPECT_EQ(img.pixelColor(50, 20), QColor(218, 218, 218)) << "the line's selection fill above the picture";
}

TEST_F(FTPicturePaintTest, ResizeModeDrawsFrameAndHandlesInsteadOfTheHighlight) {
    auto p = picture(solid(100, 50, QColor(0, 0, 255)));
    p->setParagraph(&para);
    p->setPosition(1);
    // The picture is selected here too; otherwise the missing highlight below would prove nothing
    // about resize mode.
    doc.select(0, 0, 0, 1);
    p->setResizeMode(true);
    p->borderColor = QColor(255, 0, 0);
    QImage img = paint(*p);
    // Bottom-middle handle at (x + 45, baseline - 10), bottom-right at (x + 90, baseline - 10),
    // right-middle at (x + 90, top + 20).
    EXPECT_EQ(img.pixelColor(20 + 45 + 5, 95), QColor(202, 202, 202));
    // The added 5 moves the sample to the middle of a 10-pixel handle, away from its black
    // outline.
    EXPECT_EQ(img.pixelColor(20 + 90 + 5, 95), QColor(202, 202, 202));
    EXPECT_EQ(img.pixelColor(20 + 90 + 5, 50 + 20 + 5), QColor(202, 202, 202));
    EXPECT_EQ(img.pixelColor(20 + 90, 95), QColor(Qt::black)) << "handles are outlined";
    EXPECT_EQ(img.pixelColor(20, 60), QColor(255, 0, 0)) << "the frame";
    EXPECT_EQ(img.pixelColor(50, 60), QColor(0, 0, 255)) << "no highlight in resize mode";
    EXPECT_EQ(selection, notDrawn);
}

TEST_F(FTPicturePaintTest, SmallPictureHasOnlyTheCornerHandle) {
    auto p = picture(solid(20, 20, QColor(0, 0, 255)));
    p->setParagraph(&para);
    p->setResizeMode(true);
    p->setDrawBorder(false);
    QImage img = paint(*p);
    // In a picture of 20 x 20 the corner handle covers the lower right quarter, 30 to 39 across
    // and 90 to 99 down. By the same rule as for larger pictures the middle handles would start 5
    // pixels in and overlap it, so the next two samples lie where they would show outside the
    // corner.
    EXPECT_EQ(img.pixelColor(20 + 15, 95), QColor(202, 202, 202));
    EXPECT_EQ(img.pixelColor(20 + 5, 95), QColor(0, 0, 255)) << "no bottom-middle handle";
    EXPECT_EQ(img.pixelColor(20 + 15, 85), QColor(0, 0, 255)) << "no right-middle handle";
}

TEST_F(FTPicturePaintTest, PrintingDrawsTheOriginalAtTheItemsSize) {
    QImage original(200, 100, QImage::Format_ARGB32);
    original.fill(QColor(0, 0, 255));
    // A blue left half and a red right half tell a picture stretched as a whole from one cut off:
    // if just its left part were printed, no red would appear.
    for (int x = 100; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
            original.setPixelColor(x, y, QColor(255, 0, 0));
    auto p = picture(original);
    p->setParagraph(&para);
    p->setPictureSize(50, 25);
    p->setNudge(10);
    p->setResizeMode(true);
    QImage img = paint(*p, true, 2.0);
    // 100 x 50 at the printer scale, on the baseline, without nudge, frame or handles.
    EXPECT_EQ(img.pixelColor(30, 75), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(110, 75), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(110, 99), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(121, 75), QColor(Qt::white));
}

// A few bytes of XML may claim any size: reading, copying and writing the picture never make a picture
// of that size; drawing makes only the part it shows.
TEST_F(FTPicturePaintTest, AClaimedSizeIsMadeOnlyForWhatIsDrawn) {
    pugi::xml_document x;
    pugi::xml_node e = x.append_child("FTPicture");
    e.append_attribute("w") = "1";
    e.append_attribute("h") = "1";
    e.append_attribute("d") = "AAAA";
    // One pixel of data asks for 4096 x 4096 shown pixels, about 16.8 million, or 64 MiB at four
    // bytes a pixel.
    e.append_attribute("sw") = "4096";
    e.append_attribute("sh") = "4096";
    WiredPicture p(&doc, &ctl, e, true);
    EXPECT_EQ(p.getShownPictureSize(), QSize(4096, 4096));
    EXPECT_FALSE(p.holdsScaledPicture()) << "read";

    auto c = p.clone();
    auto* copy = dynamic_cast<FTPicture*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getShownPictureSize(), QSize(4096, 4096));
    EXPECT_FALSE(copy->holdsScaledPicture()) << "copied";
    // Copying must not make the source build its scaled picture either.
    EXPECT_FALSE(p.holdsScaledPicture());

    pugi::xml_document y;
    EXPECT_STREQ(writeElement(*copy, y).attribute("sw").value(), "4096");
    EXPECT_FALSE(copy->holdsScaledPicture()) << "written";

    p.setParagraph(&para);
    QImage img = canvas(100, 80);
    QPainter g(&img);
    // With its baseline at 4000 the picture starts at row 4000 - 4096 = -96, so its inside fills
    // the canvas from column 10 rightwards. Column 5 stays white.
    p.drawForeground(g, 0, 10, 4000, 0, 100, 0, 0, false, 1.0);
    g.end();
    EXPECT_FALSE(p.holdsScaledPicture()) << "drawn";
    EXPECT_EQ(img.pixelColor(50, 40), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(5, 40), QColor(Qt::white));
}

// A picture of distinct pixels: a pixel stretched from the wrong place shows.
QImage pattern(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    // QColor accepts channels from 0 to 255, hence the remainders. In the blue channel the
    // products are formed before the exclusive or.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(
                x, y, QColor((x * 37 + y * 11) % 256, (x * x + y * 53) % 256, (x * 7 ^ y * 29) % 256));
    return img;
}

// Drawing a scaled picture stretches only the part the painter shows, to the very pixels that the whole
// scaled picture has there.
TEST_F(FTPicturePaintTest, AScaledPictureDrawsThePixelsOfTheWholeScaledPicture) {
    struct Case {
        const char* name;
        QSize original, shown;
        bool fromXml; // stretched from the original picture, else from the display picture
        QPoint shift; // of the painter, on a 300 x 200 canvas
        QRect clip;   // in the shifted coordinates; none when empty
        bool selected;
        double displayScale;
    } cases[] = {
        {"enlarged, all shown", {7, 5}, {240, 170}, false, {}, {}, false, 1},
        {"enlarged past the right and bottom", {7, 5}, {400, 300}, false, {}, {}, false, 1},
        {"shrunk, top rows scrolled away", {300, 200}, {130, 90}, true, {0, -40}, {}, false, 1},
        {"a band in the middle, selected", {9, 6}, {280, 190}, true, {}, {63, 47, 101, 41}, true, 1},
        {"wide, middle columns", {13, 3}, {2600, 60}, false, {-1203, 0}, {}, false, 1},
        {"wide and shrunk, middle columns, selected", {1500, 40}, {1100, 30}, true, {-517, 0}, {}, true, 1},
        {"a quarter, cut on the right", {1203, 30}, {301, 45}, true, {}, {0, 0, 167, 100}, false, 1},
        {"scale 2, cut on every side", {11, 7}, {200, 150}, false, {-30, -25}, {41, 33, 203, 111}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before either picture is built, so that both take their sizes at the same display
        // scale.
        ctl.displayScale = c.displayScale;
        const auto make = [&] {
            auto p = picture(pattern(c.original.width(), c.original.height()));
            p->setPictureSize(c.shown.width(), c.shown.height());
            // Writing and reading back gives an item with the same size, stretched from its
            // original picture. The paragraph and position are set afterwards because this step
            // replaces the item.
            if (c.fromXml) {
                pugi::xml_document x;
                const pugi::xml_node e = writeElement(*p, x);
                p = std::make_shared<WiredPicture>(&doc, &ctl, e, true);
            }
            p->setParagraph(&para);
            p->setPosition(1);
            return p;
        };
        const auto draw = [&](FTPicture& p) {
            QImage img = canvas(300, 200);
            QPainter g(&img);
            // Moving the painter comes first, since a clip rectangle is read in the coordinates
            // valid when it is set.
            g.translate(c.shift);
            if (!c.clip.isEmpty())
                g.setClipRect(c.clip);
            // Adding the shown height to the baseline keeps the top at row 10 at any size or
            // scale. With a shift of -1203 and x = 5, the canvas of 300 columns shows columns 1198
            // to 1497 of the wide picture.
            p.drawForeground(g, 0, 5, 10 + p.getShownPictureSize().height(), 0, 3000, 0, 0, false, 1.0);
            return img;
        };
        // The document is shared by the cases, so a selection from an earlier one has to be
        // cleared explicitly.
        if (c.selected)
            doc.select(0, 0, 0, 1);
        else
            doc.clearSelection();
        auto whole = make();
        // Both pictures are built in the same way; asking this one for its scaled picture is the
        // difference between them. The other is never asked, or both drawings would take the same
        // path.
        ASSERT_FALSE(whole->getScaledPicture().isNull());
        auto lazy = make();
        ASSERT_FALSE(lazy->holdsScaledPicture());
        ASSERT_EQ(lazy->getShownPictureSize(), whole->getShownPictureSize());
        const QImage expected = draw(*whole);
        EXPECT_TRUE(draw(*lazy) == expected);
        // A second drawing must give the same pixels even if the first one left something behind
        // for reuse.
        EXPECT_TRUE(draw(*lazy) == expected) << "drawn again";
        EXPECT_FALSE(lazy->holdsScaledPicture());
    }
}

TEST_F(FTPicturePaintTest, UnderlinedPictureUnderlinesItsWidth) {
    auto p = picture(solid(30, 10, QColor(0, 0, 255)));
    p->setParagraph(&para);
    p->underline = true;
    QImage img = canvas(300, 120);
    QPainter g(&img);
    g.setPen(QColor(0, 0, 0));
    p->drawForeground(g, 0, 20, 100, 0, 300, 0, 0, false, 1.0);
    g.end();
    // The underline lies one row below the baseline of 100 and runs from x = 20 over the picture's
    // width of 30, so column 35 is on it and 51 is past its end.
    EXPECT_EQ(img.pixelColor(35, 101), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(51, 101), QColor(Qt::white));
}

} // namespace
