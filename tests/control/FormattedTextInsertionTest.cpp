/*
 * Inserts text, RTF, XML, tabs, page breaks, pictures and custom objects through the control, then
 * reads back the paragraphs, the caret, the logged events and the undo stack. The calls differ in
 * two ways that the tests keep apart: whether an undo step is recorded and whether a read-only
 * control refuses. Plain insertText records nothing and works read-only, the WithUndo forms record
 * a step and refuse, and a page break records a step yet works read-only. The exact counts rely on
 * load leaving an empty event log and an empty undo stack.
 */
#include "ClipboardTestSupport.h"

#include "engine/document/FTXmlReadError.h"
#include "engine/items/FTCustom.h"
#include "engine/items/FTTab.h"

namespace {

// A small custom item for the insertion test, a picture of the given size that can copy itself.
class Stamp : public FTCustom {
public:
    Stamp(FTControlServices* control, int w, int h) : FTCustom(control, w, h, true) {}
    std::shared_ptr<FTObject> clone() const override {
        // The copy is built at the size of the original picture and then filled by
        // copyPictureInto. Making a Stamp and not a plain FTCustom keeps the type of the item
        // through cloning.
        auto copy = std::make_shared<Stamp>(parentControl, getOriginalPicture().width(),
                                            getOriginalPicture().height());
        copyPictureInto(*copy);
        return copy;
    }
};

} // namespace

TEST_F(ClipboardTest, InsertTextReplacesTheSelectionAndRecordsNothing) {
    load(QStringLiteral("abcdef"));
    select(0, 1, 0, 3);
    // The selection covers "bc", which goes. The carriage return then splits the paragraph, so X
    // stays behind "a" and Y leads "def".
    control->insertText(QStringLiteral("X\rY"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("aX"), QStringLiteral("Ydef")}));
    EXPECT_EQ(doc().getInsertionOffset(), at(1, 1));
    EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 1);
    EXPECT_FALSE(undo().isUndoable());

    // The owner's tools insert into a read-only control too.
    control->setReadOnly(true);
    // The caret still stands after Y from the insertion before, so the mark lands between Y and d.
    control->insertText(QStringLiteral("!"));
    EXPECT_EQ(texts().value(1), QStringLiteral("Y!def"));
}

// The three forms that record "Paste": refused read-only; otherwise one step that undoes and redoes
// exactly, and TextChanged twice.
TEST_F(ClipboardTest, TheRecordingInsertionsAreOnePasteStepEach) {
    const std::vector<std::pair<const char*, std::function<void()>>> forms = {
        {"text", [&] { control->InsertTextWithUndo(QStringLiteral("new\rtext")); }},
        {"RTF", [&] { control->InsertRTFWithUndo(QStringLiteral("{\\rtf1 {\\b bold}\\par more}")); }},
        {"picture", [&] { control->insertPictureWithUndo(solidPicture(10, 10)); }},
    };
    for (const auto& [name, insert] : forms) {
        SCOPED_TRACE(name);
        load(QStringLiteral("abc\rdef"));
        // The whole document is compared as XML, so a difference that the plain text does not show
        // would still fail the test.
        const QString before = doc().getXML();
        // The selection runs from after a to after d, across the paragraph break, so undo has to
        // bring back a boundary as well as characters.
        select(0, 1, 1, 1);
        control->setReadOnly(true);
        // Emptied after the set-up calls, so that anything found in the log comes from the refused
        // insertion.
        events.clearLog();
        insert();
        EXPECT_EQ(doc().getXML(), before);
        EXPECT_TRUE(events.log.isEmpty()) << events.log.join(QLatin1Char(' ')).toStdString();
        control->setReadOnly(false);

        insert();
        EXPECT_NE(doc().getXML(), before);
        EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 2);
        EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Paste")});
        expectUndoAndRedoExact(before);
    }
    load(QStringLiteral("abc"));
    // A null image inserts nothing, so it must not leave an empty step on the undo stack.
    control->insertPictureWithUndo(QImage());
    EXPECT_FALSE(undo().isUndoable());
}

TEST_F(ClipboardTest, InsertTabInsertsThatManyTabs) {
    load(QStringLiteral("ab"));
    click(0, 1);
    control->insertTab(0);
    control->insertTab(-2);
    EXPECT_TRUE(events.log.isEmpty());
    control->insertTab(3);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("a\t\t\tb")});
    int tabs = 0;
    // The text would look the same if the tabs were characters inside a text item. Counting by
    // type shows that they are three separate FTTab items.
    for (int i = 0; i < doc().getParagraph(0)->getItemCount(); ++i)
        tabs += dynamic_cast<FTTab*>(doc().getParagraph(0)->getItem(i).get()) ? 1 : 0;
    EXPECT_EQ(tabs, 3);
    EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 1);
    EXPECT_EQ(doc().getInsertionOffset(), at(0, 4));
}

TEST_F(ClipboardTest, APageBreakIsOneStepWithOrWithoutASelection) {
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "over a selection" : "at the caret");
        load(QStringLiteral("abcdef"));
        const QString before = doc().getXML();
        if (selected)
            select(0, 2, 0, 4);
        else
            click(0, 3);
        // Unlike the Paste forms, the page break goes in although the control is read-only.
        // Editing is switched back on before the undo is tried.
        control->setReadOnly(true);
        control->insertPageBreak();
        control->setReadOnly(false);
        // With offsets 2 to 4 selected, "cd" is removed and the break falls between "ab" and "ef".
        // At caret 3 no text is lost.
        EXPECT_EQ(texts(), selected ? (QStringList{QStringLiteral("ab"), QStringLiteral("ef")})
                                    : (QStringList{QStringLiteral("abc"), QStringLiteral("def")}));
        // The break is held by the paragraph that starts the new page, hence the second one.
        EXPECT_TRUE(doc().getParagraph(1)->getPageBreak());
        EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Page Break")});
        control->editUndoAction();
        // A single undo restores both the removed text and the joined paragraph, so the removal
        // and the break share one step.
        EXPECT_EQ(doc().getXML(), before);
    }
}

TEST_F(ClipboardTest, RtfAndXmlInsertionsIgnoreNulCharacters) {
    load(QStringLiteral("<>"));
    click(0, 1);
    // The characters around the NUL must close up: a, NUL, b goes in as "ab" and is not cut short
    // after a.
    control->insertRTF(QStringLiteral("{\\rtf1 a") + QChar(0) + QStringLiteral("b}"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("<ab>")});

    load(QStringLiteral("xy"));
    // The fragment is written by the engine itself, so the NUL added below is all that the reader
    // could object to.
    const QString fragment = doc().getXML(at(0, 0), at(0, 2));
    load(QStringLiteral("<>"));
    click(0, 1);
    control->insertXML(fragment.left(20) + QChar(0) + fragment.mid(20));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("<xy>")});
}

TEST_F(ClipboardTest, XmlThatIsNotTheEnginesLeavesTheSelection) {
    load(QStringLiteral("abcdef"));
    select(0, 1, 0, 3);
    // The XML has to be found readable before the selection is removed. In the other order the
    // exception would leave "adef" behind.
    EXPECT_THROW(control->insertXML(QStringLiteral("<html>no</html>")), FTXmlReadError);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abcdef")});
    EXPECT_TRUE(doc().isSelected());
}

// A picture is offered to the owner's InsertImage and shown within the text column (8.5 inches
// without margins: 612 pixels); a picture item goes in as it is. A picture keeps the file it came
// from.
TEST_F(ClipboardTest, InsertedPicturesAreOfferedToTheOwnerAndKeepTheirFile) {
    const auto shownSize = [&] {
        // The caret stands just past an inserted picture, and the lookup finds it from there. With
        // no picture the result is an invalid QSize, so the comparison fails instead of a null
        // pointer being followed.
        auto picture = doc().getPictureAtOffset(doc().getInsertionOffset());
        return picture ? QSize(picture->getCurrentWidth(), picture->getCurrentHeight()) : QSize();
    };
    load(QString());
    control->insertPicture(solidPicture(1224, 100), QStringLiteral("/pictures/wide.png"));
    // 1224 pixels are twice the 612 of the column, so both sides are halved and the height goes
    // from 100 to 50. The original picture keeps its full size.
    EXPECT_EQ(shownSize(), QSize(612, 50));
    EXPECT_EQ(doc().getPictureAtOffset(at(0, 1))->associatedFile, QStringLiteral("/pictures/wide.png"));
    EXPECT_EQ(doc().getPictureAtOffset(at(0, 1))->getOriginalPicture().size(), QSize(1224, 100));
    EXPECT_EQ(events.named({QStringLiteral("InsertImage"), QStringLiteral("TextChanged")}),
              (QStringList{QStringLiteral("InsertImage"), QStringLiteral("TextChanged")}));

    load(QString());
    control->insertFTPicture(std::make_shared<FTPicture>(control.get(), solidPicture(300, 100), true, false));
    EXPECT_EQ(shownSize(), QSize(300, 100));
    EXPECT_EQ(events.named({QStringLiteral("InsertImage"), QStringLiteral("TextChanged")}),
              QStringList{QStringLiteral("TextChanged")});

    load(QString());
    // A null image and a null item are both dropped before any event is raised, InsertImage
    // included.
    control->insertPicture(QImage(), QString());
    control->insertFTPicture(nullptr);
    EXPECT_TRUE(events.log.isEmpty());
}

TEST_F(ClipboardTest, ACustomObjectIsInsertedAsAStepOfTheGivenName) {
    load(QStringLiteral("abcd"));
    const QString before = doc().getXML();
    select(0, 1, 0, 3);
    control->insertCustomObject(FTCustom::create<Stamp>(control.get(), 20, 20), QStringLiteral("Stamp"));
    // The object takes one position: four characters less the two selected, plus one, make 3.
    EXPECT_EQ(doc().getParagraph(0)->getLength(), 3);
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Stamp")});
    expectUndoAndRedoExact(before);
}
