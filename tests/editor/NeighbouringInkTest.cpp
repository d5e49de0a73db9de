// Every character the text holds is drawn whole, whatever its font reaches past its line's band: no line's
// background covers ink that a neighbouring line's glyphs put in its rows (DejaVu Sans Mono's underscore
// reaches a row below its line at several sizes; descenders, marks below, emoji and Korean may too). A line is
// compared with a copy of it that has nothing below it, rather than with a freshly opened copy of the text,
// which would hide the same ink: at every font and size the Preferences offer, with and without colouring, a
// line of text below selected or not, and after the redraws that paint only some rows.

#include "WindowTestSupport.h"

#include "control/FTControlTimers.h"
#include "control/FTScrollbar.h"
#include "engine/layout/FTLine.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QTest>

#include <functional>
#include <optional>

using namespace window_test;

namespace neighbouring_ink {

// Underscores, descenders, marks below, an emoji and Korean, under which the line below holds only letters of
// the x-height: the rows of its band above them show whatever reaches down into them.
const QString kUpper =
    QStringLiteral("___ snake_case_name gjpqy \u0105\u00E7\u1EA1 \U0001F600 \uD55C\uAD6D\uC5B4 __x__");
const QString kBelow = QString(44, u'x');
const QRgb kCaret = qRgb(0, 255, 0);

// Where the window draws the pair (the line and the line of text below it) and the copy of the line that
// closes the text, in the display picture's rows and columns.
struct Placed {
    int pairTop = 0;
    int belowTop = 0;
    // The first row the letters of the line below ink (in a font whose letters stand out of their band, a
    // row of the line's own band).
    int belowInk = 0;
    int loneTop = 0;
    // The columns the line spans, and those the line below spans.
    int left = 0;
    int right = 0;
    int belowRight = 0;
};

class NeighbouringInk : public WindowTest {
protected:
    NeighbouringInk() {
        window = openFile(QStringLiteral("ink.md"), QByteArray());
        window->resize(900, 420);
        window->show();
        window->activateWindow();
        window->ftcArea->setFocus();
        window->ftcArea->setTimersDrivenByHand(true);
        // A colour no glyph or fill of the text has: the caret covers ink where it stands.
        window->ftcArea->setCaretColor(kCaret);
        served();
    }

    // The text: `filler` empty paragraphs, the pair, two empty paragraphs and the copy, last.
    void setText(int filler = 0) {
        window->setDocumentText(QString(filler, u'\n') + kUpper + u'\n' + kBelow + QStringLiteral("\n\n\n") +
                                kUpper);
        firstOfPair = filler;
    }
    void use(const QString& family, int size, bool colouring) {
        EditorPreferences preferences;
        preferences.showInvisibles = false;
        preferences.textFont = family;
        preferences.textSize = size;
        preferences.useColorSyntaxing = colouring;
        window->applyEditorPreferences(preferences);
    }
    // What the event loop serves next: the redraw a key, a blink or a command asked for.
    void served() {
        QCoreApplication::processEvents();
        window->ftcArea->getUpdateTimer()->tick();
        QCoreApplication::processEvents();
    }
    // The display picture as a drawing of everything leaves it, the caret hidden.
    QImage drawnWhole() {
        doc(window).blinkCaret(false);
        window->ftcArea->update(true, true);
        served();
        return shown();
    }
    // The display picture as the redraws so far left it.
    QImage shown() { return window->ftcArea->getDisplayPicture().convertToFormat(QImage::Format_RGB32); }

    FTLine& line(int paragraph) { return *doc(window).getParagraph(paragraph)->getLine(0); }
    // In page view a line records where it stands on its page, which the display places at this point.
    QPoint pageOrigin() {
        const FormattedText& control = *window->ftcArea;
        return {control.getXDisplayPosition() + control.getDisplayAlignmentOffset(),
                control.getYDisplayPosition() + doc(window).getPageTop(0, control.getScale())};
    }
    int top(int paragraph) {
        const int recorded = line(paragraph).getTop();
        // Outside page view the line records its top on the continuous page.
        if (!window->ftcArea->isPageViewMode())
            return recorded - std::abs(window->ftcArea->getYDisplayPosition());
        return recorded + pageOrigin().y();
    }
    int leftOf(int paragraph) {
        return line(paragraph).getXPos() + (window->ftcArea->isPageViewMode() ? pageOrigin().x() : 0);
    }
    int rightOf(int paragraph) {
        return leftOf(paragraph) +
               static_cast<int>(line(paragraph).getWidth(window->ftcArea->getDisplayScale()));
    }

    // The pair and the copy where the window drew them last; the line below's ink found in `unselected`, a
    // drawing without a selection, as `inkOffset` rows below the line's top.
    Placed placed(const QImage& unselected) {
        Placed at;
        at.pairTop = top(firstOfPair);
        at.belowTop = top(firstOfPair + 1);
        at.loneTop = top(firstOfPair + 4);
        at.left = leftOf(firstOfPair);
        at.right = rightOf(firstOfPair);
        at.belowRight = rightOf(firstOfPair + 1);
        // The first row where the letters of the line below ink what the copy does not.
        for (int y = at.pairTop; y < unselected.height() && !inkOffset; ++y) {
            int inked = 0;
            for (int x = at.left; x < at.belowRight; ++x) {
                if ((unselected.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF && unselected.pixel(x, y) != kCaret &&
                    (unselected.pixel(x, y - at.pairTop + at.loneTop) & 0xFFFFFF) == 0xFFFFFF)
                    ++inked;
            }
            if (inked > kBelow.size() / 2)
                inkOffset = y - at.pairTop;
        }
        at.belowInk = at.pairTop + inkOffset.value_or(0);
        return at;
    }

    // The first pixel of the line's columns, from the top of its band down through the line below's band,
    // where the pair shows less of the line's ink than the copy with nothing below it. Above the line below's
    // ink (and its selection) the pair must show just what the copy does; further down, where the line below
    // may add ink or a fill of its own, the pair must show ink wherever the copy's glyphs are dark.
    static std::optional<QPoint> hiddenInk(const QImage& image, const Placed& at, bool belowSelected = false) {
        const int end = std::min(at.belowTop + (at.belowTop - at.pairTop), image.height() - at.loneTop + at.pairTop);
        for (int y = at.pairTop; y < end; ++y) {
            const int copyRow = y - at.pairTop + at.loneTop;
            const bool exact = y < at.belowInk && (!belowSelected || y < at.belowTop);
            for (int x = std::max(at.left - 2, 0); x < std::min(at.right + 2, image.width()); ++x) {
                const QRgb pair = image.pixel(x, y);
                const QRgb copy = image.pixel(x, copyRow);
                if (pair == kCaret)
                    continue;
                // A background or a selection's fill is light where the glyphs are dark.
                if (exact ? pair != copy : qGray(copy) < 128 && qGray(pair) >= 176)
                    return QPoint(x, y);
            }
        }
        return std::nullopt;
    }

    static std::string where(const QPoint& point, const Placed& at) {
        return "column " + std::to_string(point.x()) + ", row " + std::to_string(point.y() - at.pairTop) +
               " of the line (its band is " + std::to_string(at.belowTop - at.pairTop) + " rows)";
    }

    docWindow* window = nullptr;
    int firstOfPair = 0;
    std::optional<int> inkOffset;
};

// The sizes the Preferences offer.
constexpr int kFirstSize = 9;
constexpr int kLastSize = 30;

class AtEverySize : public NeighbouringInk, public ::testing::WithParamInterface<int> {};

} // namespace neighbouring_ink

using namespace neighbouring_ink;

TEST_P(AtEverySize, EveryFontDrawsTheInkOfALineWholeAboveALineOfText) {
    const int size = GetParam();
    const QString firstStart = docWindow::fontFamilyInUse(QStringLiteral("Monaco"));
    QStringList hidden;
    // Every family in the window's view, and the first start's in page view too.
    QList<std::pair<QString, bool>> views;
    for (const QString& family : QFontDatabase::families())
        views.append({family, false});
    views.append({firstStart, true});
    for (const auto& [family, pageView] : views) {
        for (const bool colouring : {true, false}) {
            use(family, size, colouring);
            if (pageView)
                window->ftcArea->setPageViewMode();
            setText();
            inkOffset.reset();
            const QImage image = drawnWhole();
            const Placed at = placed(image);
            const QString what = QStringLiteral("%1 %2%3%4")
                                     .arg(family)
                                     .arg(size)
                                     .arg(colouring ? QString() : QStringLiteral(" without colouring"))
                                     .arg(pageView ? QStringLiteral(" in page view") : QString());
            // In the first start's font the rows compared pixel for pixel reach into the line below, down to
            // where its letters begin (a font whose letters stand out of their band is held to the ink alone).
            if (at.belowTop <= at.pairTop ||
                (family == firstStart && at.belowInk <= at.belowTop)) {
                hidden << what + QStringLiteral(": the line below shows no rows free of its letters");
                continue;
            }
            if (const auto point = hiddenInk(image, at))
                hidden << what + QStringLiteral(": ") + QString::fromStdString(where(*point, at));

            // The line below selected: the line's ink stands over the selection's fill.
            doc(window).setSelectionRange(firstOfPair + 1, 0, firstOfPair + 1, int(kBelow.size()));
            if (const auto point = hiddenInk(drawnWhole(), at, true))
                hidden << what + QStringLiteral(" over a selection: ") + QString::fromStdString(where(*point, at));
        }
    }
    EXPECT_TRUE(hidden.isEmpty()) << "Ink drawn over by the line below in\n"
                                  << hidden.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(PreferencesSizes, AtEverySize, ::testing::Range(kFirstSize, kLastSize + 1));

// The redraws that paint only the rows that changed leave every line's ink as whole as a drawing of
// everything does, in the first start's font at the sizes where its underscore reaches below its line.
TEST_F(NeighbouringInk, RedrawsOfTheLineBelowLeaveTheInkAboveItWhole) {
    const QString family = docWindow::fontFamilyInUse(QStringLiteral("Monaco"));
    const struct {
        const char* what;
        std::function<void()> action;
        bool belowSelected;
    } redraws[] = {
        {"the caret blinks on the line below",
         [&] {
             doc(window).setInsertionPoint(firstOfPair + 1, 2, true);
             served();
             // Shown, then hidden: the rows it stood in are painted again.
             FTInsertionPointTimer& blink = *window->ftcArea->getInsertionPointTimer();
             for (int ticks = 0; ticks < 2 || blink.nextState(); ++ticks) {
                 blink.tick();
                 served();
             }
         },
         false},
        {"a letter is typed on the line below",
         [&] {
             doc(window).setInsertionPoint(firstOfPair + 1, 3, true);
             served();
             QTest::keyClick(window->ftcArea, Qt::Key_X);
             served();
         },
         false},
        {"a selection reaches the line below",
         [&] {
             doc(window).setInsertionPoint(firstOfPair + 1, int(kBelow.size()), true);
             served();
             QTest::keyClick(window->ftcArea, Qt::Key_Home, Qt::ShiftModifier);
             served();
         },
         true},
        {"the text scrolls by a line",
         [&] {
             window->ftcArea->getVScrollbar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
             served();
         },
         false},
        {"the window is resized",
         [&] {
             window->resize(window->width() + 37, window->height() + 11);
             served();
         },
         false},
    };
    for (const int size : {10, 11, 12, 14, 24}) {
        for (const auto& redraw : redraws) {
            SCOPED_TRACE(testing::Message() << family.toStdString() << " " << size << ": " << redraw.what);
            window->resize(900, 420);
            use(family, size, true);
            // Enough text above the pair for the window to scroll, its end in view.
            setText(40);
            doc(window).setInsertionPoint(firstOfPair + 4, 0, true);
            window->ftcArea->scrollToCaret();
            inkOffset.reset();
            const Placed before = placed(drawnWhole());
            ASSERT_GT(before.belowInk, before.belowTop);
            ASSERT_FALSE(hiddenInk(shown(), before)) << "drawn whole";
            redraw.action();
            const QImage image = shown();
            const Placed at = placed(image);
            ASSERT_GE(at.pairTop, 0);
            ASSERT_LE(at.loneTop + (at.belowInk - at.pairTop), image.height());
            if (const auto point = hiddenInk(image, at, redraw.belowSelected))
                ADD_FAILURE() << "ink drawn over at " << where(*point, at);
        }
    }
}
