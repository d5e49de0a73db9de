// The selection clipboard's offer of a long article: Select All and a Shift-key selection hold only their
// range until a program pastes, and what is pasted is the text the selection held when it was offered,
// or nothing once that text has changed.

#include "WindowTestSupport.h"

#include "control/FTSelectionClipboard.h"
#include "control/FTSelectionOffer.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTest>

#include <memory>

using namespace window_test;

namespace {

class HeldOffers : public FTSelectionClipboard {
public:
    void offer(std::unique_ptr<QMimeData> data) override { held = std::move(data); }
    QString text() const override { return held ? held->text() : QString(); }
    const FTSelectionOffer* offer() const { return dynamic_cast<const FTSelectionOffer*>(held.get()); }
    std::unique_ptr<QMimeData> held;
};

// About 14 MB of Markdown in paragraphs of a few hundred characters, as a long article holds it.
QByteArray longArticle() {
    const QByteArray paragraph =
        "Some *emphasis*, a [link](https://example.org/page) and `code` in a paragraph of an article that "
        "runs on for a while before it ends, as paragraphs of prose do.\n\n# A heading\n\n- an item\n";
    QByteArray article;
    article.reserve(14 * 1024 * 1024 + paragraph.size());
    for (int n = 0; article.size() < 14 * 1024 * 1024; ++n)
        article += QByteArray::number(n) + ' ' + paragraph;
    return article;
}

class SelectionOffer : public WindowTest {
protected:
    SelectionOffer() : article(longArticle()) {
        window = openFile(QStringLiteral("long.md"), article);
        window->resize(640, 420);
        window->show();
        editor().setSelectionClipboard(&clipboard);
        settle();
    }
    ~SelectionOffer() override {
        if (window)
            editor().setSelectionClipboard(nullptr);
    }

    ftcMarkdown& editor() { return *window->ftcArea; }
    // Runs the event loop until the background work (composing, colouring, counting) has had its turns.
    static void settle() {
        for (int i = 0; i < 20; ++i)
            QTest::qWait(5);
    }
    // The selection's text as a paste gives it.
    QString selectedText() {
        FTDocument& document = doc(window);
        FTInsertionOffset start(&document);
        FTInsertionOffset end(&document);
        document.getSelectionRange(start, end);
        return document.getText(start, end).replace(QChar(13), QChar(10));
    }
    void shiftKeys(Qt::Key key, int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&editor(), key, Qt::ShiftModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor(), &release);
    }

    QByteArray article;
    docWindow* window = nullptr;
    HeldOffers clipboard;
};

} // namespace

TEST_F(SelectionOffer, SelectAllAndShiftKeysOfferTheirTextOnlyWhenAPasteAsks) {
    editor().selectAll();
    ASSERT_NE(clipboard.offer(), nullptr);
    settle();
    EXPECT_FALSE(clipboard.offer()->holdsText()) << "Select All";
    EXPECT_TRUE(clipboard.held->hasText());
    EXPECT_FALSE(clipboard.offer()->holdsText()) << "being asked which kinds it offers";
    // The file's text, line ends and all: the article ends with a line end, its last paragraph empty.
    EXPECT_EQ(clipboard.text(), QString::fromUtf8(article));
    EXPECT_TRUE(clipboard.offer()->holdsText());
    EXPECT_EQ(clipboard.held->data(QStringLiteral("text/plain")), article);

    FTDocument& document = doc(window);
    document.deselectAll();
    document.setInsertionPoint(3, 5, true);
    document.setMovingEndFromCaret();
    shiftKeys(Qt::Key_Down, 4);
    ASSERT_NE(clipboard.offer(), nullptr);
    settle();
    EXPECT_FALSE(clipboard.offer()->holdsText()) << "a Shift-key selection";
    FTInsertionOffset start(&document);
    FTInsertionOffset end(&document);
    document.getSelectionRange(start, end);
    const QString selected = document.getText(start, end).replace(QChar(13), QChar(10));
    EXPECT_FALSE(selected.isEmpty());
    EXPECT_EQ(clipboard.text(), selected);
}

TEST_F(SelectionOffer, TextChangedBeforeAPasteAsksIsNeverOfferedAsTheSelections) {
    FTDocument& document = doc(window);
    document.setInsertionPoint(0, 0, true);
    document.setMovingEndFromCaret();
    shiftKeys(Qt::Key_End, 1);
    const QString line = selectedText();
    ASSERT_FALSE(line.isEmpty());
    // Once asked, the offer keeps its text whatever the document does next.
    EXPECT_EQ(clipboard.text(), line);
    QTest::keyClicks(&editor(), QStringLiteral("x"));
    EXPECT_EQ(clipboard.text(), line);

    // Asked only after the text changed: it offers nothing rather than the text now in its range.
    document.deselectAll();
    document.setInsertionPoint(0, 0, true);
    document.setMovingEndFromCaret();
    shiftKeys(Qt::Key_End, 1);
    QTest::keyClick(&editor(), Qt::Key_Right);
    QTest::keyClicks(&editor(), QStringLiteral("y"));
    settle();
    EXPECT_FALSE(clipboard.held->hasText());
    EXPECT_EQ(clipboard.text(), QString());

    // A window's new width lays the text out again and leaves it as it was: the offer still holds it.
    shiftKeys(Qt::Key_Home, 1);
    const QString typed = selectedText();
    ASSERT_FALSE(typed.isEmpty());
    window->resize(520, 420);
    settle();
    EXPECT_EQ(clipboard.text(), typed);
}

TEST_F(SelectionOffer, AnOfferOutlivesItsDocumentWithoutText) {
    editor().selectAll();
    // The window goes without asking: its text is the file's.
    window->setContentsChanged(false);
    ASSERT_NE(clipboard.offer(), nullptr);
    std::unique_ptr<QMimeData> kept = std::move(clipboard.held);
    editor().setSelectionClipboard(nullptr);
    window->close();
    window = nullptr;
    flushDeletions();
    EXPECT_FALSE(kept->hasText());
    EXPECT_EQ(kept->text(), QString());
}
