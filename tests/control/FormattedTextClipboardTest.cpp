#include "ClipboardTestSupport.h"
#include "support/CountingMimeData.h"

#include "control/FTClipboardOffer.h"
#include "control/FTClipboardWatch.h"
#include "control/FTDragItem.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace {

const QString kEngineXmlMime = QStringLiteral("application/x-quorvel-ftcx");
const QString kRtfMime = QStringLiteral("text/rtf");

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

} // namespace

// ---- copy, cut and clear ----

TEST_F(ClipboardTest, CopyOffersEngineXmlRtfAndTextWithLineFeeds) {
    load(QStringLiteral("one\rtwo"));
    select(0, 1, 1, 2);
    control->editCopyAction();

    const QMimeData* data = clipboard().mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("ne\ntw"));
    const QString xml = QString::fromUtf8(data->data(kEngineXmlMime));
    EXPECT_EQ(xml, doc().getXML(at(0, 1), at(1, 2)));
    EXPECT_EQ(xml.count(QStringLiteral("<FTParagraph ")), 2);
    EXPECT_TRUE(data->data(kRtfMime).startsWith("{\\rtf"));
    // Copy changes nothing and tells nobody.
    EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 0);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_FALSE(undo().isUndoable());
}

// A copy puts the text on the clipboard at once and makes its engine XML and RTF only when a paste asks,
// from what the document held at the copy: the text changed since, they are the selection's XML and RTF of
// then, and pasted back where the selection was they give the document as it was. Each range over a
// styled text with a tab and a picture.
TEST_F(ClipboardTest, TheRichFlavoursAreMadeWhenAskedAsTheSelectionWasAtTheCopy) {
    struct Case {
        const char* name;
        int p0, o0, p1, o1;
    };
    const Case cases[] = {
        {"inside one paragraph", 0, 2, 0, 7}, {"across three paragraphs", 0, 3, 2, 4},
        {"whole paragraphs", 0, 0, 3, 0},     {"from a paragraph's end", 0, 12, 3, 5},
        {"everything", 0, 0, 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(QStringLiteral("plain\tbold x\rsecond line\r\rlast words"));
        doc().changeBoldStyle(at(0, 6), at(0, 10), true);
        click(2, 0);
        control->insertPicture(solidPicture(12, 8, Qt::red), QString());
        const QString before = doc().getXML();
        select(c.p0, c.o0, c.p1, c.o1);
        const auto [start, end] = selectionRange();
        const QByteArray xml = doc().getXML(start, end).toUtf8();
        const QByteArray rtf = doc().getRTF(start, end).toLatin1();
        const QString text = doc().getText(start, end);
        control->editCopyAction();

        const auto* offer = dynamic_cast<const FTClipboardOffer*>(clipboard().mimeData());
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->text(), FTFlavours::withPlatformLineEnds(text));
        EXPECT_TRUE(offer->hasFormat(kEngineXmlMime) && offer->hasFormat(kRtfMime));
        EXPECT_FALSE(offer->made(FTFlavours::kEngineXml) || offer->made(FTFlavours::kRtf))
            << "made before a paste asked";

        // The text changes after the copy; the offer keeps what the selection held.
        control->selectAll();
        type(QStringLiteral("new"));
        const QByteArray offered = offer->data(kEngineXmlMime);
        EXPECT_EQ(offered, xml);
        EXPECT_EQ(offer->data(kRtfMime), rtf);
        EXPECT_TRUE(offer->made(FTFlavours::kEngineXml) && offer->made(FTFlavours::kRtf));

        // Pasted back in place of what was cut (which takes the clipboard), the engine XML gives the
        // document as it was.
        load(QStringLiteral("plain\tbold x\rsecond line\r\rlast words"));
        doc().changeBoldStyle(at(0, 6), at(0, 10), true);
        click(2, 0);
        control->insertPicture(solidPicture(12, 8, Qt::red), QString());
        select(c.p0, c.o0, c.p1, c.o1);
        control->editCutAction();
        auto engineXmlOnly = std::make_unique<QMimeData>();
        engineXmlOnly->setData(kEngineXmlMime, offered);
        putOnClipboard(std::move(engineXmlOnly));
        control->editPasteAction();
        EXPECT_EQ(doc().getXML(), before);
    }
}

TEST_F(ClipboardTest, CopyWithNothingSelectedLeavesTheClipboardAlone) {
    load(QStringLiteral("abc"));
    putOnClipboard(textData(QStringLiteral("kept")));
    control->editCopyAction();
    control->copySelected();
    EXPECT_EQ(clipboard().text(), QStringLiteral("kept"));
}

TEST_F(ClipboardTest, CopyInPictureResizeModeOffersThePictureAndItsXmlOnly) {
    load(QStringLiteral("ab"));
    click(0, 1);
    control->insertPicture(solidPicture(20, 10, Qt::blue), QString());
    doc().setResizePictureAtOffset(at(0, 1));
    ASSERT_TRUE(doc().isInResizeMode());
    control->editCopyAction();

    const QMimeData* data = clipboard().mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QString::fromUtf8(data->data(kEngineXmlMime)), doc().getXML(at(0, 1), at(0, 2)));
    ASSERT_TRUE(data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), QSize(20, 10));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_FALSE(data->hasFormat(kRtfMime));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("text/plain")));
}

TEST_F(ClipboardTest, AReadOnlyControlCopiesButNeitherCutsNorClears) {
    load(QStringLiteral("abcdef"));
    select(0, 1, 0, 4);
    control->setReadOnly(true);
    EXPECT_TRUE(control->isCopyActionAvailable());
    EXPECT_FALSE(control->isCutActionAvailable());
    EXPECT_FALSE(control->isClearActionAvailable());
    putOnClipboard(textData(QStringLiteral("x")));
    EXPECT_FALSE(control->isPasteActionAvailable());

    control->editCutAction();
    control->editClearAction();
    control->editPasteAction();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("abcdef")});
    EXPECT_FALSE(undo().isUndoable());
    control->editCopyAction();
    EXPECT_EQ(clipboard().text(), QStringLiteral("bcd"));
}

// Cut takes the typing style from the first character it cuts, Clear from the character before
// the caret once the selection is gone: after "plain bold" loses "bold", typing goes on in bold
// after a Cut and in plain after a Clear.
TEST_F(ClipboardTest, CutAndClearRecordTheirStepAndLeaveTheirTypingStyle) {
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "Cut" : "Clear");
        load(QStringLiteral("plain bold"));
        doc().changeBoldStyle(at(0, 6), at(0, 10), true);
        const QString before = doc().getXML();
        select(0, 6, 0, 10);
        cut ? control->editCutAction() : control->editClearAction();

        EXPECT_EQ(texts(), QStringList{QStringLiteral("plain ")});
        EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 1);
        EXPECT_EQ(undo().getUndoName(), cut ? QStringLiteral("Cut") : QStringLiteral("Clear"));
        if (cut) {
            EXPECT_EQ(clipboard().text(), QStringLiteral("bold"));
        }
        type(QStringLiteral("x"));
        EXPECT_EQ(boldAt(0, 6), cut);

        control->editUndoAction();
        control->editUndoAction();
        EXPECT_EQ(doc().getXML(), before);
    }
}

// ---- paste ----

// Each clipboard, pasted between "<" and ">": what goes in, and whether Paste is offered at all.
TEST_F(ClipboardTest, PasteTakesTheFirstFlavourInItsOrderOfPreference) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(solidPicture(8, 6).save(dir.filePath(QStringLiteral("photo.png"))));
    writeFile(dir.filePath(QStringLiteral("styled.txt")), "{\\RTF1\\ansi {\\b Big}}");
    writeFile(dir.filePath(QStringLiteral("page.html")), "<p>hi</p>");
    writeFile(dir.filePath(QStringLiteral("paper.pdf")), "%PDF-1.4 binary");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "from a file");

    // The engine's XML of "Xy" with a bold X, made in the control itself.
    load(QStringLiteral("Xy"));
    doc().changeBoldStyle(at(0, 0), at(0, 1), true);
    const QByteArray engineXml = doc().getXML(at(0, 0), at(0, 2)).toUtf8();

    struct Case {
        const char* name;
        std::function<std::unique_ptr<QMimeData>()> clipboard;
        QStringList texts;
        bool available;
        int pictures = 0;
        // The character after "<" is bold.
        bool bold = false;
    };
    const auto with = [](std::initializer_list<std::pair<QString, QByteArray>> formats) {
        auto data = std::make_unique<QMimeData>();
        for (const auto& [format, bytes] : formats)
            data->setData(format, bytes);
        return data;
    };
    const QString text = QStringLiteral("text/plain");
    const std::vector<Case> cases = {
        {"engine XML beats RTF and text",
         [&] {
             return with({{kEngineXmlMime, engineXml}, {kRtfMime, "{\\rtf1 R}"}, {text, "T"}});
         },
         {QStringLiteral("<Xy>")},
         true,
         0,
         true},
        {"RTF beats text",
         [&] {
             return with({{kRtfMime, "{\\rtf1\\ansi {\\b R}tf}"}, {text, "T"}});
         },
         {QStringLiteral("<Rtf>")},
         true,
         0,
         true},
        {"RTF under its other name",
         [&] {
             return with({{QStringLiteral("application/rtf"), "{\\rtf1 A}"}});
         },
         {QStringLiteral("<A>")},
         true},
        {"a fragment that is not engine XML gives way to the text",
         [&] {
             return with({{kEngineXmlMime, "<not engine/>"}, {text, "T"}});
         },
         {QStringLiteral("<T>")},
         true},
        {"a picture file",
         [&] { return filesData({dir.filePath(QStringLiteral("photo.png"))}); },
         {QStringLiteral("< >")},
         false,
         1},
        {"a text file holding RTF",
         [&] { return filesData({dir.filePath(QStringLiteral("styled.txt"))}); },
         {QStringLiteral("<Big>")},
         false,
         0,
         true},
        {"an HTML file as its text",
         [&] { return filesData({dir.filePath(QStringLiteral("page.html"))}); },
         {QStringLiteral("<<p>hi</p>>")},
         false},
        {"any other file as its name",
         [&] { return filesData({dir.filePath(QStringLiteral("paper.pdf"))}); },
         {QStringLiteral("<paper.pdf>")},
         false},
        {"a missing file as nothing",
         [&] { return filesData({dir.filePath(QStringLiteral("gone.txt"))}); },
         {QStringLiteral("<>")},
         false},
        {"a file beats the text a file manager puts beside it",
         [&] {
             auto data = filesData({dir.filePath(QStringLiteral("notes.txt"))});
             data->setText(dir.filePath(QStringLiteral("notes.txt")));
             return data;
         },
         {QStringLiteral("<from a file>")},
         true},
        {"text with CRLF",
         [&] { return textData(QStringLiteral("a\r\nb")); },
         {QStringLiteral("<a"), QStringLiteral("b>")},
         true},
        {"text with CR",
         [&] { return textData(QStringLiteral("a\rb")); },
         {QStringLiteral("<a"), QStringLiteral("b>")},
         true},
        {"text with LF",
         [&] { return textData(QStringLiteral("a\nb")); },
         {QStringLiteral("<a"), QStringLiteral("b>")},
         true},
        {"a picture",
         [&] {
             auto data = std::make_unique<QMimeData>();
             data->setImageData(solidPicture(8, 6));
             return data;
         },
         {QStringLiteral("< >")},
         true,
         1},
        {"nothing usable",
         [&] {
             return with({{QStringLiteral("application/x-other"), "?"}});
         },
         {QStringLiteral("<>")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(QStringLiteral("<>"));
        click(0, 1);
        const QString before = doc().getXML();
        putOnClipboard(c.clipboard());
        EXPECT_EQ(control->isPasteActionAvailable(), c.available);
        events.clearLog();
        control->editPasteAction();

        EXPECT_EQ(texts(), c.texts);
        EXPECT_EQ(pictureCount(0), c.pictures);
        if (c.bold) {
            EXPECT_TRUE(boldAt(0, 1));
        }
        EXPECT_EQ(events.count(QStringLiteral("PasteAction")), 1);
        // A paste that inserts nothing is a step all the same.
        EXPECT_EQ(undoNames(), QStringList{QStringLiteral("Paste")});
        expectUndoAndRedoExact(before);
    }
}

TEST_F(ClipboardTest, PasteReplacesTheSelectionAndUndoSelectsItAgain) {
    load(QStringLiteral("abcdef"));
    const QString before = doc().getXML();
    putOnClipboard(textData(QStringLiteral("XY")));
    select(0, 1, 0, 4);
    control->editPasteAction();

    EXPECT_EQ(texts(), QStringList{QStringLiteral("aXYef")});
    // Once from the insertion, once for the paste.
    EXPECT_EQ(events.count(QStringLiteral("TextChanged")), 2);
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor);
    control->editUndoAction();
    EXPECT_EQ(doc().getXML(), before);
    EXPECT_EQ(selectionRange(), std::make_pair(at(0, 1), at(0, 4)));
    control->editRedoAction();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("aXYef")});
}

TEST_F(ClipboardTest, WhatTheOwnerPastesItselfIsUndoneLikeAnyPaste) {
    load(QStringLiteral("abc"));
    const QString before = doc().getXML();
    putOnClipboard(textData(QStringLiteral("from the clipboard")));
    events.onPaste = [](FormattedText& c) {
        c.insertText(QStringLiteral("owner\rtext"));
        return true;
    };
    select(0, 1, 0, 2);
    control->editPasteAction();

    EXPECT_EQ(texts(), (QStringList{QStringLiteral("aowner"), QStringLiteral("textc")}));
    EXPECT_EQ(undo().getUndoName(), QStringLiteral("Paste"));
    control->editUndoAction();
    EXPECT_EQ(doc().getXML(), before);
}

// The step spans exactly what went in, wherever the caret stood and however many paragraphs came:
// undo gives back the document before, redo the document after.
TEST_F(ClipboardTest, APasteUndoesExactlyWhatItInserted) {
    load(QStringLiteral("first\rsecond\rthird"));
    doc().changeBoldStyle(at(1, 0), at(1, 3), true);
    const QByteArray fragment = doc().getXML(at(0, 2), at(2, 3)).toUtf8();
    const std::vector<std::pair<int, int>> carets = {{0, 0}, {0, 5}, {1, 6}, {2, 5}, {2, 0}};
    for (const auto& [paragraph, offset] : carets) {
        SCOPED_TRACE(testing::Message() << "caret at " << paragraph << ", " << offset);
        load(QStringLiteral("first\rsecond\rthird"));
        doc().changeBoldStyle(at(1, 0), at(1, 3), true);
        click(paragraph, offset);
        const QString before = doc().getXML();
        auto data = std::make_unique<QMimeData>();
        data->setData(kEngineXmlMime, fragment);
        putOnClipboard(std::move(data));
        control->editPasteAction();
        EXPECT_EQ(doc().getParagraphCount(), 5);
        expectUndoAndRedoExact(before);
    }
}

// Styled content survives the way from one control to another: text, bold and coloured runs, tabs,
// a link and a picture, and the attributes of the paragraphs after the first.
TEST_F(ClipboardTest, CopyAndPasteBetweenTwoControlsKeepsTheContent) {
    FormattedText source;
    source.setTextMeasurer(&measurer);
    source.setTimersDrivenByHand(true);
    source.setDevicePixelRatioOverride(1.0);
    source.setDefaultFontSize(10);
    source.setAllowPictures(true);
    source.resize(600, 400);
    source.Event_Open();
    FTDocument& from = *source.getDoc();
    source.setText(QStringLiteral("Bold\tplain link\rcentred\rlast"));
    const auto position = [&](int p, int o) { return from.newInsertionOffset(p, o); };
    from.changeBoldStyle(position(0, 0), position(0, 4), true);
    from.changeTextColor(position(0, 5), position(0, 10), QColor(200, 10, 10));
    from.ChangeHyperLink(position(0, 11), position(0, 15), QStringLiteral("https://example.com/a"), true);
    from.setInsertionPoint(1, 3, false);
    source.insertPicture(solidPicture(16, 12, Qt::green), QString());
    from.selectSegment(1, 0, 1, 1);
    from.setParagraphAlignment(2);
    from.selectSegment(position(0, 0), position(2, 4));
    source.editCopyAction();

    load(QString());
    control->editPasteAction();
    EXPECT_EQ(paragraphsXml(at(0, 0), at(2, 4)), [&] {
        static const QRegularExpression paragraphs(QStringLiteral("<Paragraphs>.*</Paragraphs>"),
                                                   QRegularExpression::DotMatchesEverythingOption);
        return paragraphs.match(from.getXML(position(0, 0), position(2, 4))).captured(0);
    }());
    EXPECT_EQ(pictureCount(1), 1);
    EXPECT_EQ(doc().getParagraph(1)->getAlignment(), 2);
}

namespace {

const char* const kRtfFixtures[] = {"abiword.rtf",
                                    "cyrillic_ansicpg1251.rtf",
                                    "fields_nested.rtf",
                                    "japanese_fcharset128.rtf",
                                    "libreoffice_writer.rtf",
                                    "pandoc.rtf",
                                    "picture_wrapped_hex.rtf",
                                    "stylesheet_before_colortbl.rtf",
                                    "textedit_cocoa.rtf"};

QString rtfFixture(const char* name) {
    // The RTF reader's own fixtures, beside this program's data folder.
    return QDir::cleanPath(
        qEnvironmentVariable("QUORVEL_TEST_DATA", QStringLiteral(QUORVEL_DEFAULT_TEST_DATA)) +
        QStringLiteral("/../../rtf/data/") + QLatin1String(name));
}

} // namespace

// RTF from other programs arrives whole through the clipboard: the same paragraphs and pictures as
// reading the file into a document of its own.
TEST_F(ClipboardTest, RtfFromOtherProgramsArrivesWhole) {
    for (const char* name : kRtfFixtures) {
        SCOPED_TRACE(name);
        const QByteArray bytes = fileBytes(rtfFixture(name));
        ASSERT_FALSE(bytes.isEmpty());
        FTDocument reference(control.get(), QColor(Qt::white));
        reference.deleteAll();
        reference.setRTF(QString::fromLatin1(bytes));
        QStringList expected;
        int pictures = 0;
        for (int i = 0; i < reference.getParagraphCount(); ++i) {
            expected << reference.getParagraph(i)->getText(false);
            const FTParagraph* p = reference.getParagraph(i);
            for (int k = 0; k < p->getItemCount(); ++k)
                pictures += dynamic_cast<FTPicture*>(p->getItem(k).get()) ? 1 : 0;
        }

        load(QString());
        auto data = std::make_unique<QMimeData>();
        data->setData(kRtfMime, bytes);
        putOnClipboard(std::move(data));
        control->editPasteAction();
        EXPECT_EQ(texts(), expected);
        int pasted = 0;
        for (int i = 0; i < doc().getParagraphCount(); ++i)
            pasted += pictureCount(i);
        EXPECT_EQ(pasted, pictures);
    }
    // The comparison takes the reader on trust; one file checked on its own.
    load(QString());
    auto data = std::make_unique<QMimeData>();
    data->setData(kRtfMime, fileBytes(rtfFixture("cyrillic_ansicpg1251.rtf")));
    putOnClipboard(std::move(data));
    control->editPasteAction();
    EXPECT_EQ(texts().value(0), QStringLiteral("Привет, мир!"));
}

// Raw 8-bit characters in pasted RTF are read in the code page the RTF names.
TEST_F(ClipboardTest, RawEightBitRtfIsReadInItsOwnCodePage) {
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"{\\rtf1\\ansi\\ansicpg1252 caf\xe9 na\xefve}", QStringLiteral("café naïve")},
        {"{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8\xe2\xe5\xf2}", QStringLiteral("Привет")},
        // Without a code page, the ANSI one.
        {"{\\rtf1\\ansi \xe0 la}", QStringLiteral("à la")},
    };
    for (const auto& [rtf, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        load(QString());
        auto data = std::make_unique<QMimeData>();
        data->setData(kRtfMime, rtf);
        putOnClipboard(std::move(data));
        control->editPasteAction();
        EXPECT_EQ(texts().value(0), expected);
    }
}

// Whatever a paste or a drop brings (named styles, bytes that only claim to be RTF, control characters),
// undo gives back the document exactly as it was, its registered styles included, and redo exactly the
// document the paste made.
TEST_F(ClipboardTest, UndoAndRedoOfAnyPasteOrDropAreExact) {
    using Formats = std::vector<std::pair<QString, QByteArray>>;
    const QString text = QStringLiteral("text/plain");
    const struct {
        const char* name;
        Formats formats;
        QString pasted;
    } cases[] = {
        {"RTF with a style sheet",
         {{kRtfMime,
           "{\\rtf1\\ansi{\\stylesheet{\\s1\\b Heading;}{\\*\\cs2\\i Emph;}}{\\s1 one}\\par {\\cs2 two}}"}},
         QStringLiteral("<one\rtwo>")},
        {"bytes that are not RTF under its name, beside text",
         {{kRtfMime, "plain\001\002 bytes\033"}, {text, "T"}},
         QStringLiteral("<T>")},
        {"bytes that are not RTF under its name alone", {{kRtfMime, "not\007rtf"}}, QStringLiteral("<>")},
        {"RTF holding control characters",
         {{kRtfMime, "{\\rtf1\\ansi a\\'01b\002c}"}},
         QStringLiteral("<abc>")},
        {"text holding control characters", {{text, "a\001b\033c"}}, QStringLiteral("<abc>")},
    };
    for (const auto& c : cases) {
        for (const bool drop : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (drop ? " dropped" : " pasted"));
            load(QStringLiteral("<>"));
            // A new text keeps the registered styles: those of an earlier case go.
            doc().clearCharacterStyles();
            doc().clearParagraphStyles();
            click(0, 1);
            const QString before = doc().getXML();
            auto data = std::make_unique<QMimeData>();
            for (const auto& [format, bytes] : c.formats)
                data->setData(format, bytes);
            if (drop) {
                dropAt(*data, 0, 1);
            } else {
                putOnClipboard(std::move(data));
                control->editPasteAction();
            }
            EXPECT_EQ(doc().getText(), c.pasted);
            expectUndoAndRedoExact(before);
            // Once more: the first redo made the state the second undo starts from.
            expectUndoAndRedoExact(before);
        }
    }
}

namespace {

// A control whose next immediate update fails, as a paste can fail halfway through.
class FailingControl : public FormattedText {
public:
    bool failNextUpdate = false;
    void update(bool compose, bool redraw) override {
        if (failNextUpdate) {
            failNextUpdate = false;
            throw std::runtime_error("the update failed");
        }
        FormattedText::update(compose, redraw);
    }
    using FormattedText::update;
};

} // namespace

// A paste of RTF that fails once the reader has split paragraphs and registered the RTF's styles
// puts back the document, its selection and its history exactly, and the control goes on working.
TEST_F(ClipboardTest, AFailedRtfPastePutsTheDocumentAndTheSelectionBack) {
    FailingControl failing;
    failing.setTextMeasurer(&measurer);
    failing.setTimersDrivenByHand(true);
    failing.setDevicePixelRatioOverride(1.0);
    failing.setDefaultFontSize(10);
    failing.setAllowPictures(true);
    failing.resize(600, 400);
    failing.Event_Open();
    FTDocument& d = *failing.getDoc();
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("paragraph %1 of the text").arg(i);
    failing.setText(lines.join(QLatin1Char('\r')));
    d.setInsertionPoint(20, 4, false);
    failing.insertPicture(solidPicture(10, 10), QString());
    d.selectSegment(19, 3, 21, 5);
    const QString before = d.getXML();
    const int history = failing.getUndoManager()->getUndoStackSize();

    auto data = std::make_unique<QMimeData>();
    data->setData(kRtfMime, "{\\rtf1\\ansi{\\stylesheet{\\s1\\b Heading;}}{\\s1 one}\\par two\\par three}");
    putOnClipboard(std::move(data));
    failing.failNextUpdate = true;
    EXPECT_THROW(failing.editPasteAction(), std::runtime_error);

    EXPECT_EQ(d.getXML(), before);
    FTInsertionOffset start(&d);
    FTInsertionOffset end(&d);
    ASSERT_TRUE(d.isSelected());
    d.getSelectionRange(start, end);
    EXPECT_EQ(start, d.newInsertionOffset(19, 3));
    EXPECT_EQ(end, d.newInsertionOffset(21, 5));
    EXPECT_EQ(failing.getUndoManager()->getUndoStackSize(), history);
    EXPECT_EQ(failing.cursor().shape(), Qt::ArrowCursor);

    failing.editPasteAction();
    EXPECT_EQ(d.getParagraph(19)->getText(false), QStringLiteral("parone"));
    EXPECT_EQ(d.getParagraph(21)->getText(false), QStringLiteral("threeraph 21 of the text"));
}

// The Edit menu asks after every key whether Paste is available. A control given the application's watch
// asks the clipboard only when it has changed, and every control given the same watch shares its answer; a
// control without one asks each time.
TEST_F(ClipboardTest, AWatchAsksTheClipboardOnlyWhenItChanged) {
    FTClipboardWatch watch;
    TestControl other;
    control->setClipboardWatch(&watch);
    other.setClipboardWatch(&watch);

    auto* text = new CountingMimeData;
    text->setText(QStringLiteral("x"));
    clipboard().setMimeData(text);
    const int before = text->asked;
    EXPECT_TRUE(control->isPasteActionAvailable());
    const int once = text->asked;
    EXPECT_GT(once, before);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(control->isPasteActionAvailable());
        EXPECT_TRUE(other.isPasteActionAvailable());
    }
    EXPECT_EQ(text->asked, once);

    // A change is seen at once, by both.
    auto unusable = std::make_unique<QMimeData>();
    unusable->setData(QStringLiteral("application/x-other"), "?");
    putOnClipboard(std::move(unusable));
    EXPECT_FALSE(control->isPasteActionAvailable());
    EXPECT_FALSE(other.isPasteActionAvailable());
    auto* again = new CountingMimeData;
    again->setText(QStringLiteral("y"));
    clipboard().setMimeData(again);
    EXPECT_TRUE(other.isPasteActionAvailable());

    control->setClipboardWatch(nullptr);
    const int cached = again->asked;
    EXPECT_TRUE(control->isPasteActionAvailable());
    const int unwatched = again->asked;
    EXPECT_GT(unwatched, cached);
    EXPECT_TRUE(control->isPasteActionAvailable());
    EXPECT_GT(again->asked, unwatched) << "a control without a watch asks each time";
}
