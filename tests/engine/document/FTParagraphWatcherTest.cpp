#include "DocumentTestSupport.h"

#include "engine/document/FTParagraphWatcher.h"

#include <array>
#include <vector>

namespace {

// Records what the document reports, as texts of the paragraphs at the time of the call.
class RecordingWatcher : public FTParagraphWatcher {
public:
    void paragraphChanged(FTParagraph& paragraph) override { changed.insert(&paragraph); }
    void paragraphRemoved(FTParagraph& paragraph) override {
        changed.erase(&paragraph);
        removed << paragraph.getText(false);
    }
    void allParagraphsRemoved() override {
        changed.clear();
        ++clears;
    }
    void documentDestroyed() override { destroyed = true; }

    QStringList changedTexts() const {
        QStringList texts;
        for (const FTParagraph* paragraph : changed)
            texts << paragraph->getText(false);
        texts.sort();
        return texts;
    }
    void reset() {
        changed.clear();
        removed.clear();
        clears = 0;
    }

    std::set<FTParagraph*> changed;
    QStringList removed;
    int clears = 0;
    bool destroyed = false;
};

class FTParagraphWatcherTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc->addParagraphWatcher(&watcher);
        setParagraphs({"one", "two", "three"});
        doc->compose();
        watcher.reset();
    }
    void TearDown() override {
        if (doc)
            doc->removeParagraphWatcher(&watcher);
        DocumentTest::TearDown();
    }

    RecordingWatcher watcher;
};

TEST_F(FTParagraphWatcherTest, ReportsTheParagraphsAnEditChangesEvenWhenItComposesThem) {
    putCaret(1, 3);
    doc->insertString(QStringLiteral("!"), nullptr);
    EXPECT_EQ(watcher.changedTexts(), QStringList{"two!"});

    watcher.reset();
    putCaret(0, 3);
    doc->insertString(QStringLiteral("\rnew"), nullptr);
    // The new paragraph is reported; the one split at its end keeps its text.
    EXPECT_TRUE(watcher.changedTexts().contains(QStringLiteral("new")));

    // Deleting a selection composes before it returns; what it changed is reported all the same.
    watcher.reset();
    doc->selectSegment(at(0, 1), at(2, 2));
    doc->deleteSelected();
    EXPECT_FALSE(doc->hasDirtyParagraphs());
    EXPECT_EQ(texts(), (QStringList{"oo!", "three"}));
    EXPECT_EQ(watcher.changedTexts(), QStringList{"oo!"});
    EXPECT_EQ(watcher.removed.size(), 2);
}

TEST_F(FTParagraphWatcherTest, ReportsAWholeNewTextAsOneClearing) {
    setParagraphs({"a", "b"});
    EXPECT_EQ(watcher.clears, 1);
    EXPECT_EQ(watcher.changedTexts(), (QStringList{"a", "b"}));
    EXPECT_TRUE(watcher.removed.isEmpty());
}

// A watcher that takes a marking of every paragraph as one report.
class WholesaleWatcher : public RecordingWatcher {
public:
    void allParagraphsChanged(FTDocument& document) override {
        ++wholesale;
        paragraphsThen = document.getParagraphCount();
    }
    int wholesale = 0;
    int paragraphsThen = 0;
};

TEST_F(FTParagraphWatcherTest, MarkingEveryParagraphIsOneReport) {
    WholesaleWatcher wholesale;
    doc->addParagraphWatcher(&wholesale);
    // A new text: the clearing, then one report once every new paragraph is in the list.
    setParagraphs({"a", "b", "c", "d"});
    EXPECT_EQ(wholesale.clears, 1);
    EXPECT_EQ(wholesale.wholesale, 1);
    EXPECT_EQ(wholesale.paragraphsThen, 4);
    EXPECT_TRUE(wholesale.changed.empty());
    // A new width marks every paragraph again.
    doc->markAllParagraphsDirty();
    EXPECT_EQ(wholesale.wholesale, 2);
    EXPECT_TRUE(wholesale.changed.empty());
    // One paragraph at a time is reported as before.
    putCaret(1, 1);
    doc->insertString(QStringLiteral("!"), nullptr);
    EXPECT_EQ(wholesale.wholesale, 2);
    EXPECT_EQ(wholesale.changedTexts(), QStringList{"b!"});
    // A watcher without a wholesale reading of its own is told of each paragraph in turn.
    watcher.reset();
    doc->markAllParagraphsDirty();
    EXPECT_EQ(watcher.changedTexts(), (QStringList{"a", "b!", "c", "d"}));
    doc->removeParagraphWatcher(&wholesale);
}

// A watcher that takes whole paragraphs leaving together as one report.
class RangeWatcher : public RecordingWatcher {
public:
    void paragraphsRemoved(FTDocument& document, int first, int count) override {
        ranges.push_back({first, count, document.getParagraphCount()});
    }
    std::vector<std::array<int, 3>> ranges;
};

TEST_F(FTParagraphWatcherTest, ParagraphsTakenOutTogetherAreOneReport) {
    RangeWatcher range;
    doc->addParagraphWatcher(&range);
    setParagraphs({"a", "b", "c", "d", "e"});
    watcher.reset();
    // Told while every paragraph is still listed, and not again one by one.
    const std::vector<FTParagraphPtr> taken = doc->takeParagraphs(1, 3);
    EXPECT_EQ(range.ranges, (std::vector<std::array<int, 3>>{{1, 3, 5}}));
    EXPECT_TRUE(range.removed.isEmpty());
    // A watcher without a reading of its own is told of each paragraph in turn.
    EXPECT_EQ(watcher.removed, (QStringList{"b", "c", "d"}));
    EXPECT_EQ(texts(), (QStringList{"a", "e"}));
    // Both go on hearing of what follows.
    range.reset();
    putCaret(0, 1);
    doc->insertString(QStringLiteral("!"), nullptr);
    EXPECT_EQ(range.changedTexts(), QStringList{"a!"});
    EXPECT_EQ(watcher.changedTexts(), QStringList{"a!"});
    doc->removeParagraphWatcher(&range);
}

TEST_F(FTParagraphWatcherTest, TellsItsWatchersWhenItGoes) {
    RecordingWatcher late;
    doc->addParagraphWatcher(&late);
    doc->removeParagraphWatcher(&watcher);
    doc.reset();
    control.document = nullptr;
    EXPECT_TRUE(late.destroyed);
    EXPECT_FALSE(watcher.destroyed);
}

} // namespace
