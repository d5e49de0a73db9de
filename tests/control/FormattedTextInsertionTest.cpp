// The control's insertion operations: what each puts at the caret, what it raises, and the steps
// the recording forms leave, undone and redone through the Edit actions.

#include "CommandTestSupport.h"

#include "engine/items/FTCustom.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTParagraph.h"

#include <QImage>

#include <functional>
#include <memory>

namespace {

// A host object as small as the engine allows.
class Swatch : public FTCustom {
public:
    Swatch(FTControlServices* control, int w, int h) : FTCustom(control, w, h, true) {}
    std::shared_ptr<FTObject> clone() const override {
        auto copy = std::make_shared<Swatch>(parentControl, getOriginalPicture().width(),
                                             getOriginalPicture().height());
        copyPictureInto(*copy);
        return copy;
    }
};

QImage filled(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

} // namespace

class InsertionTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        control->setAllowPictures(true);
    }

    // The items of a paragraph by kind: t for text runs (by their text), T for tabs, P for pictures.
    QString kinds(int paragraph) {
        QString out;
        const FTParagraph* p = doc().getParagraph(paragraph);
        for (int i = 0; i < p->getItemCount(); ++i) {
            const auto item = p->getItem(i);
            if (FTItemKinds::isTab(*item))
                out += QLatin1Char('T');
            else if (FTItemKinds::isPicture(*item))
                out += QLatin1Char('P');
            else if (item->getLength() > 0)
                out += QLatin1Char('t');
        }
        return out;
    }
    std::shared_ptr<FTPicture> pictureIn(int paragraph) {
        const FTParagraph* p = doc().getParagraph(paragraph);
        for (int i = 0; i < p->getItemCount(); ++i)
            if (auto picture = std::dynamic_pointer_cast<FTPicture>(p->getItem(i)))
                return picture;
        return nullptr;
    }
    // Undo and redo of the top step through the control, each giving back its whole document.
    void expectUndoRedoExact(const QString& before, const QString& after) {
        control->editUndoAction();
        EXPECT_EQ(doc().getXML(), before);
        control->editRedoAction();
        EXPECT_EQ(doc().getXML(), after);
    }
};

TEST_F(InsertionTest, TextReplacesTheSelectionAndSplitsAtCarriageReturnsWithoutAStep) {
    load(QStringLiteral("abcdef"));
    select(0, 2, 0, 4);
    control->insertText(QStringLiteral("X\r\nY"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("abX"), QStringLiteral("Yef")}));
    EXPECT_EQ(doc().getInsertionOffset(), at(1, 1));
    EXPECT_FALSE(doc().isSelected());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
    EXPECT_FALSE(control->isUndoActionAvailable());

    // Nothing to insert leaves the selection and raises nothing.
    select(0, 0, 0, 2);
    for (const QString& nothing : {QString(), QStringLiteral("\x01\x02")})
        control->insertText(nothing);
    EXPECT_TRUE(doc().isSelected());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);

    // A tab character becomes a tab item.
    click(1, 0);
    control->insertText(QStringLiteral("a\tb"));
    EXPECT_EQ(kinds(1), QStringLiteral("tTt"));
}

TEST_F(InsertionTest, TextWithUndoIsOnePasteStepThatUndoesExactly) {
    load(QStringLiteral("one two\rthree\rfour"));
    control->selectSegment(0, 4, 2, 2);
    control->changeBoldStyle();
    select(0, 5, 2, 1);
    const QString before = doc().getXML();
    owner.clearLog();

    control->InsertTextWithUndo(QStringLiteral("X\rYZ"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("one tX"), QStringLiteral("YZour")}));
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 2);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Paste"));
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor);
    expectUndoRedoExact(before, doc().getXML());

    // The inserted range is exact where the start is far into its paragraph and the caret ends
    // nearer the start of another.
    click(1, 2);
    const QString beforeCaret = doc().getXML();
    control->InsertTextWithUndo(QStringLiteral("\r\r"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("one tX"), QStringLiteral("YZ"), QString(),
                                    QStringLiteral("our")}));
    expectUndoRedoExact(beforeCaret, doc().getXML());
}

TEST_F(InsertionTest, TheRecordingFormsDoNothingOnAReadOnlyControlNorForNothing) {
    load(QStringLiteral("abc"));
    select(0, 0, 0, 1);
    const QString before = doc().getXML();
    control->setReadOnly(true);
    owner.clearLog();
    control->InsertTextWithUndo(QStringLiteral("x"));
    control->InsertRTFWithUndo(QStringLiteral("{\\rtf1 x}"));
    control->insertPictureWithUndo(filled(4, 4));
    EXPECT_EQ(doc().getXML(), before);
    EXPECT_TRUE(owner.log.isEmpty()) << owner.log.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(control->isUndoActionAvailable());

    // The owner's own tools insert regardless.
    control->insertText(QStringLiteral("y"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("ybc")});

    control->setReadOnly(false);
    control->insertPictureWithUndo(QImage());
    control->InsertTextWithUndo(QString());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
    EXPECT_FALSE(control->isUndoActionAvailable());
}

TEST_F(InsertionTest, RtfAndXmlIgnoreNulCharactersAndRtfBytesDecodeInTheirCodePage) {
    load(QStringLiteral("ab"));
    click(0, 1);
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 ");
    // Raw bytes of the RTF's code page, as a file read byte for byte hands them over: "да".
    rtf += QChar(0xE4);
    rtf += QChar(0);
    rtf += QChar(0xE0);
    rtf += QStringLiteral("}");
    EXPECT_TRUE(control->insertRTF(rtf));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("a\u0434\u0430b")});

    const QString fragment = doc().getXML(at(0, 0), at(0, 2));
    QString withNul = fragment;
    withNul.insert(withNul.indexOf(QLatin1Char('>')) + 1, QChar(0));
    click(0, 4);
    EXPECT_TRUE(control->insertXML(withNul));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("a\u0434\u0430ba\u0434")});

    // Text that is not the engine's XML changes nothing, raises nothing, and keeps the selection.
    select(0, 0, 0, 2);
    const QString before = doc().getXML();
    EXPECT_FALSE(control->insertXML(QStringLiteral("<not engine xml")));
    EXPECT_EQ(doc().getXML(), before);
    EXPECT_TRUE(doc().isSelected());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);
}

TEST_F(InsertionTest, RtfWithUndoRestoresTheReplacedSelection) {
    load(QStringLiteral("keep this"));
    select(0, 5, 0, 9);
    const QString before = doc().getXML();
    control->InsertRTFWithUndo(QStringLiteral("{\\rtf1\\ansi {\\b bold}\\par next}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("keep bold"), QStringLiteral("next")}));
    EXPECT_TRUE(boldAt(0, 5));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Paste"));
    expectUndoRedoExact(before, doc().getXML());
}

TEST_F(InsertionTest, PicturesAreFittedToTheTextAreaUnlessTheOwnerTakesThem) {
    struct Taker : RecordingOwner {
        bool answer = false;
        bool InsertImage(FormattedText&, FTPicture*) override {
            log << QStringLiteral("InsertImage");
            return answer;
        }
    } taker;
    control->setOwner(&taker);
    // The fixture's owner is back before this one goes, whatever fails.
    const std::unique_ptr<FormattedText, std::function<void(FormattedText*)>> restore(
        control.get(), [this](FormattedText* c) { c->setOwner(&owner); });
    load(QStringLiteral("x"));
    click(0, 1);
    // Twice as wide as the text area, and not as tall: half its size.
    const int area = static_cast<int>(doc().getMarginWidth() * 72.0);
    control->insertPicture(filled(2 * area, 100), QStringLiteral("/tmp/wide.png"));
    auto picture = pictureIn(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getPicture().size(), QSize(area, 50));
    EXPECT_EQ(picture->associatedFile, QStringLiteral("/tmp/wide.png"));
    EXPECT_EQ(taker.count(QStringLiteral("InsertImage")), 1);
    EXPECT_EQ(doc().getInsertionOffset(), at(0, 2));

    taker.answer = true;
    load(QStringLiteral("x"));
    control->insertPicture(filled(2 * area, 100));
    EXPECT_EQ(pictureIn(0)->getOriginalPicture().width(), 2 * area);

    // A picture item goes in as it is, never offered to the owner.
    load(QStringLiteral("x"));
    taker.clearLog();
    control->insertFTPicture(std::make_shared<FTPicture>(control.get(), filled(2 * area, 100), true, false));
    EXPECT_EQ(pictureIn(0)->getOriginalPicture().width(), 2 * area);
    EXPECT_EQ(taker.count(QStringLiteral("InsertImage")), 0);
    EXPECT_EQ(taker.count(QStringLiteral("TextChanged")), 1);
}

TEST_F(InsertionTest, PictureWithUndoIsAPasteStep) {
    load(QStringLiteral("ab\rcd"));
    select(0, 1, 1, 1);
    const QString before = doc().getXML();
    control->insertPictureWithUndo(filled(20, 10));
    EXPECT_EQ(kinds(0), QStringLiteral("tPt"));
    EXPECT_EQ(doc().getParagraphCount(), 1);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Paste"));
    expectUndoRedoExact(before, doc().getXML());
}

TEST_F(InsertionTest, TabsGoInTogetherWithOneTextChanged) {
    load(QStringLiteral("ab"));
    click(0, 1);
    control->insertTab(0);
    control->insertTab(-2);
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);
    control->insertTab(3);
    EXPECT_EQ(kinds(0), QStringLiteral("tTTTt"));
    EXPECT_EQ(doc().getInsertionOffset(), at(0, 4));
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
    EXPECT_FALSE(control->isUndoActionAvailable());
}

TEST_F(InsertionTest, PageBreakIsAStepAtTheCaretOrOverTheSelection) {
    load(QStringLiteral("first second"));
    click(0, 6);
    const QString whole = doc().getXML();
    control->insertPageBreak();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("first "), QStringLiteral("second")}));
    EXPECT_TRUE(doc().getParagraph(1)->getPageBreak());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Page Break"));
    const QString broken = doc().getXML();
    expectUndoRedoExact(whole, broken);

    // Over a selection, and on a read-only control: the selection goes, and comes back with Undo.
    control->editUndoAction();
    select(0, 2, 0, 8);
    control->setReadOnly(true);
    control->insertPageBreak();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("fi"), QStringLiteral("cond")}));
    control->setReadOnly(false);
    expectUndoRedoExact(whole, doc().getXML());
}

TEST_F(InsertionTest, CustomObjectIsAStepUnderItsCallersName) {
    load(QStringLiteral("ab"));
    select(0, 1, 0, 2);
    const QString before = doc().getXML();
    control->insertCustomObject(FTCustom::create<Swatch>(control.get(), 12, 12), QStringLiteral("Insert Swatch"));
    EXPECT_EQ(kinds(0), QStringLiteral("tP"));
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 1);
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Insert Swatch"));
    control->editUndoAction();
    EXPECT_EQ(doc().getXML(), before);
}
