// The window's paragraphs after an edit, coloured or not, hold the runs and draw the lines that opening
// the same text afresh gives them.

#include "WindowTestSupport.h"

#include "app/AppPrefs.h"
#include "editor/LiveWordCount.h"
#include "editor/myLabelClass.h"

#include "engine/items/FTStyleRun.h"
#include "engine/layout/FTLine.h"
#include "engine/paragraph/FTItemKinds.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QTest>

using namespace window_test;

namespace {

// What a list of items shows: each stretch of text in one look as "text|colour|font|size", a tab as "TAB".
// Runs of no text show nothing, and neighbouring runs in one look show as one stretch.
QStringList looks(const std::vector<std::shared_ptr<FTObject>>& items) {
    QStringList shown;
    QString lastLook;
    for (const auto& item : items) {
        if (FTItemKinds::isTab(*item)) {
            for (int i = 0; i < item->getLength(); ++i)
                shown << QStringLiteral("TAB");
            lastLook.clear();
        } else if (FTStyleRun* run = FTItemKinds::asRun(item)) {
            if (run->getLength() == 0)
                continue;
            const QString look =
                QStringLiteral("|%1|%2|%3").arg(run->textColor.name(), run->font()).arg(run->fontSize());
            if (look == lastLook)
                shown.back().insert(shown.back().size() - look.size(), run->getText(false));
            else
                shown << run->getText(false) + look;
            lastLook = look;
        } else {
            shown << QStringLiteral("OTHER");
            lastLook.clear();
        }
    }
    return shown;
}

// Every paragraph's text in its looks, and what each of its composed lines draws; with `measures`, how wide
// and high each line is too.
QStringList describeWindow(FTDocument& document, bool measures = false) {
    QStringList out;
    for (int p = 0; p < document.getParagraphCount(); ++p) {
        FTParagraph& paragraph = *document.getParagraph(p);
        std::vector<std::shared_ptr<FTObject>> items;
        for (int i = 0; i < paragraph.getItemCount(); ++i)
            items.push_back(paragraph.getItem(i));
        out << looks(items);
        for (int l = 0; l < paragraph.getLineCount(); ++l) {
            FTLine& line = *paragraph.getLine(l);
            std::vector<std::shared_ptr<FTObject>> drawn;
            for (int i = 0; i < line.getItemCount(); ++i)
                drawn.push_back(line.getItem(i));
            QString shown = QStringLiteral("line %1").arg(l);
            if (measures)
                shown += QStringLiteral(" (%1 x %2)").arg(line.getWidth(1.0)).arg(line.getHeight(1.0));
            out << shown + QStringLiteral(": ") + looks(drawn).join(QLatin1Char(' '));
        }
        out << QStringLiteral("--");
    }
    return out;
}

class WindowRunsAfterEdits : public WindowTest {
protected:
    // A window on the file, shown, active and with the editor focused, as an author types into it.
    docWindow* shown(const QString& name, const QByteArray& bytes) {
        docWindow* window = openFile(name, bytes);
        window->resize(640, 400);
        window->show();
        QApplication::setActiveWindow(window);
        (void)QTest::qWaitForWindowActive(window);
        window->ftcArea->setFocus();
        QCoreApplication::processEvents();
        return window;
    }
    // The window's runs and lines (with `measures`, their widths and heights too) once the event loop has
    // served what the edit asked for, against a window opened afresh on the same text.
    void expectAsFresh(docWindow* window, const std::string& name, bool measures = false) {
        QCoreApplication::processEvents();
        const QStringList edited = describeWindow(doc(window), measures);
        QString text = doc(window).getText();
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        docWindow* fresh = shown(QStringLiteral("fresh.md"), text.toUtf8());
        EXPECT_EQ(edited, describeWindow(doc(fresh), measures)) << name;
        fresh->close();
        QCoreApplication::processEvents();
    }
    bool focused(docWindow* window) const { return QApplication::focusWidget() == window->ftcArea; }
};

// Every way of taking out a selection that joins two paragraphs colours the joined paragraph as
// opening its text colours it, before it is drawn: the code span that the join closes included.
TEST_F(WindowRunsAfterEdits, DeletingAcrossAParagraphEndColoursTheJoinedParagraphAsAfresh) {
    enum class Way {
        Backspace,
        Delete,
        WordBackward,
        WordForward,
        Cut,
        TypeOver,
        PasteOver,
        EditDelete,
        Move
    };
    const struct {
        const char* name;
        Way way;
    } cases[] = {{"Backspace", Way::Backspace},
                 {"Delete", Way::Delete},
                 {"Ctrl+Backspace at a paragraph's start", Way::WordBackward},
                 {"Ctrl+Delete at a paragraph's end", Way::WordForward},
                 {"Cut", Way::Cut},
                 {"typing over", Way::TypeOver},
                 {"pasting over", Way::PasteOver},
                 {"Edit > Delete", Way::EditDelete},
                 {"moving the selection", Way::Move}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool byWord = c.way == Way::WordBackward || c.way == Way::WordForward;
        docWindow* window =
            shown(QStringLiteral("doc.md"), byWord ? "ab `c\n` gh\nzz\n" : "ab `cd\nef` gh\nzz\n");
        if (!focused(window))
            GTEST_SKIP() << "this platform gives no keyboard focus";
        FTDocument& document = doc(window);
        FormattedText* editor = window->ftcArea;
        if (byWord)
            document.setInsertionPoint(c.way == Way::WordBackward ? 1 : 0, c.way == Way::WordBackward ? 0 : 5,
                                       true);
        else
            document.selectSegment(0, 5, 1, 2);
        switch (c.way) {
        case Way::Backspace:
            QTest::keyClick(editor, Qt::Key_Backspace);
            break;
        case Way::Delete:
            QTest::keyClick(editor, Qt::Key_Delete);
            break;
        case Way::WordBackward:
            QTest::keyClick(editor, Qt::Key_Backspace, Qt::ControlModifier);
            break;
        case Way::WordForward:
            QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
            break;
        case Way::Cut:
            QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
            break;
        case Way::TypeOver:
            QTest::keyClicks(editor, QStringLiteral("y"));
            break;
        case Way::PasteOver:
            QApplication::clipboard()->setText(QStringLiteral("y"));
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::EditDelete:
            app->runEnablingPass();
            app->menus().item(QStringLiteral("EditClear"))->trigger();
            break;
        case Way::Move:
            editor->handleMoveContent(document.newInsertionOffset(0, 5), document.newInsertionOffset(1, 2),
                                      document.newInsertionOffset(2, 1));
            break;
        }
        ASSERT_NE(document.getText(), QStringLiteral("ab `cd\ref` gh\rzz\r"));
        expectAsFresh(window, c.name);
        window->close();
        QCoreApplication::processEvents();
    }
}

// With the colouring off, Replace All cuts and joins paragraphs next to tabs (the text before and after a
// tab, a tab itself, a tab and a paragraph end in the replacement) into the runs opening the text gives.
TEST_F(WindowRunsAfterEdits, WithoutColouringReplaceAllAroundTabsLeavesWhatOpeningGives) {
    AppPrefs::write(*app->prefs, AppPrefs::useColorSyntaxing, false);
    const char* const texts[] = {"a\tb x\n", "\tx\n", "x\t\n", "a\tx\tb\n", "\t\tx y\n", "ab\t\tcd\n"};
    const char* const finds[] = {"x", "\t", "x\t", "\tx", "b\t"};
    const char* const replacements[] = {"1\r2", "\r", "1\r", "\r2", "\t\r\t"};
    for (const char* text : texts) {
        for (const char* find : finds) {
            for (const char* replacement : replacements) {
                const std::string name = std::string(text) + " | " + find + " | " + replacement;
                docWindow* window = shown(QStringLiteral("doc.md"), QByteArray(text));
                ftcMarkdown* editor = window->ftcArea;
                FTInsertionOffset unset;
                unset.clear();
                if (editor->replaceAllRecorded(QString::fromUtf8(find), QString::fromUtf8(replacement), unset,
                                               unset, QStringLiteral("Replace")) > 0) {
                    editor->textChangedByCommand();
                    editor->update(true, true);
                    expectAsFresh(window, name);
                }
                window->close();
                QCoreApplication::processEvents();
            }
        }
    }
}

// Replace All without a paragraph end over rows of cells and over prose, coloured, with the live count on: a
// word that is a whole cell, one inside a cell or a sentence, one inside code, bold or a link, first and
// last in a row, rows long enough to wrap; replaced by a word, by several or by nothing. Each paragraph
// comes out coloured and broken into lines as opening the text gives it, and counted as counting the text
// afresh counts it; its Undo gives back the text and its look as they were.
TEST_F(WindowRunsAfterEdits, ReplaceAllInCellsAndProseLeavesWhatOpeningGivesAndCountsIt) {
    app->prefs->setBoolean(QStringLiteral("livewordcount"), true);
    AppPrefs::write(*app->prefs, AppPrefs::useColorSyntaxing, true);
    QByteArray text;
    for (int row = 0; row < 12; ++row) {
        text += "target\tcell " + QByteArray::number(row) + "\ttarget\ta targeted word\t`target`\t**target**";
        if (row % 3 == 0)
            text += "\tand a cell long enough to wrap the row onto a second line of the window target";
        text += "\n";
    }
    text += "A sentence where the target stands inside, [a target](http://example.org/) and *target*.\n"
            "\ttarget\n"
            "target\n";
    const char* const replacements[] = {"word", "", "two words"};
    for (const char* replacement : replacements) {
        SCOPED_TRACE(std::string("by \"") + replacement + "\"");
        docWindow* window = shown(QStringLiteral("doc.md"), text);
        ftcMarkdown* editor = window->ftcArea;
        const QStringList opened = describeWindow(doc(window));
        const QString openedText = doc(window).getText();
        FTInsertionOffset unset;
        unset.clear();
        ASSERT_GT(editor->replaceAllRecorded(QStringLiteral("target"), QString::fromUtf8(replacement), unset,
                                             unset, QStringLiteral("Replace")),
                  50);
        editor->textChangedByCommand();
        editor->update(true, true);
        QCoreApplication::processEvents();
        expectAsFresh(window, "replaced");
        EXPECT_EQ(window->status->getText(), LiveWordCount(doc(window)).statusText(true)) << "replaced";
        editor->_EditUndo_Action();
        QCoreApplication::processEvents();
        EXPECT_EQ(doc(window).getText(), openedText);
        EXPECT_EQ(describeWindow(doc(window)), opened) << "undone";
        EXPECT_EQ(window->status->getText(), LiveWordCount(doc(window)).statusText(true)) << "undone";
        window->close();
        QCoreApplication::processEvents();
    }
}

// With the colouring off, the text the engine puts in takes the editor's font and size as the text it
// opens in: the paragraphs a Replace All cuts at a paragraph end next to tabs, text pasted with tabs
// and typed over, and the text an Undo puts back after the font changed.
TEST_F(WindowRunsAfterEdits, WithoutColouringWhatTheEnginePutsInTakesTheEditorsFont) {
    enum class Edit { ReplaceWithParagraphEnd, PasteTabsAndTypeOver, UndoAfterANewFont };
    const struct {
        const char* name;
        Edit edit;
        QByteArray text;
    } cases[] = {
        {"Replace All with a paragraph end over tabs", Edit::ReplaceWithParagraphEnd, "one x\t\ttwo x\t\n"},
        {"pasted tabs typed over", Edit::PasteTabsAndTypeOver, "some text\n"},
        {"Undo after a new font", Edit::UndoAfterANewFont, "first line\nsecond line\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppPrefs::write(*app->prefs, AppPrefs::useColorSyntaxing, false);
        AppPrefs::write(*app->prefs, AppPrefs::textSize, 14);
        docWindow* window = shown(QStringLiteral("doc.md"), c.text);
        if (!focused(window))
            GTEST_SKIP() << "this platform gives no keyboard focus";
        ftcMarkdown* editor = window->ftcArea;
        switch (c.edit) {
        case Edit::ReplaceWithParagraphEnd: {
            FTInsertionOffset unset;
            unset.clear();
            ASSERT_GT(editor->replaceAllRecorded(QStringLiteral("x"), QStringLiteral("1\r2"), unset, unset,
                                                 QStringLiteral("Replace")),
                      0);
            editor->textChangedByCommand();
            editor->update(true, true);
            break;
        }
        case Edit::PasteTabsAndTypeOver:
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral("q"));
            QTest::keyClick(editor, Qt::Key_Backspace);
            QApplication::clipboard()->setText(QStringLiteral("\tin\ttabs\n\t\tmore"));
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral("word"));
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral("fffff"));
            break;
        case Edit::UndoAfterANewFont:
            doc(window).selectSegment(0, 2, 1, 3);
            QTest::keyClick(editor, Qt::Key_Backspace);
            AppPrefs::write(*app->prefs, AppPrefs::textSize, 20);
            app->updateAllDocuments();
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(paragraphs(window).first(), QStringLiteral("first line"));
            break;
        }
        expectAsFresh(window, c.name);
        window->close();
        QCoreApplication::processEvents();
    }
}

// Whole paragraphs that an Undo or a Redo puts back, lines and all, come back drawn as opening the text
// draws them, coloured or not, when the font, the size or the colouring changed while they were out of the
// text: the paragraph a deletion from inside the first paragraph to inside the third took out, and the
// paragraphs a Replace All with a paragraph end replaced and made. Nothing changed, the paragraph the
// deletion took keeps the lines it was composed in.
TEST_F(WindowRunsAfterEdits, WhatUndoAndRedoPutBackIsDrawnInTheEditorsLookOfNow) {
    enum class Way { UndoDeletion, UndoReplaceAll, RedoReplaceAll };
    enum class Change { Nothing, Size, Font, Colouring };
    const struct {
        const char* name;
        Way way;
        QByteArray text;
        QString after;
    } ways[] = {{"Undo of a deletion across a whole paragraph", Way::UndoDeletion, "aaa\n**bbb** x\nccc\n",
                 QStringLiteral("aaa\r**bbb** x\rccc\r")},
                {"Undo of Replace All", Way::UndoReplaceAll, "one x\n**two** x\n",
                 QStringLiteral("one x\r**two** x\r")},
                {"Redo of Replace All", Way::RedoReplaceAll, "one x\n**two** x\n",
                 QStringLiteral("one 1\r2\r**two** 1\r2\r")}};
    const struct {
        const char* name;
        Change change;
    } changes[] = {{"nothing changed", Change::Nothing},
                   {"a new size", Change::Size},
                   {"a new font", Change::Font},
                   {"the colouring switched", Change::Colouring}};
    const QString startFont = AppPrefs::read(*app->prefs, AppPrefs::textFont);
    for (const bool colouring : {false, true}) {
        for (const auto& c : changes) {
            for (const auto& w : ways) {
                SCOPED_TRACE(std::string(w.name) + ", " + c.name +
                             (colouring ? ", coloured" : ", uncoloured"));
                AppPrefs::write(*app->prefs, AppPrefs::useColorSyntaxing,
                                c.change == Change::Colouring ? !colouring : colouring);
                AppPrefs::write(*app->prefs, AppPrefs::textFont, startFont);
                AppPrefs::write(*app->prefs, AppPrefs::textSize, 14);
                docWindow* window = shown(QStringLiteral("doc.md"), w.text);
                if (!focused(window))
                    GTEST_SKIP() << "this platform gives no keyboard focus";
                ftcMarkdown* editor = window->ftcArea;
                const FTParagraph* whole = doc(window).getParagraph(1);
                const FTLine* wholeLine = whole->getLine(0);
                ASSERT_NE(wholeLine, nullptr);
                if (w.way == Way::UndoDeletion) {
                    doc(window).selectSegment(0, 1, 2, 1);
                    QTest::keyClick(editor, Qt::Key_Backspace);
                } else {
                    FTInsertionOffset unset;
                    unset.clear();
                    ASSERT_EQ(editor->replaceAllRecorded(QStringLiteral("x"), QStringLiteral("1\r2"), unset,
                                                         unset, QStringLiteral("Replace")),
                              2);
                    editor->textChangedByCommand();
                    editor->update(true, true);
                    if (w.way == Way::RedoReplaceAll)
                        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
                }
                // Composed and drawn in the look they leave in.
                QCoreApplication::processEvents();
                editor->repaint();
                switch (c.change) {
                case Change::Nothing:
                    break;
                case Change::Size:
                    AppPrefs::write(*app->prefs, AppPrefs::textSize, 20);
                    break;
                case Change::Font: {
                    const QStringList families = QFontDatabase::families();
                    const auto other =
                        std::find_if(families.begin(), families.end(), [editor](const QString& f) {
                            return f != editor->DefaultFont() && !f.contains(QLatin1Char('[')) &&
                                   QFontDatabase::isSmoothlyScalable(f);
                        });
                    ASSERT_NE(other, families.end());
                    AppPrefs::write(*app->prefs, AppPrefs::textFont, *other);
                    break;
                }
                case Change::Colouring:
                    AppPrefs::write(*app->prefs, AppPrefs::useColorSyntaxing, colouring);
                    break;
                }
                if (c.change != Change::Nothing)
                    app->updateAllDocuments();
                if (w.way == Way::RedoReplaceAll)
                    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                else
                    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
                ASSERT_EQ(doc(window).getText(), w.after);
                if (w.way == Way::UndoDeletion && c.change == Change::Nothing) {
                    ASSERT_EQ(doc(window).getParagraph(1), whole);
                    QCoreApplication::processEvents();
                    EXPECT_EQ(whole->getLine(0), wholeLine) << "composed again";
                }
                expectAsFresh(window, w.name, true);
                window->close();
                QCoreApplication::processEvents();
            }
        }
    }
}

} // namespace
