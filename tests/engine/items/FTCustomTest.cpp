/*
 * Exercises host-drawn custom objects by logging the hooks they receive and sampling the pixels
 * they paint. The Gauge subclass writes its hook calls into a string list, while its clock, its
 * colour and its answers to focus and idle calls are plain fields that a test sets. Tests build it
 * with FTCustom::create or createFromXML, drive it through the call... entry points and then read
 * the log, the original picture or the XML. A field set after creation influences later calls, but
 * it reaches the stored picture through a repaint such as updateContents.
 */
#include "ItemTestSupport.h"

#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTCustom.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/paragraph/FTItemKinds.h"

#include <QPainter>

#include <vector>

namespace {

// A control that records the owner's ObjectDoubleClick event.
class RecordingControl : public HeadlessControl {
public:
    // Keeps raw pointers, so entries may be compared only while the test still holds the items.
    void CallObjectDoubleClick(FTObject* item) override { doubleClicks.push_back(item); }
    std::vector<FTObject*> doubleClicks;
};

// A host object that records its hooks and paints itself in one colour.
class Gauge : public FTCustom {
public:
    Gauge(FTControlServices* control, int w, int h) : FTCustom(control, w, h, true) {}
    Gauge(FTControlServices* control, const pugi::xml_node& element, bool newId)
        : FTCustom(control, element, newId) {}

    // Builds the copy with the constructor instead of FTCustom::create, so this code asks for no
    // Open or Paint on it. The event log, focus and idle answers, ticks and document pointer are
    // not carried over and start at their defaults.
    std::shared_ptr<FTObject> clone() const override {
        auto copy = std::make_shared<Gauge>(parentControl, getOriginalPicture().width(),
                                            getOriginalPicture().height());
        // The copy is never painted here, so the pixels the clone test finds at (3, 3) have to
        // arrive through this call.
        copyPictureInto(*copy);
        copy->colour = colour;
        return copy;
    }
    FTItemDocumentServices* getItemDocument() const override { return doc; }

    // The answer is the idle period to start with: 50 starts a timer with that period, 0 leaves
    // the object without one.
    int GotFocus() override {
        events << QStringLiteral("GotFocus");
        return focusPeriod;
    }
    // A positive answer becomes the new idle period, while 0 or less keeps the current one.
    int Idle() override {
        events << QStringLiteral("Idle");
        return idleAnswer;
    }
    void LostFocus() override { events << QStringLiteral("LostFocus"); }
    void MouseDown(int x, int y) override { events << QStringLiteral("MouseDown %1 %2").arg(x).arg(y); }
    bool MouseDrag(int x, int y) override {
        events << QStringLiteral("MouseDrag %1 %2").arg(x).arg(y);
        return true;
    }
    void MouseEnter() override { events << QStringLiteral("MouseEnter"); }
    void MouseExit() override { events << QStringLiteral("MouseExit"); }
    void MouseMove(int x, int y) override { events << QStringLiteral("MouseMove %1 %2").arg(x).arg(y); }
    void Open() override { events << QStringLiteral("Open"); }
    // Logs the attribute's value so that a round trip can be checked; pugixml gives an empty
    // string when the attribute is missing.
    void OpenXML(const pugi::xml_node& element) override {
        events << QStringLiteral("OpenXML ") + QString::fromUtf8(element.attribute("gauge").value());
    }
    // The square covers pixels 2 to 5 in both directions, so tests sample (3, 3) for the colour
    // and (1, 1) for the untouched white. Until a colour is set nothing is drawn.
    void Paint(QPainter& g, bool printing, double scale) override {
        events << QStringLiteral("Paint");
        if (colour.isValid())
            g.fillRect(2, 2, 4, 4, colour);
    }
    // An empty node tells the caller that the object has no element of its own, and it is then
    // written as an FTPicture.
    pugi::xml_node SaveXML(pugi::xml_document& document) override {
        if (!ownElement)
            return {};
        // The node is created at the document's root; the test later finds the element under
        // Paragraph, so placing it there is the caller's part.
        pugi::xml_node e = document.append_child("Gauge");
        e.append_attribute("gauge") = "42";
        return e;
    }
    // Time moves only when a test changes the field, so click intervals do not depend on how fast
    // the test runs.
    qint64 currentTicks() const override { return ticks; }

    QStringList events;
    QColor colour;
    int focusPeriod = 0;
    int idleAnswer = 0;
    bool ownElement = false;
    qint64 ticks = 1000;
    FakeItemDocument* doc = nullptr;
};

class FTCustomTest : public ItemTest {
protected:
    FTCustomTest() { rec.measurer = &measurer; }
    RecordingControl rec;
};

TEST_F(FTCustomTest, CreationOpensAndPaintsTheOriginalPicture) {
    // The requested width of 2 is raised to 3 while the height of 10 stays. The colour is still
    // invalid during this first paint, which leaves the picture white.
    auto g = FTCustom::create<Gauge>(&rec, 2, 10);
    EXPECT_EQ(g->events, (QStringList{QStringLiteral("Open"), QStringLiteral("Paint")}));
    EXPECT_EQ(g->getOriginalPicture().size(), QSize(3, 10)) << "at least 3 x 3";
    EXPECT_EQ(g->getOriginalPicture().pixelColor(1, 1), QColor(Qt::white)) << "every paint starts from white";
}

TEST_F(FTCustomTest, CloneKeepsTheHostsKind) {
    auto g = FTCustom::create<Gauge>(&rec, 20, 10);
    g->colour = QColor(255, 0, 0);
    // Setting the field alone changes no pixels; the repaint has to come before clone(), which
    // copies the picture as it stands.
    g->updateContents();
    auto c = g->clone();
    auto* copy = dynamic_cast<Gauge*>(c.get());
    ASSERT_NE(copy, nullptr) << "a copy of a custom object is not a plain picture";
    EXPECT_NE(copy, g.get());
    EXPECT_EQ(copy->colour, QColor(255, 0, 0));
    EXPECT_EQ(copy->getId(), g->getId());
    EXPECT_EQ(copy->getOriginalPicture().pixelColor(3, 3), QColor(255, 0, 0));
}

TEST_F(FTCustomTest, EveryItemIsOfTheKindAParagraphTellsApart) {
    // A host's custom object is a picture wherever the paragraph asks, and a copy stays one; an item
    // of no kind the paragraph knows is none of them.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    auto gauge = FTCustom::create<Gauge>(&rec, 20, 10);
    struct Case {
        const char* name;
        std::shared_ptr<FTObject> item;
        // The expected answers of the four kind queries. At most one is true in a row, and the
        // plain item has none.
        bool run, tab, marker, picture;
    };
    const Case cases[] = {
        {"style run", std::make_shared<FTStyleRun>(&rec, QStringLiteral("text"), true), true, false, false,
         false},
        {"tab", std::make_shared<FTTab>(&rec, true), false, true, false, false},
        {"marker", std::make_shared<FTMarker>(&rec, 3), false, false, true, false},
        {"picture", std::make_shared<FTPicture>(&rec, image, true, true), false, false, false, true},
        {"custom object", gauge, false, false, false, true},
        {"copy of a custom object", gauge->clone(), false, false, false, true},
        {"plain item", std::make_shared<FTObject>(&rec, true), false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FTItemKinds::isRun(*c.item), c.run) << c.name;
        EXPECT_EQ(FTItemKinds::asRun(c.item) != nullptr, c.run) << c.name;
        EXPECT_EQ(FTItemKinds::isTab(*c.item), c.tab) << c.name;
        EXPECT_EQ(FTItemKinds::isMarker(*c.item), c.marker) << c.name;
        EXPECT_EQ(FTItemKinds::isPicture(*c.item), c.picture) << c.name;
    }
    // The cast picks the raw pointer overload; a null item gives a null run instead of being
    // dereferenced.
    EXPECT_EQ(FTItemKinds::asRun(static_cast<FTObject*>(nullptr)), nullptr);
}

TEST_F(FTCustomTest, UpdateContentsRepaintsAndRecomposes) {
    auto g = FTCustom::create<Gauge>(&rec, 20, 10);
    g->colour = QColor(0, 255, 0);
    g->updateContents();
    EXPECT_EQ(g->getOriginalPicture().pixelColor(3, 3), QColor(0, 255, 0));
    ASSERT_FALSE(rec.immediateUpdates.empty());
    EXPECT_EQ(rec.immediateUpdates.back(), std::make_pair(true, true));
}

TEST_F(FTCustomTest, DoubleClicksCountFromTheLastSingleClick) {
    auto g = FTCustom::create<Gauge>(&rec, 20, 10);
    const int interval = FTUtilities::getDoubleClickTime();
    // The second press comes interval - 1 ticks after the first, which has to be a step forward
    // for the test to mean anything.
    ASSERT_GT(interval, 1);
    g->ticks = 100000;
    g->callMouseDown(0, 0);
    EXPECT_TRUE(rec.doubleClicks.empty());
    g->ticks += interval - 1;
    g->callMouseDown(0, 0);
    ASSERT_EQ(rec.doubleClicks.size(), 1u);
    EXPECT_EQ(rec.doubleClicks[0], g.get());
    g->ticks += 0; // still within the interval counted from the first click
    // A third press at the same tick reports a second double click, so a double click neither
    // restarts the count nor uses up the first click.
    g->callMouseDown(0, 0);
    EXPECT_EQ(rec.doubleClicks.size(), 2u);
    // This press is 4 * interval - 1 ticks after the first one, well outside the interval, and
    // counts as a new single click.
    g->ticks += interval * 3;
    g->callMouseDown(0, 0);
    EXPECT_EQ(rec.doubleClicks.size(), 2u);
}

TEST_F(FTCustomTest, MouseCallsUseLocalCoordinates) {
    auto g = FTCustom::create<Gauge>(&rec, 40, 20);
    FakeParagraph para(0, 1);
    g->doc = &doc;
    g->setParagraph(&para);
    g->colour = QColor(200, 0, 200);
    QImage img = canvas();
    QPainter p(&img);
    // The drawing has to come before the mouse calls, because it gives the object the corner they
    // are measured from. With the baseline at 50 and a height of 20 the top is 30, so a press at
    // (35, 31) arrives as (5, 1).
    g->drawForeground(p, 0, 30, 50, 0, 200, 0, 0, false, 1.0); // top-left corner at (30, 30)
    p.end();
    // The colour was set without updateContents, so this pixel can only come from a paint made
    // during the drawing. The square starts at 30 + 2 = 32, which leaves (31, 31) white.
    EXPECT_EQ(img.pixelColor(33, 33), QColor(200, 0, 200)) << "the object paints itself on every paint";
    EXPECT_EQ(img.pixelColor(31, 31), QColor(Qt::white));
    g->events.clear();
    g->callMouseDown(35, 31);
    EXPECT_EQ(g->events.last(), QStringLiteral("MouseDown 5 1"));
    g->events.clear();
    // The point becomes (40, 20), equal to the size of the object, and still counts as inside: the
    // far edge is inclusive. Enter and move are reported ahead of the drag.
    EXPECT_TRUE(g->callMouseDrag(70, 50));
    EXPECT_EQ(g->events, (QStringList{QStringLiteral("MouseEnter"), QStringLiteral("MouseMove 40 20"),
                                      QStringLiteral("MouseDrag 40 20")}));
    g->events.clear();
    // One pixel further gives a local x of 41, which is outside, so the exit is reported before
    // the move.
    g->callMouseMovement(71, 50);
    EXPECT_EQ(g->events, (QStringList{QStringLiteral("MouseExit"), QStringLiteral("MouseMove 41 20")}));
    EXPECT_FALSE(g->isMouseInsideControl());
}

TEST_F(FTCustomTest, FocusDrivesTheIdleTimer) {
    auto g = FTCustom::create<Gauge>(&rec, 20, 10);
    g->focusPeriod = 0;
    g->setResizeMode(true);
    EXPECT_FALSE(g->hasIdleTimer());
    g->setResizeMode(true);
    EXPECT_EQ(g->events.count(QStringLiteral("GotFocus")), 1) << "setting the same mode again does nothing";

    g->focusPeriod = 50;
    // Called directly, this asks GotFocus again although the resize mode is already on, and picks
    // up the new period of 50.
    g->callGotFocus();
    ASSERT_TRUE(g->hasIdleTimer());
    EXPECT_EQ(g->idlePeriod(), 50);
    g->idleAnswer = -1;
    g->callIdle();
    EXPECT_EQ(g->idlePeriod(), 50) << "a result of 0 or less keeps the period";
    g->idleAnswer = 20;
    g->callIdle();
    EXPECT_EQ(g->idlePeriod(), 20);

    g->callMouseMovement(0, 0);
    g->setResizeMode(false);
    EXPECT_FALSE(g->hasIdleTimer());
    EXPECT_FALSE(g->isMouseInsideControl());
    EXPECT_EQ(g->events.last(), QStringLiteral("LostFocus"));
    EXPECT_FALSE(g->events.contains(QStringLiteral("MouseExit"))) << "leaving the focus exits silently";
}

TEST_F(FTCustomTest, XmlWithoutItsOwnElementReadsBackAsAPicture) {
    auto g = FTCustom::create<Gauge>(&rec, 8, 6);
    g->colour = QColor(0, 0, 255);
    // The picture written to XML is the stored one, so the blue has to be painted into it first.
    g->updateContents();
    pugi::xml_document x;
    pugi::xml_node e = writeElement(*g, x);
    EXPECT_STREQ(e.name(), "FTPicture");
    FTPicture back(&rec, e, true);
    EXPECT_EQ(back.getOriginalPicture().pixelColor(3, 3), QColor(0, 0, 255)) << "the contents last painted";
}

TEST_F(FTCustomTest, OwnElementCarriesSizeButNoPixels) {
    auto g = FTCustom::create<Gauge>(&rec, 8, 6);
    g->ownElement = true;
    pugi::xml_document x;
    pugi::xml_node e = writeElement(*g, x);
    EXPECT_STREQ(e.name(), "Gauge");
    EXPECT_STREQ(e.parent().name(), "Paragraph");
    EXPECT_FALSE(e.attribute("d"));
    EXPECT_STREQ(e.attribute("w").value(), "8");
    EXPECT_STREQ(e.attribute("sh").value(), "6");

    // Size comes from the element, here 8 by 6. OpenXML has to be the first hook, so the host
    // reads its own data before it is asked to paint.
    auto back = FTCustom::createFromXML<Gauge>(&rec, e, true);
    EXPECT_EQ(back->events.first(), QStringLiteral("OpenXML 42"));
    EXPECT_EQ(back->getOriginalPicture().size(), QSize(8, 6));
}

TEST_F(FTCustomTest, ResetSizeRepaintsTheOriginal) {
    auto g = FTCustom::create<Gauge>(&rec, 30, 30);
    g->setPictureSize(60, 60);
    // Drops what creation and resizing logged, so that the single Paint below belongs to
    // resetSize.
    g->events.clear();
    g->resetSize();
    EXPECT_TRUE(g->getScaledPicture().isNull());
    EXPECT_EQ(g->events, QStringList{QStringLiteral("Paint")});
}

} // namespace
