/*
 * Checks how a root object takes its document from the control that owns it, how its host tag is
 * copied, moved and counted, and how tag text passes through XML. The last tests cover the
 * headless control itself. Tests steer the control by setting its document or its tag callbacks
 * before they call the object. On the way out getXMLTagData asks onXmlEncodeTag for the text and
 * stores it in the attribute "tg"; on the way back callXmlDecodeTag hands the decoded text and the
 * receiving object to onXmlDecodeTag.
 */
#include "engine/foundation/FTBase.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/foundation/FTValueStructures.h"

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <optional>

namespace {

// Stands in for a document: only its address matters to the root object.
FTDocument* fakeDocument(int n) {
    // Different n give different addresses, 0x1000 for 1 and 0x3000 for 3, so a comparison shows
    // which document an object took. Nothing lives there: the pointer may be compared but never
    // dereferenced.
    return reinterpret_cast<FTDocument*>(static_cast<quintptr>(0x1000 * n));
}

class FTBaseTest : public ::testing::Test {
protected:
    HeadlessControl control;
    HeadlessControl other;
};

TEST_F(FTBaseTest, TakesTheControlsDocumentAtConstruction) {
    FTBase beforeDocument(&control);
    EXPECT_EQ(beforeDocument.parentControl, &control);
    EXPECT_EQ(beforeDocument.doc, nullptr);

    control.document = fakeDocument(1);
    FTBase object(&control);
    EXPECT_EQ(object.doc, fakeDocument(1));

    // The control still holds document 1 here, so the result shows that a document passed in wins
    // over the control's own.
    FTBase explicitDocument(&control, fakeDocument(2));
    EXPECT_EQ(explicitDocument.doc, fakeDocument(2));

    EXPECT_THROW(FTBase(nullptr), FTNilObjectError);
}

TEST_F(FTBaseTest, SetParentMovesToTheOtherControlAndItsDocument) {
    FTBase object(&control);
    other.document = fakeDocument(3);
    object.setParent(&other);
    EXPECT_EQ(object.parentControl, &other);
    EXPECT_EQ(object.doc, fakeDocument(3));
    // The throw does not restore the old parent: whoever catches it holds an object without a
    // control.
    EXPECT_THROW(object.setParent(nullptr), FTNilObjectError);
    EXPECT_EQ(object.parentControl, nullptr);
}

TEST_F(FTBaseTest, CopyMovesOnlyTheTag) {
    control.document = fakeDocument(1);
    other.document = fakeDocument(2);
    FTBase source(&control);
    FTBase target(&other);
    source.tag = QStringLiteral("host data");
    // The call copies from the object it is made on into its argument. The target keeps its own
    // control and document 2.
    source.copy(target);
    EXPECT_EQ(target.tag, QVariant(QStringLiteral("host data")));
    EXPECT_EQ(target.parentControl, &other);
    EXPECT_EQ(target.doc, fakeDocument(2));

    FTBase empty(&control);
    empty.copy(target); // an empty tag overwrites too
    EXPECT_FALSE(target.tag.isValid());
}

TEST_F(FTBaseTest, TagsLiveAndDieWithTheirOwnObjects) {
    // The count covers tags beyond this test's objects, so later checks compare with this starting
    // value and not with zero.
    const int heldBefore = FTHostTag::heldCount();
    // One place in memory for two objects in turn: the second must not find the first one's tag.
    std::optional<FTBase> slot;
    slot.emplace(&control);
    const FTBase* firstAddress = &*slot;
    slot->tag = QStringLiteral("first");
    slot.reset();
    slot.emplace(&control);
    // A fatal check, because the tag checks below prove nothing unless the second object really
    // stands at the first one's address.
    ASSERT_EQ(&*slot, firstAddress);
    EXPECT_FALSE(slot->tag.isValid());
    EXPECT_EQ(slot->tag, QVariant());

    {
        FTBase source(&control);
        source.tag = 7;
        FTBase copied(source);
        FTBase assigned(&other);
        assigned = source;
        EXPECT_EQ(copied.tag, QVariant(7));
        EXPECT_EQ(assigned.tag, QVariant(7));
        source.tag = 8;
        EXPECT_EQ(copied.tag, QVariant(7)) << "a copy holds a tag of its own";
        copied.tag = QVariant();
        EXPECT_FALSE(copied.tag.isValid());
        EXPECT_EQ(source.tag, QVariant(8));
        EXPECT_EQ(assigned.tag, QVariant(7));

        FTHostTag moved(std::move(source.tag));
        EXPECT_EQ(moved, QVariant(8));
        EXPECT_FALSE(source.tag.isValid()) << "a moved tag leaves its slot";
        // The copied tag was emptied and the source's was moved out, which leaves the 7 in
        // assigned and the 8 in moved: two more than at the start. The object in slot has no tag
        // and adds nothing.
        EXPECT_EQ(FTHostTag::heldCount(), heldBefore + 2);
    }
    EXPECT_EQ(FTHostTag::heldCount(), heldBefore) << "the objects took their tags with them";
}

TEST_F(FTBaseTest, TagTextTravelsThroughXmlUnchanged) {
    FTBase written(&control);
    const QString text = QStringLiteral("tag with ünïcode, <markup> & \"quotes\"\nand a line");
    control.onXmlEncodeTag = [&](const FTBase& object) { return &object == &written ? text : QString(); };

    pugi::xml_document xml;
    pugi::xml_node element = xml.append_child("FTStyleRun");
    written.getXMLTagData(element);
    // pugixml returns an empty string for a missing attribute, so the check for emptiness also
    // catches a tag that was never written.
    const QString stored = QString::fromUtf8(element.attribute("tg").as_string());
    EXPECT_FALSE(stored.isEmpty());
    // An XML parser turns a raw line break inside an attribute value into a space, so the stored
    // form must not contain one.
    EXPECT_FALSE(stored.contains(QLatin1Char('\n')));

    FTBase read(&control);
    QString decoded;
    const FTBase* decodedFor = nullptr;
    control.onXmlDecodeTag = [&](const QString& value, FTBase& object) {
        decoded = value;
        decodedFor = &object;
    };
    control.callXmlDecodeTag(stored, read);
    EXPECT_EQ(decoded, text);
    EXPECT_EQ(decodedFor, &read);
}

TEST_F(FTBaseTest, NoTagTextMeansNoAttributeAndNoDecodeEvent) {
    FTBase object(&control);
    pugi::xml_document xml;
    pugi::xml_node element = xml.append_child("FTTab");
    object.getXMLTagData(element); // the owner does not handle the event
    control.onXmlEncodeTag = [](const FTBase&) { return QString(); };
    object.getXMLTagData(element); // the owner answers nothing
    // One check covers both calls above, since either of them would have left the attribute on the
    // same element.
    EXPECT_FALSE(element.attribute("tg"));

    int decodes = 0;
    control.onXmlDecodeTag = [&](const QString&, FTBase&) { ++decodes; };
    control.callXmlDecodeTag(QString(), object);
    EXPECT_EQ(decodes, 0);

    // With tag text but nowhere to write it.
    control.onXmlEncodeTag = [](const FTBase&) { return QStringLiteral("x"); };
    // A default-constructed xml_node is a null handle.
    EXPECT_THROW(object.getXMLTagData(pugi::xml_node()), FTNilObjectError);
    FTBase detached(&control);
    // Cleared directly, because both the constructor and setParent throw on a null control.
    detached.parentControl = nullptr;
    EXPECT_THROW(detached.getXMLTagData(element), FTNilObjectError);
}

TEST(HeadlessControlTest, BuiltInServices) {
    HeadlessControl control;
    EXPECT_EQ(control.checkFontName(QStringLiteral("  Helvetica ")), QStringLiteral("Helvetica"));
    for (const char* name : {"", "   ", "System", "SmallSystem"})
        EXPECT_EQ(control.checkFontName(QString::fromLatin1(name)), QStringLiteral("Arial")) << name;

    control.setHandleCursor(7);
    EXPECT_EQ(control.cursor, Qt::SizeVerCursor);
    control.setHandleCursor(8);
    EXPECT_EQ(control.cursor, Qt::SizeFDiagCursor);
    control.setHandleCursor(5);
    EXPECT_EQ(control.cursor, Qt::SizeHorCursor);
    control.setHandleCursor(3);
    EXPECT_EQ(control.cursor, Qt::SizeHorCursor);

    // The call returns the previous setting, hence false here and true when updates are allowed
    // again.
    EXPECT_FALSE(control.setInhibitUpdates(true));
    control.update(true, true); // inhibited
    EXPECT_TRUE(control.setInhibitUpdates(false));
    control.update(true, false);
    // The inhibited update is dropped, not queued: only the later (true, false) is recorded. The
    // check is fatal because the next line reads element 0.
    ASSERT_EQ(control.immediateUpdates.size(), 1u);
    EXPECT_EQ(control.immediateUpdates[0], std::make_pair(true, false));

    control.mode = PageViewMode;
    EXPECT_TRUE(control.isPageViewMode());
    // In page view the new scale is taken, while the display scale stays at 1.0. The 0.5 set here
    // must survive the later request for 2.0 in edit view.
    control.setScale(0.5, false);
    EXPECT_DOUBLE_EQ(control.getScale(), 0.5);
    EXPECT_DOUBLE_EQ(control.getDisplayScale(), 1.0);
    control.mode = EditViewMode;
    control.setScale(2.0, false); // the edit view keeps its scale
    EXPECT_DOUBLE_EQ(control.getScale(), 0.5);
    EXPECT_TRUE(control.callSpellCheckParagraphEvent(QStringLiteral("teh")).empty());
}

TEST(HeadlessControlTest, MeasuresWithItsOwnMeasurerOrTheProgramOne) {
    FixedWidthMeasurer own;
    HeadlessControl control;
    // The control is given only an address, so own is declared first and outlives it.
    control.measurer = &own;
    EXPECT_EQ(&control.getTextMeasurer(), &own);

    HeadlessControl plain;
    // The program's measurer is shared by the whole process and another test may already have
    // installed one, so it is installed only when there is none.
    if (!FTTextMeasurer::hasProgram())
        FixedWidthMeasurer::installForProgram();
    EXPECT_EQ(&plain.getTextMeasurer(), &FTTextMeasurer::program());
}

} // namespace
