/*
 * Checks drag and drop from both ends: what a drag carries out of the control, and what a drop
 * does to the document. Drags out are made in a test form that stores the data instead of starting
 * a system drag; its data can then be dropped back. A drop from elsewhere is inserted as a "Drop"
 * step, while one whose source data names this control is carried out as a "Move". Most tests
 * compare the document's XML before and after undo, so that styles and paragraph attributes count
 * along with the text.
 */
#include "ClipboardTestSupport.h"

#include "engine/items/FTCustom.h"
#include "engine/layout/FTPage.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These are the names under which the two kinds of engine data travel in a real drag: the first
// carries the raw data "FTCx", the second the private data "FTCp" that tells which control a drag
// came from.
const QString kEngineXmlMime = QStringLiteral("application/x-quorvel-ftcx");
const QString kDragSourceMime = QStringLiteral("application/x-quorvel-ftcp");

// A failed assertion here returns from this helper alone, and the calling test goes on. The file
// is closed when it goes out of scope, so its bytes are written before the caller drops it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A host object that records the drops it is handed.
class Dropbox : public FTCustom {
public:
    Dropbox(FTControlServices* control, int w, int h) : FTCustom(control, w, h, true) {}
    // The copy gets the same size and picture, but its drop count starts at 0 and is not shared
    // with this object.
    std::shared_ptr<FTObject> clone() const override {
        auto copy = std::make_shared<Dropbox>(parentControl, getOriginalPicture().width(),
                                              getOriginalPicture().height());
        copyPictureInto(*copy);
        return copy;
    }
    // The data is ignored; the count alone shows that the drop was handed over.
    void DropObject(const QMimeData*, int) override { ++drops; }
    int drops = 0;
};

} // namespace

// ---- the drag item ----

TEST(FTTestDragItem, KeepsWhatItIsGivenAndNeverDrags) {
    FTTestDragItem item;
    EXPECT_FALSE(item.TextAvailable());
    EXPECT_FALSE(item.PictureAvailable());
    EXPECT_FALSE(item.FolderItemAvailable());
    EXPECT_FALSE(item.RawDataAvailable(QStringLiteral("FTCx")));
    EXPECT_TRUE(item.RawData(QStringLiteral("FTCx")).isEmpty());
    EXPECT_TRUE(item.PrivateRawData(QStringLiteral("FTCp")).isEmpty());

    item.setRawData(QStringLiteral("FTCx"), "first");
    // A second value under the same type replaces the first, which the check for "second"
    // confirms.
    item.setRawData(QStringLiteral("FTCx"), "second");
    item.setPrivateRawData(QStringLiteral("FTCp"), "12");
    EXPECT_TRUE(item.RawDataAvailable(QStringLiteral("FTCx")));
    EXPECT_EQ(item.RawData(QStringLiteral("FTCx")), QByteArray("second"));
    EXPECT_EQ(item.PrivateRawData(QStringLiteral("FTCp")), QByteArray("12"));
    // Private data is not raw data.
    EXPECT_FALSE(item.RawDataAvailable(QStringLiteral("FTCp")));
    item.Text = QStringLiteral("a\rb");
    EXPECT_TRUE(item.TextAvailable());

    // Neither adding an item nor dragging changes the stored data or yields a further item, so a
    // test can read the item after the control has finished its drag.
    item.AddItem(0, 0, 10, 10);
    item.Drag();
    EXPECT_FALSE(item.NextItem());
    EXPECT_EQ(item.RawData(QStringLiteral("FTCx")), QByteArray("second"));

    // What a real drag of it would carry: the text with this platform's line ends.
    const std::unique_ptr<QMimeData> data = item.mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("a\nb"));
    EXPECT_EQ(data->data(kEngineXmlMime), QByteArray("second"));
    EXPECT_EQ(data->data(kDragSourceMime), QByteArray("12"));
}

// A drop of local files walks one item per file, in their order; anything else is one item.
TEST(FTDragItem, ADropOfFilesIsOneItemPerFile) {
    QMimeData files;
    // The web address between the two files is not a local file, so the walk passes over it and
    // ends after two items.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl(QStringLiteral("https://x.org/")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    // The text offered alongside the files is not reported: a drop of files counts as files, and
    // their paths would otherwise be inserted as text.
    files.setText(QStringLiteral("/tmp/a.txt /tmp/b.txt"));
    FTDragItem items(&files);
    EXPECT_EQ(items.folderItem(), QStringLiteral("/tmp/a.txt"));
    EXPECT_FALSE(items.TextAvailable());
    ASSERT_TRUE(items.NextItem());
    EXPECT_EQ(items.folderItem(), QStringLiteral("/tmp/b.txt"));
    EXPECT_FALSE(items.NextItem());

    QMimeData text;
    text.setText(QStringLiteral("plain"));
    text.setData(QStringLiteral("application/rtf"), "{\\rtf1 x}");
    FTDragItem one(&text);
    EXPECT_TRUE(one.TextAvailable());
    // The type "RTF " is four characters long, its blank included, and is matched here with the
    // MIME type application/rtf.
    EXPECT_TRUE(one.RawDataAvailable(QStringLiteral("RTF ")));
    EXPECT_EQ(one.RawData(QStringLiteral("RTF ")), QByteArray("{\\rtf1 x}"));
    EXPECT_FALSE(one.FolderItemAvailable());
    EXPECT_FALSE(one.NextItem());
}

// ---- dragging out ----

TEST_F(ClipboardTest, AContentDragCarriesTextEngineXmlRtfAndTheControlsHandle) {
    load(QStringLiteral("one\rtwo"));
    // Bold covers "ne" only, so the selection made below crosses from a bold run into a plain
    // paragraph, and its XML has a style to keep.
    doc().changeBoldStyle(at(0, 1), at(0, 3), true);
    const QString before = doc().getXML();
    select(0, 1, 1, 2);
    // In these tests the last argument true yields the test form of the drag item, as the cast
    // below requires.
    const std::unique_ptr<FTDragItem> item = control->handleContentDrag(5, 5, true);
    auto* test = dynamic_cast<FTTestDragItem*>(item.get());
    ASSERT_NE(test, nullptr);
    // The drag keeps the engine's paragraph ends; what leaves the program has its line feeds.
    EXPECT_EQ(test->Text, QStringLiteral("ne\rtw"));
    EXPECT_EQ(test->RawData(QStringLiteral("FTCx")), doc().getXML(at(0, 1), at(1, 2)).toUtf8());
    EXPECT_TRUE(test->RawData(QStringLiteral("RTF ")).startsWith("{\\rtf"));
    // A drag of content names its source by the control's handle alone; a picture's drag adds a
    // paragraph and an offset to it.
    EXPECT_EQ(test->PrivateRawData(QStringLiteral("FTCp")), QByteArray::number(control->Handle()));
    EXPECT_EQ(item->mimeData()->text(), QStringLiteral("ne\ntw"));
    // Building the drag only reads the document, which changes when the drop is made.
    EXPECT_EQ(doc().getXML(), before);

    // With dragging switched off there is no item at all, so callers have to expect a null
    // pointer.
    control->setDragAndDrop(false);
    EXPECT_EQ(control->handleContentDrag(5, 5, true), nullptr);
}

TEST_F(ClipboardTest, APictureDragNamesThePicturesPlaceWhereverTheCaretIs) {
    load(QStringLiteral("first\rab"));
    click(1, 1);
    control->insertPicture(solidPicture(12, 8), QString());
    doc().setResizePictureAtOffset(at(1, 1));
    // The caret elsewhere: the picture's own paragraph counts.
    doc().setInsertionPoint(0, 2, false);
    ASSERT_TRUE(doc().isInResizeMode());
    const std::unique_ptr<FTDragItem> item = control->handlePictureDrag(0, 0, true);
    auto* test = dynamic_cast<FTTestDragItem*>(item.get());
    ASSERT_NE(test, nullptr);
    // The picture was put in at offset 1 of paragraph 1 and takes up one offset. The source names
    // the place after it, hence 1/2, although the caret stands in paragraph 0.
    EXPECT_EQ(test->PrivateRawData(QStringLiteral("FTCp")), QByteArray::number(control->Handle()) + "/1/2");
    EXPECT_EQ(test->Picture.size(), QSize(12, 8));
    EXPECT_EQ(test->RawData(QStringLiteral("FTCx")), doc().getXML(at(1, 1), at(1, 2)).toUtf8());
    EXPECT_TRUE(test->RawDataAvailable(QStringLiteral("RTF ")));
    EXPECT_FALSE(test->TextAvailable());

    // Called without a picture this ends resize mode, and without a picture in that mode there is
    // nothing to drag.
    doc().setResizePicture();
    EXPECT_EQ(control->handlePictureDrag(0, 0, true), nullptr);
}

TEST_F(ClipboardTest, EachControlOfTheProcessHasAHandleOfItsOwn) {
    FormattedText other;
    EXPECT_NE(other.Handle(), control->Handle());
    EXPECT_EQ(control->Handle(), control->Handle());
    // The upper 32 bits of a handle hold the process id, so controls of two running programs
    // cannot be mistaken for each other.
    EXPECT_EQ(control->Handle() >> 32, QCoreApplication::applicationPid());
}

// The drag's rectangle covers the selected text in every view; the control's bounds stand in
// without a selection and when no line shows a selected part.
TEST_F(ClipboardTest, TheDragRectangleCoversTheSelection) {
    const QRect bounds(0, 0, control->width(), control->height());
    // The four results are gathered into one rectangle, so it can be compared with the bounds and
    // asked whether it contains a point.
    const auto rectangle = [&] {
        int left = 0, top = 0, width = 0, height = 0;
        control->findSelectionRectangle(left, top, width, height);
        return QRect(left, top, width, height);
    };
    for (const int mode : {PageViewMode, NormalViewMode, EditViewMode}) {
        SCOPED_TRACE(mode);
        if (mode == PageViewMode)
            control->setPageViewMode();
        else if (mode == NormalViewMode)
            control->setNormalViewMode();
        else
            control->setEditViewMode(0.5);
        load(QStringLiteral("0123456789\rabcdefghij\rlast"));
        // Nothing is selected in freshly loaded text, so the control's own bounds are the answer.
        EXPECT_EQ(rectangle(), bounds);

        select(0, 2, 0, 5);
        control->update(true, true);
        QRect r = rectangle();
        EXPECT_TRUE(r.contains(pointAt(0, 3).toPoint()));
        EXPECT_TRUE(r.contains(pointAt(0, 4).toPoint()));
        EXPECT_FALSE(r.contains(pointAt(0, 0).toPoint()));
        EXPECT_FALSE(r.contains(pointAt(0, 8).toPoint()));
        EXPECT_FALSE(r.contains(pointAt(1, 3).toPoint()));
        // Offsets 2 to 5 are three characters of 10 pixels each; the tolerance of 2 leaves room
        // for rounding at the edges.
        EXPECT_NEAR(r.width(), 30, 2);

        select(0, 6, 1, 3);
        control->update(true, true);
        r = rectangle();
        // The selection ends one line and begins the next, so a single rectangle has to take in
        // both parts, yet not reach paragraph 2.
        EXPECT_TRUE(r.contains(pointAt(0, 8).toPoint()));
        EXPECT_TRUE(r.contains(pointAt(1, 1).toPoint()));
        EXPECT_FALSE(r.contains(pointAt(2, 2).toPoint()));

        // Only a paragraph end is selected: no line shows a selected part.
        select(0, 10, 1, 0);
        control->update(true, true);
        EXPECT_EQ(rectangle(), bounds);

        // Scrolled down, the rectangle is where the selection shows.
        QStringList lines;
        // The number is padded to two digits, so every line has the same length and the offsets
        // used below exist in each.
        for (int i = 0; i < 60; ++i)
            lines << QStringLiteral("line %1 of the text").arg(i, 2, 10, QLatin1Char('0'));
        load(lines.join(QLatin1Char('\r')));
        control->vScrollTo(300);
        ASSERT_LT(control->getYDisplayPosition(), 0);
        // The paragraph is looked up from a point of the display near its top, so the selection
        // made in it is on screen whatever the view and its line heights.
        const std::optional<FTInsertionOffset> shown = doc().findInsertionOffset(1, 40);
        ASSERT_TRUE(shown);
        const int p = shown->paragraph;
        select(p, 2, p, 6);
        control->update(true, true);
        r = rectangle();
        EXPECT_TRUE(r.contains(pointAt(p, 3).toPoint()));
        EXPECT_TRUE(r.contains(pointAt(p, 5).toPoint()));
        EXPECT_FALSE(r.contains(pointAt(p, 0).toPoint()));
        EXPECT_FALSE(r.contains(pointAt(p + 1, 4).toPoint()));
    }
}

TEST_F(ClipboardTest, TheDragRectangleOfAPictureIsThePicturesOwn) {
    load(QStringLiteral("ab"));
    click(0, 1);
    control->insertPicture(solidPicture(40, 30, Qt::blue), QString());
    doc().setResizePictureAtOffset(at(0, 1));
    control->update(true, true);
    int left = 0, top = 0, width = 0, height = 0;
    control->findSelectionRectangle(left, top, width, height);
    EXPECT_EQ(QSize(width, height), QSize(40, 30));
    // Where the picture shows on the screen.
    const QImage shown = render();
    // Starting from an empty rectangle, each blue pixel widens it, so it ends as the smallest one
    // around the drawn picture.
    QRect blue;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) == QColor(Qt::blue))
                blue |= QRect(x, y, 1, 1);
    ASSERT_FALSE(blue.isEmpty());
    // One pixel of slack on each side allows for rounding between the picture's place and the
    // pixels drawn.
    EXPECT_TRUE(QRect(left, top, width, height).adjusted(-1, -1, 1, 1).contains(blue)) << blue.x() << "," << blue.y();
}

// ---- drops from outside ----

TEST_F(ClipboardTest, DroppedTextGoesInAtTheDropPointAsOneDropStep) {
    load(QStringLiteral("abc def"));
    const QString before = doc().getXML();
    // A selection away from the drop point shows whether the drop would replace it.
    select(0, 0, 0, 2);
    dropAt(*textData(QStringLiteral("XY")), 0, 4);

    // The selection is not replaced: the text goes in where it was dropped.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abc XYdef")});
    EXPECT_FALSE(doc().isSelected());
    // The two characters went in at offset 4, so the caret stands at 4 + 2 = 6, behind them.
    EXPECT_EQ(doc().getInsertionOffset(), at(0, 6));
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Drop")});
    // The insertion reports a change and the finished drop reports another, so two TextChanged
    // events follow the one DropObject.
    EXPECT_EQ(events.named({QStringLiteral("DragEnter"), QStringLiteral("DropObject"), QStringLiteral("TextChanged")}),
              (QStringList{QStringLiteral("DragEnter"), QStringLiteral("DropObject"), QStringLiteral("TextChanged"),
                           QStringLiteral("TextChanged")}));
    // Redrawing is held back while a drag is over the control, and the drop must release it again.
    EXPECT_FALSE(control->updatesInhibited());
    expectUndoAndRedoExact(before);
}

// A drag from elsewhere goes in as the first form it carries: engine XML with its styles before
// RTF, RTF before text, a picture with the file it came from.
TEST_F(ClipboardTest, ADropTakesTheFirstFormItsItemCarries) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(solidPicture(8, 6).save(png));
    load(QStringLiteral("Xy"));
    doc().changeBoldStyle(at(0, 0), at(0, 1), true);
    // The sample is taken from the document before the cases load their own text; its "X" is bold,
    // so a form that lost its styles would fail the bold check.
    const QByteArray engineXml = doc().getXML(at(0, 0), at(0, 2)).toUtf8();

    struct Case {
        const char* name;
        // The data is built anew for each case. The text form is the letter "T", which would
        // appear between the brackets if the drop had chosen text over a richer form.
        std::function<std::unique_ptr<QMimeData>()> data;
        QString text;
        bool bold;
        QString pictureFile;
    };
    const std::vector<Case> cases = {
        {"engine XML and text",
         [&] {
             auto d = textData(QStringLiteral("T"));
             d->setData(kEngineXmlMime, engineXml);
             return d;
         },
         QStringLiteral("<Xy>"), true, {}},
        {"RTF and text",
         [&] {
             auto d = textData(QStringLiteral("T"));
             d->setData(QStringLiteral("text/rtf"), "{\\rtf1 {\\b R}}");
             return d;
         },
         QStringLiteral("<R>"), true, {}},
        {"a picture file", [&] { return filesData({png}); }, QStringLiteral("< >"), false, png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(QStringLiteral("<>"));
        dropAt(*c.data(), 0, 1);
        EXPECT_EQ(texts(), QStringList{c.text});
        EXPECT_EQ(boldAt(0, 1), c.bold);
        if (!c.pictureFile.isEmpty()) {
            // The items of the paragraph are the text "<", the picture and the text ">", so the
            // picture has index 1. In the paragraph's text it counts as one blank.
            auto picture = std::dynamic_pointer_cast<FTPicture>(doc().getParagraph(0)->getItem(1));
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->associatedFile, c.pictureFile);
        }
        EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Drop")});
    }
}

// Paragraphs dropped at a paragraph's start bring their attributes to it, and into an empty
// paragraph they replace its run; undo gives back both.
TEST_F(ClipboardTest, DroppedParagraphsUndoExactlyAtAParagraphsStart) {
    load(QStringLiteral("A\rB"));
    // The dropped paragraph is aligned with code 2 and the target is given 3, so the checks can
    // tell whose attributes the paragraph has after the drop and after undo.
    doc().getParagraph(0)->setAlignment(2);
    doc().changeBoldStyle(at(0, 0), at(1, 1), true);
    auto data = std::make_unique<QMimeData>();
    data->setData(kEngineXmlMime, doc().getXML(at(0, 0), at(1, 1)).toUtf8());
    // In the text loaded below, paragraph 0 is "one" and paragraph 1 is empty, which gives the two
    // kinds of target.
    for (const int target : {0, 1}) {
        SCOPED_TRACE(target == 0 ? "a paragraph with text" : "an empty paragraph");
        load(QStringLiteral("one\r\rtwo"));
        doc().getParagraph(target)->setAlignment(3);
        control->update(true, true);
        const QString before = doc().getXML();
        dropAt(*data, target, 0);
        // The first dropped paragraph takes the target's place in the document, and the text that
        // stood there ends up behind the "B" of the second.
        EXPECT_EQ(texts().value(target), QStringLiteral("A"));
        EXPECT_EQ(doc().getParagraph(target)->getAlignment(), 2);
        control->editUndoAction();
        EXPECT_EQ(doc().getXML(), before);
    }
}

TEST_F(ClipboardTest, DroppedFilesKeepTheirOrderWithOneStepEach) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    // The extension in capitals shows that file types are recognised whatever their case.
    const QString second = dir.filePath(QStringLiteral("second.TXT"));
    const QString rtf = dir.filePath(QStringLiteral("third.rtf"));
    writeFile(first, "one\n");
    writeFile(second, "two");
    // The byte e9 is é in code page 1252, which the RTF header declares, so the file also tests
    // that its text is decoded by that page.
    writeFile(rtf, "{\\rtf1\\ansi\\ansicpg1252 thr\xe9}");
    load(QStringLiteral("<>"));
    dropAt(*filesData({first, second, rtf}), 0, 1);

    // The line end of the first file starts a new paragraph, and the next two files are inserted
    // there in turn: "<one", then "two", "thré" and the old ">" in one paragraph.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("<one"), QStringLiteral("twothré>")}));
    EXPECT_EQ(undoNames(), (QStringList{QStringLiteral("Drop"), QStringLiteral("Drop"), QStringLiteral("Drop")}));
    // One from each insertion, one for the drop.
    EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 4);
    // The steps come off from the last file to the first; undoing one takes away the RTF text and
    // leaves the other two in place.
    control->editUndoAction();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("<one"), QStringLiteral("two>")}));
    control->editUndoAction();
    control->editUndoAction();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("<>")});
}

TEST_F(ClipboardTest, AFileTheControlCannotInsertGoesToTheOwner) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
    writeFile(pdf, "%PDF-1.4");
    load(QStringLiteral("<>"));
    dropAt(*filesData({pdf}), 0, 1);

    ASSERT_EQ(events.droppedFiles.size(), 1u);
    EXPECT_EQ(events.droppedFiles[0].first, pdf);
    // The owner is given the place of the drop along with the path, so it can insert something
    // there itself.
    EXPECT_EQ(events.droppedFiles[0].second, at(0, 1));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("<>")});
    // The item is a step all the same, one that changes nothing.
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Drop")});
    control->editUndoAction();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("<>")});
}

TEST_F(ClipboardTest, ADroppedPipeIsNeverOpenedAndGoesToTheOwner) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.txt"));
    // The calls below come from the system and take the path as bytes in the file system's
    // encoding.
    const QByteArray native = QFile::encodeName(pipe);
    ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
    // Another program writes into the pipe whenever it is opened for reading: a drop that opened it would
    // read its text (and, without that program, wait for good).
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) {
            // Opening a pipe for writing waits until someone opens it for reading, so the thread
            // stays here unless the drop or the end of the test opens the other side.
            const int fd = ::open(native.constData(), O_WRONLY);
            if (fd < 0)
                return;
            [[maybe_unused]] const ssize_t written = ::write(fd, "piped", 5);
            ::close(fd);
            // The reader gets to the end of the text before the pipe is opened for writing again.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    load(QStringLiteral("<>"));
    dropAt(*filesData({pipe}), 0, 1);
    // The writer's last wait ends.
    stop = true;
    // This opening for reading frees a writer that is still waiting. Without O_NONBLOCK it could
    // wait itself, if the writer had already left its loop.
    const int reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK);
    // The reading end stays open until the thread has finished: a write into a pipe without a
    // reader raises SIGPIPE, which by default ends the whole process.
    writer.join();
    ::close(reader);

    EXPECT_EQ(texts(), QStringList{QStringLiteral("<>")});
    // The path went to the owner, as with a file of a kind the control cannot insert, although the
    // extension is .txt.
    ASSERT_EQ(events.droppedFiles.size(), 1u);
    EXPECT_EQ(events.droppedFiles[0].first, pipe);
}

TEST_F(ClipboardTest, AReadOnlyControlOrAnOwnerThatTakesTheDropInsertsNothing) {
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "owner takes it");
        load(QStringLiteral("abc"));
        // The caret is set apart from the drop point, so the later check shows that the refused
        // drop did not move it.
        click(0, 0);
        control->setReadOnly(readOnly);
        events.takeDrops = !readOnly;
        events.clearLog();
        dropAt(*textData(QStringLiteral("XY")), 0, 2);
        EXPECT_EQ(texts(), QStringList{QStringLiteral("abc")});
        // A read-only control does not ask its owner at all; an owner that takes the drop is asked
        // once, and its answer stops the insertion.
        EXPECT_EQ(events.count(QStringLiteral("DropObject")), readOnly ? 0 : 1);
        EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 0);
        EXPECT_EQ(doc().getInsertionOffset(), at(0, 0));
        EXPECT_FALSE(control->updatesInhibited());
        // Both settings are put back, because the next round loads text into the same control.
        control->setReadOnly(false);
        events.takeDrops = false;
    }
}

TEST_F(ClipboardTest, ADropOnACustomObjectGoesToItAndOnAPictureNowhere) {
    load(QStringLiteral("ab"));
    click(0, 1);
    auto box = FTCustom::create<Dropbox>(control.get(), 40, 30);
    control->insertObject(box);
    click(0, 2);
    control->insertPicture(solidPicture(40, 30), QString());
    control->update(true, true);
    const QString before = doc().getXML();
    // The place is found on its page, converted to display coordinates and then to the widget's,
    // which a drop event uses. Adding 20 and 15 reaches the middle, as both objects measure 40 by
    // 30. An object without a page counts as standing on page 0.
    const auto middleOf = [&](FTPicture* picture) {
        FTPage* page = nullptr;
        int x = 0, y = 0;
        EXPECT_TRUE(control->findPictureCoordinates(picture, page, x, y));
        int dx = 0, dy = 0;
        control->convertPageToDisplayCoordinates(page ? page->getAbsolutePage() : 0, x, y, dx, dy);
        return control->displayToWidget(QPoint(dx + 20, dy + 15));
    };
    events.clearLog();
    dropAt(*textData(QStringLiteral("XY")), middleOf(box.get()));
    EXPECT_EQ(box->drops, 1);
    std::shared_ptr<FTPicture> picture;
    for (int i = 0; i < doc().getParagraph(0)->getItemCount(); ++i) {
        auto item = std::dynamic_pointer_cast<FTPicture>(doc().getParagraph(0)->getItem(i));
        // The custom object is a picture too, so the cast to FTPicture accepts both; the second
        // cast leaves it out and finds the plain picture.
        if (item && !std::dynamic_pointer_cast<FTCustom>(item))
            picture = item;
    }
    ASSERT_NE(picture, nullptr);
    dropAt(*textData(QStringLiteral("XY")), middleOf(picture.get()));
    // The count still stands at 1 and the XML is unchanged, so the drop on the plain picture
    // reached neither the custom object nor the text.
    EXPECT_EQ(box->drops, 1);
    EXPECT_EQ(doc().getXML(), before);
    EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 0);
}

// ---- the control's own drags ----

// A drag of the selection dropped elsewhere in the control moves it as one "Move" step that leaves
// it selected at its new place; undo and redo give back the whole document before and after.
TEST_F(ClipboardTest, DraggingTheSelectionMovesItAsOneStep) {
    struct Case {
        const char* name;
        // The selection runs from p0, o0 to p1, o1. The target is given in the offsets of the
        // document before the move, while the selected text is still in its old place.
        int p0, o0, p1, o1, targetParagraph, targetOffset;
        QStringList texts;
        int textChanged;
    };
    // Removing text ahead of the target shifts it. In the first case "bc" goes from offsets 1 to
    // 3, so target 6 becomes 6 - 2 = 4 and "adef" + "bc" + "g" results. Moving backward needs no
    // shift: "ef" lands at offset 1 and gives "aefbcdg". The cases that move forward report one
    // change, those that move backward two.
    const std::vector<Case> cases = {
        {"forward in its paragraph", 0, 1, 0, 3, 0, 6, {QStringLiteral("adefbcg"), QStringLiteral("hij"),
                                                        QStringLiteral("klm")}, 1},
        {"backward in its paragraph", 0, 4, 0, 6, 0, 1, {QStringLiteral("aefbcdg"), QStringLiteral("hij"),
                                                         QStringLiteral("klm")}, 2},
        {"forward across paragraphs", 0, 5, 1, 1, 2, 2, {QStringLiteral("abcdeij"), QStringLiteral("klfg"),
                                                         QStringLiteral("hm")}, 1},
        {"backward across paragraphs", 1, 2, 2, 1, 0, 2, {QStringLiteral("abj"), QStringLiteral("kcdefg"),
                                                          QStringLiteral("hilm")}, 2},
        {"forward into the next paragraph", 0, 0, 0, 2, 1, 1, {QStringLiteral("cdefg"), QStringLiteral("habij"),
                                                               QStringLiteral("klm")}, 1},
        // Paragraphs put at a paragraph's start bring their attributes to it; undo gives its own back.
        {"forward to a paragraph's start", 0, 5, 1, 1, 2, 0, {QStringLiteral("abcdeij"), QStringLiteral("fg"),
                                                              QStringLiteral("hklm")}, 1},
        {"backward to a paragraph's start", 1, 1, 2, 2, 0, 0, {QStringLiteral("ij"), QStringLiteral("klabcdefg"),
                                                               QStringLiteral("hm")}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(QStringLiteral("abcdefg\rhij\rklm"));
        // Bold reaches across a paragraph break and the paragraphs are aligned differently, so
        // undo has styles and attributes to restore, not just letters.
        doc().changeBoldStyle(at(0, 2), at(1, 2), true);
        doc().getParagraph(1)->setAlignment(2);
        doc().getParagraph(2)->setAlignment(3);
        control->update(true, true);
        const QString before = doc().getXML();
        select(c.p0, c.o0, c.p1, c.o1);
        // The text is noted before the drop, so the selection at the new place can be compared
        // with it.
        const QString moved = doc().getText(at(c.p0, c.o0), at(c.p1, c.o1));
        const std::unique_ptr<QMimeData> drag = dragOfSelection();
        events.clearLog();
        dropAt(*drag, c.targetParagraph, c.targetOffset);

        EXPECT_EQ(texts(), c.texts);
        EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Move")});
        EXPECT_EQ(events.count(QStringLiteral("TextChanged")), c.textChanged);
        ASSERT_TRUE(doc().isSelected());
        const auto [start, end] = selectionRange();
        EXPECT_EQ(doc().getText(start, end), moved);
        expectUndoAndRedoExact(before);
    }
}

TEST_F(ClipboardTest, TheSelectionDroppedOntoItselfOnlyMovesTheCaret) {
    // The offsets are both edges and the middle of the selection from 1 to 3; a drop on an edge
    // would put the text back where it was, so it also counts as onto itself.
    for (const int offset : {1, 2, 3}) {
        SCOPED_TRACE(offset);
        load(QStringLiteral("abcdef"));
        select(0, 1, 0, 3);
        const std::unique_ptr<QMimeData> drag = dragOfSelection();
        events.clearLog();
        dropAt(*drag, 0, offset);
        EXPECT_EQ(texts(), QStringList{QStringLiteral("abcdef")});
        EXPECT_TRUE(doc().isSelected());
        // No step may be recorded, since undoing it would change nothing.
        EXPECT_FALSE(undo().isUndoable());
        EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 0);
    }
}

// The drag source's data comes from outside: a value that is not one handle, or a handle with a
// paragraph and an offset, never makes a move; nor does the handle of the same control in another
// process. The content is inserted as a drop from elsewhere.
TEST_F(ClipboardTest, OnlyAWellFormedSourceOfThisControlMoves) {
    const QByteArray handle = QByteArray::number(control->Handle());
    // One is added to the process id in the upper half and the lower half is kept, which gives the
    // handle a control with the same number would have in another process.
    const qint64 otherProcess = ((control->Handle() >> 32) + 1) << 32 | (control->Handle() & 0xffffffff);
    // A source is either one handle or a handle, a paragraph and an offset. The list departs from
    // this by the number of parts, by a sign or a blank around the handle, or by a place that
    // cannot hold a picture: the offset names the place behind it, so 0 points at none.
    const std::vector<QByteArray> sources = {"12345/3",
                                             "x/y/z",
                                             "",
                                             handle + "/2",
                                             handle + " ",
                                             "+" + handle,
                                             handle + "/0/0",
                                             handle + "/-1/2",
                                             handle + "/0/1/4",
                                             QByteArray::number(otherProcess)};
    for (const QByteArray& source : sources) {
        SCOPED_TRACE(source.toStdString());
        load(QStringLiteral("ab cd"));
        select(0, 0, 0, 2);
        const std::unique_ptr<QMimeData> drag = dragOfSelection();
        drag->setData(kDragSourceMime, source);
        dropAt(*drag, 0, 4);
        // The text is copied to offset 4, "ab c" + "ab" + "d", and the selected "ab" stays at the
        // start. A move would have removed it and given " cabd".
        EXPECT_EQ(texts(), QStringList{QStringLiteral("ab cabd")});
        EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Drop")});
    }
}

TEST_F(ClipboardTest, DraggingAPictureMovesItAndKeepsItInResizeMode) {
    load(QStringLiteral("abcd"));
    click(0, 1);
    control->insertPicture(solidPicture(12, 8), QString());
    const QString before = doc().getXML();
    doc().setResizePictureAtOffset(at(0, 1));
    const std::unique_ptr<FTDragItem> item = control->handlePictureDrag(0, 0, true);
    ASSERT_NE(item, nullptr);
    const std::unique_ptr<QMimeData> drag = item->mimeData();

    // Onto its own place: nothing moves.
    control->handleMovePicture(at(0, 2), at(0, 1));
    EXPECT_EQ(doc().getXML(), before);
    // A move that changes nothing must not leave a step behind, so the "Move" checked below is the
    // history's single entry.
    EXPECT_FALSE(undo().isUndoable());

    // With the picture the paragraph has five places, so offset 5 is its end. Once the picture has
    // left offset 1, "abcd" closes up in front of it.
    dropAt(*drag, 0, 5);
    EXPECT_EQ(doc().getParagraph(0)->getText(false).left(4), QStringLiteral("abcd"));
    EXPECT_EQ(pictureCount(0), 1);
    ASSERT_TRUE(doc().isInResizeMode());
    // The document must keep the picture at its new place in resize mode, so the user can go on
    // sizing or dragging it.
    EXPECT_EQ(doc().getResizePicture(), doc().getPictureAtOffset(at(0, 5)));
    EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Move")});
    control->editUndoAction();
    EXPECT_EQ(doc().getXML(), before);
}

// ---- hovering ----

// While a drag is over the control it does not redraw; leaving, being refused, being dropped or the
// control's own drag ending each bring updates back.
TEST_F(ClipboardTest, UpdatesComeBackWheneverADragLeavesOrEnds) {
    load(QStringLiteral("abc"));
    const std::unique_ptr<QMimeData> data = textData(QStringLiteral("x"));
    const QPoint point = pointAt(0, 1).toPoint();
    // The event is delivered before sendEvent returns, so it can live on the stack, and its
    // accepted flag then tells whether the control takes the drag.
    const auto enter = [&] {
        QDragEnterEvent event(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control.get(), &event);
        return event.isAccepted();
    };

    events.clearLog();
    EXPECT_TRUE(enter());
    EXPECT_TRUE(control->updatesInhibited());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(control.get(), &leave);
    EXPECT_FALSE(control->updatesInhibited());
    EXPECT_EQ(events.named({QStringLiteral("DragEnter"), QStringLiteral("DragExit")}),
              (QStringList{QStringLiteral("DragEnter"), QStringLiteral("DragExit")}));

    // Refused by the owner: no leave follows, so updates come back at once.
    events.onDragEnter = [](const QMimeData*) { return true; };
    // An owner that returns true from DragEnter refuses the drag. Had updates stayed inhibited,
    // nothing would release them later.
    EXPECT_FALSE(enter());
    EXPECT_FALSE(control->updatesInhibited());
    events.onDragEnter = nullptr;

    // The control's own drag over itself, ending without a drop here.
    EXPECT_TRUE(enter());
    // The selection gives the drag its content. The end of the drag has to release the updates,
    // because neither a leave nor a drop event is sent here.
    select(0, 0, 0, 1);
    control->handleContentDrag(0, 0, true);
    EXPECT_FALSE(control->updatesInhibited());

    // Data the control registered none of is not taken.
    QMimeData other;
    other.setData(QStringLiteral("application/x-other"), "?");
    QDragEnterEvent foreign(point, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control.get(), &foreign);
    // A drag with no known form is turned away on entering, and it must not hold back redrawing
    // either.
    EXPECT_FALSE(foreign.isAccepted());
    EXPECT_FALSE(control->updatesInhibited());
}

TEST_F(ClipboardTest, DropsAreRegisteredOnceWhenTheControlOpens) {
    EXPECT_TRUE(control->acceptDrops());
    const std::shared_ptr<FTDropFileType> type = FormattedText::getDropFileTypes();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name, QStringLiteral("FTCDropType"));
    EXPECT_EQ(type->macCreator, QStringLiteral("????"));
    EXPECT_EQ(type->macType, QStringLiteral("????"));
    EXPECT_TRUE(type->extensions.isEmpty());

    FormattedText readOnly;
    // The state at opening decides: a control that opens read-only registers no drops, and making
    // it writable afterwards does not catch up on that. A control meant to take drops has to be
    // writable before it opens.
    readOnly.setReadOnly(true);
    readOnly.Event_Open();
    EXPECT_FALSE(readOnly.acceptDrops());
    readOnly.setReadOnly(false);
    EXPECT_FALSE(readOnly.acceptDrops());

    FormattedText second;
    second.Event_Open();
    EXPECT_TRUE(second.acceptDrops());
    // Shared pointers compare by address, so this shows that a second control uses the type
    // already registered and does not make another.
    EXPECT_EQ(FormattedText::getDropFileTypes(), type);
}
