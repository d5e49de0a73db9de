#include "ParagraphTestSupport.h"

// ---- inserting at an offset ----

using FTParagraphInsertTest = ParagraphTest;

TEST_F(FTParagraphInsertTest, TypedTextGoesIntoTheRightRun) {
    auto p = paragraph();
    p->insertString(0, QStringLiteral("abc"));
    EXPECT_EQ(describe(*p), "abc");

    // At the boundary between two runs the earlier run takes the text...
    setItems(*p, {run("ab"), boldRun("cd")});
    p->insertString(2, QStringLiteral("X"));
    EXPECT_EQ(describe(*p), "abX,cd");

    // ...unless a saved empty run waits there with the typing style.
    setItems(*p, {run("ab"), savedEmptyRun(), boldRun("cd")});
    p->insertString(2, QStringLiteral("X"));
    EXPECT_EQ(describe(*p), "ab,X,cd");

    // After a tab that ends the paragraph a new run takes the text.
    setItems(*p, {run("ab"), tab()});
    p->insertString(3, QStringLiteral("X"));
    EXPECT_EQ(describe(*p), "ab,T,X");

    // Between two pictures a new run stands between them.
    setItems(*p, {run(""), picture(), picture(), run("")});
    p->insertString(1, QStringLiteral("X"));
    EXPECT_EQ(describe(*p), "_,P,X,P,_");
    EXPECT_EQ(p->getText(false), " X ");
}

TEST_F(FTParagraphInsertTest, TypingNeverExtendsALinkFromItsEnds) {
    auto link = run("link");
    link->ChangeHyperLink(QStringLiteral("http://example.org"), false);
    auto p = paragraph();
    setItems(*p, {link, run(" after")});
    p->insertString(2, QStringLiteral("XY"));
    EXPECT_EQ(describe(*p), "liXYnk, after") << "inside the link the link grows";

    p->updatePositions(false);
    p->insertString(6, QStringLiteral("Z"));
    EXPECT_EQ(describe(*p), "liXYnk,Z, after");
    EXPECT_FALSE(runAt(*p, 1)->isHyperlink());

    // At the paragraph's end: the link's attributes without its target.
    auto endLink = run("end");
    endLink->ChangeHyperLink(QStringLiteral("http://example.org"), false);
    endLink->bold = true;
    setItems(*p, {endLink});
    p->insertString(3, QStringLiteral("!"));
    EXPECT_EQ(describe(*p), "end,!");
    EXPECT_FALSE(runAt(*p, 1)->isHyperlink());
    EXPECT_TRUE(runAt(*p, 1)->bold);

    // A typing style taken over from a link does not make the typed text a link, and its empty
    // run gives the text its place rather than staying behind.
    auto linkStyle = savedEmptyRun();
    linkStyle->ChangeHyperLink(QStringLiteral("http://example.org"), false);
    linkStyle->italic = true;
    setItems(*p, {run("ab"), linkStyle});
    p->insertString(2, QStringLiteral("cd"));
    EXPECT_EQ(describe(*p), "ab,cd");
    EXPECT_FALSE(runAt(*p, 1)->isHyperlink());
    EXPECT_TRUE(runAt(*p, 1)->italic);

    // In front of a link's first character the text does not join the link either.
    auto front = run("front");
    front->ChangeHyperLink(QStringLiteral("http://example.org"), false);
    setItems(*p, {front});
    p->insertString(0, QStringLiteral(">"));
    EXPECT_EQ(p->getText(false), ">front");
    EXPECT_FALSE(runAt(*p, 0)->isHyperlink());
    EXPECT_TRUE(runAt(*p, 1)->isHyperlink());
}

TEST_F(FTParagraphInsertTest, TabTypedInsideARunCutsItAndLeavesAFollowerWithItsAttributes) {
    struct Case {
        int offset;
        const char* expected;
    };
    for (const Case c : {Case{2, "ab,T,_,cd"}, Case{4, "abcd,T,_"}, Case{0, "_,T,_,abcd"}}) {
        auto p = paragraph();
        setItems(*p, {boldRun("abcd")});
        p->insertTabCharacter(c.offset);
        EXPECT_EQ(describe(*p), c.expected) << "offset " << c.offset;
        p->updatePositions(false);
        EXPECT_TRUE(positionsTile(*p));
        const int follower = p->findItem(c.offset + 1, true);
        ASSERT_NE(runAt(*p, follower), nullptr);
        EXPECT_EQ(runAt(*p, follower)->getLength(), 0);
        EXPECT_TRUE(runAt(*p, follower)->bold) << "offset " << c.offset;
    }
    // The next typed text continues in the attributes of the text before the tab.
    auto p = paragraph();
    setItems(*p, {boldRun("abcd")});
    p->insertTabCharacter(2);
    p->insertString(3, QStringLiteral("X"));
    EXPECT_EQ(describe(*p), "ab,T,X,cd");
}

TEST_F(FTParagraphInsertTest, TabBetweenPicturesAndAtTheEnd) {
    auto p = paragraph();
    setItems(*p, {picture(), picture()});
    p->insertTabCharacter(1);
    EXPECT_EQ(describe(*p), "P,T,_,_,P");

    setItems(*p, {run("ab"), tab()});
    p->insertTabCharacter(3);
    EXPECT_EQ(describe(*p), "ab,T,T,_");
}

TEST_F(FTParagraphInsertTest, ObjectsGoBetweenTheTwoPartsOfARun) {
    auto p = paragraph();
    setItems(*p, {run("abcd")});
    p->insertObjects(2, {boldRun("XY"), tab()});
    EXPECT_EQ(describe(*p), "ab,XY,T,cd");

    setItems(*p, {picture(), picture()});
    p->insertObjects(1, {boldRun("X")});
    EXPECT_EQ(describe(*p), "P,X,_,P");

    p->clearItems(-1);
    control.allowPictures = false;
    p->insertObjects(0, {picture()});
    EXPECT_EQ(describe(*p), "_") << "a refused picture leaves one empty run";
}

TEST_F(FTParagraphInsertTest, PicturesAndTheirSwitch) {
    auto p = paragraph();
    setItems(*p, {run("abc")});
    p->insertPicture(0, picture());
    EXPECT_EQ(describe(*p), "_,P,abc");
    EXPECT_TRUE(positionsTile(*p));

    setItems(*p, {run("abc")});
    p->insertPicture(2, picture());
    EXPECT_EQ(describe(*p), "ab,P,c");

    control.allowPictures = false;
    setItems(*p, {run("abc")});
    p->updatePositions(false);
    p->insertPicture(1, picture());
    p->insertObject(0, picture(), true);
    EXPECT_EQ(describe(*p), "abc");
    EXPECT_EQ(p->getLength(), 3);
}

TEST_F(FTParagraphInsertTest, SplitItem) {
    auto p = paragraph();
    setItems(*p, {run("abcdef")});
    p->splitItem(0, 1);
    EXPECT_EQ(describe(*p), "_,abcdef");
    EXPECT_TRUE(positionsTile(*p));

    setItems(*p, {run("abcdef")});
    p->splitItem(0, 7);
    p->splitItem(5, 1);
    EXPECT_EQ(describe(*p), "abcdef");

    setItems(*p, {run("abc"), tab(), run("def")});
    EXPECT_EQ(p->findAndSplitSegment(6), 3);
    EXPECT_EQ(describe(*p), "abc,T,d,ef");
    EXPECT_TRUE(positionsTile(*p)) << "the two parts must carry their own positions";
    EXPECT_EQ(p->findAndSplitSegment(4), 2);
    EXPECT_EQ(p->findAndSplitSegment(40), p->getItemCount());
}

// ---- appending, deleting, cutting ----

using FTParagraphAppendDeleteTest = ParagraphTest;

TEST_F(FTParagraphAppendDeleteTest, AddObjectMergesLikeRunsAndDropsEmptyOnes) {
    auto p = paragraph();
    p->addObject(run("ab\r\ncd"));
    EXPECT_EQ(describe(*p), "abcd");
    p->addObject(tab());
    p->addObject(run(""));
    EXPECT_EQ(describe(*p), "abcd,T") << "an empty run is dropped once two items stand";
    p->addObject(marker());
    EXPECT_EQ(describe(*p), "abcd,T,M");
}

TEST_F(FTParagraphAppendDeleteTest, MergingIntoTheLastRunMarksTheParagraphDirty) {
    auto p = docParagraph(2);
    setItems(*p, {run("abc")});
    EXPECT_EQ(p->getLength(), 3);
    EXPECT_EQ(p->getText(false), "abc");
    document.dirty.clear();
    p->addObject(run("def"));
    EXPECT_EQ(describe(*p), "abcdef");
    EXPECT_EQ(p->getLength(), 6) << "the length cache must not survive the merge";
    EXPECT_EQ(p->getText(false), "abcdef");
    EXPECT_EQ(document.dirty, std::set<int>{2});
}

TEST_F(FTParagraphAppendDeleteTest, LengthsStayExactAcrossTheHeldRange) {
    // The paragraph keeps its length in 16 bits and adds its items up beyond that: edits that carry
    // a long paragraph over the edge, either way, must leave every reading exact.
    for (const int size : {65532, 65533, 65534, 65535, 70000}) {
        auto p = paragraph();
        setItems(*p, {run(QString(size, QLatin1Char('a'))), tab(), run("b")});
        int expected = size + 2;
        auto check = [&](const char* step) {
            EXPECT_EQ(p->getLength(), expected) << size << " after " << step;
            EXPECT_EQ(p->getLength(), p->getText(false).size()) << size << " after " << step;
        };
        check("setting the items");
        p->insertString(1, QStringLiteral("xy"));
        expected += 2;
        check("typing two characters");
        p->deleteSegment(2, 5);
        expected -= 4;
        check("deleting four");
        p->deleteCharacter(1);
        expected -= 1;
        check("deleting one");
        p->addObject(run(QString(3, QLatin1Char('c'))));
        expected += 3;
        check("appending a run");
        p->clearItems(0);
        expected = p->getItem(0)->getLength();
        check("dropping all items but the first");
        const auto copy = p->clone();
        EXPECT_EQ(copy->getLength(), expected) << size << " in a clone";
    }
}

TEST_F(FTParagraphAppendDeleteTest, AddTextSplitsAtTabsAndDropsLineEndings) {
    auto p = paragraph();
    p->addText(QStringLiteral("a\nb\t\tc"));
    EXPECT_EQ(describe(*p), "ab,TT,c");
    EXPECT_EQ(p->getText(false), "ab\t\tc");
}

TEST_F(FTParagraphAppendDeleteTest, AddParagraphJoinsTheFirstRun) {
    auto p = paragraph();
    auto other = paragraph();
    setItems(*p, {run("ab")});
    setItems(*other, {run("cd"), tab(), boldRun("ef")});
    p->addParagraph(*other);
    EXPECT_EQ(describe(*p), "abcd,T,ef");
    EXPECT_TRUE(positionsTile(*p));

    p->addParagraph(*p); // joining a paragraph to itself doubles it and nothing else
    EXPECT_EQ(p->getText(false), "abcd\tefabcd\tef");
}

TEST_F(FTParagraphAppendDeleteTest, DeleteCharacter) {
    auto p = paragraph();
    setItems(*p, {run("ab"), tab(), run("cd")});
    p->deleteCharacter(3);
    EXPECT_EQ(describe(*p), "ab,cd");
    p->deleteCharacter(1);
    EXPECT_EQ(p->getText(false), "bcd");
    p->deleteCharacter(99);
    EXPECT_EQ(p->getText(false), "bc");
    p->deleteCharacter(0);
    EXPECT_EQ(p->getText(false), "bc");
}

TEST_F(FTParagraphAppendDeleteTest, DeleteSegment) {
    struct Case {
        int first, last;
        const char* expected;
    };
    // abc, tab, de: positions 1-3, 4, 5-6.
    for (const Case c : {Case{2, 5, "a,e"}, Case{1, 6, "_,_"}, Case{0, 2, "c,T,de"}, Case{4, 4, "abc,de"},
                         Case{5, 3, "abc,T,de"}, Case{3, 99, "ab,_"}}) {
        auto p = paragraph();
        setItems(*p, {run("abc"), tab(), run("de")});
        p->deleteSegment(c.first, c.last);
        EXPECT_EQ(describe(*p), c.expected) << c.first << ".." << c.last;
        p->updatePositions(false);
        EXPECT_TRUE(positionsTile(*p)) << c.first << ".." << c.last;
    }
    auto p = paragraph();
    setItems(*p, {picture(), run("abc")});
    p->deleteSegment(1, 2);
    EXPECT_EQ(describe(*p), "_,bc") << "an empty run stands where the picture was";
}

// Where an edit needs a run and none stands beside it to copy (text after a tab that ends the paragraph, in
// front of a tab that opens it, in an empty paragraph, a deletion that ends at a tab), the new run takes
// the paragraph's style, as the paragraph's text reads in: never a run's built-in look.
TEST_F(FTParagraphAppendDeleteTest, RunsAnEditMakesFromNothingTakeTheParagraphsStyle) {
    auto style = std::make_shared<FTParagraphStyle>(&control);
    style->setFontName(QStringLiteral("Liberation Serif"));
    style->setFontSize(23);
    document.defaultStyle = style;
    const struct {
        const char* name;
        std::function<void(FTParagraph&)> edit;
    } cases[] = {
        {"typed after a closing tab",
         [this](FTParagraph& p) {
             setItems(p, {tab()});
             p.insertString(1, QStringLiteral("X"));
         }},
        {"typed in front of an opening tab",
         [this](FTParagraph& p) {
             setItems(p, {tab()});
             p.insertString(0, QStringLiteral("X"));
         }},
        {"typed into no items",
         [](FTParagraph& p) {
             p.clearItems(-1);
             p.insertString(0, QStringLiteral("X"));
         }},
        {"a deletion from a tab to a run's end",
         [this](FTParagraph& p) {
             setItems(p, {tab(), run("de")});
             p.deleteSegment(1, 3);
             p.optimizeParagraph();
             p.insertString(0, QStringLiteral("X"));
         }},
        {"a deletion from a tab to a tab",
         [this](FTParagraph& p) {
             setItems(p, {tab(), run("de"), tab()});
             p.deleteSegment(1, 4);
             p.optimizeParagraph();
             p.insertString(0, QStringLiteral("X"));
         }},
    };
    for (const auto& c : cases) {
        auto p = docParagraph();
        c.edit(*p);
        p->updatePositions(true);
        bool typed = false;
        for (int i = 0; i < p->getItemCount(); ++i) {
            if (auto* r = dynamic_cast<FTStyleRun*>(p->getItem(i).get()); r && r->getText(false) == "X") {
                typed = true;
                EXPECT_EQ(r->font(), QStringLiteral("Liberation Serif")) << c.name;
                EXPECT_EQ(r->fontSize(), 23) << c.name;
            }
        }
        EXPECT_TRUE(typed) << c.name << ": " << describe(*p).toStdString();
    }
}

TEST_F(FTParagraphAppendDeleteTest, DeletingEverythingClearsTheSpellingMark) {
    control.spellCheckWhileTyping = true;
    auto p = paragraph();
    setItems(*p, {run("abc")});
    p->makeSpellingDirty();
    ASSERT_TRUE(p->isSpellingDirty());
    p->deleteSegment(1, 3);
    EXPECT_EQ(describe(*p), "_");
    EXPECT_FALSE(p->isSpellingDirty());
}

TEST_F(FTParagraphAppendDeleteTest, GetLeftOvers) {
    struct Case {
        int position;
        const char* kept;
        const char* moved;
    };
    for (const Case c : {Case{7, "abc,T,de", "_"}, Case{1, "_", "abc,T,de"}, Case{2, "a", "bc,T,de"},
                         Case{4, "abc", "T,de"}, Case{5, "abc,T,_", "de"}}) {
        auto p = paragraph();
        setItems(*p, {run("abc"), tab(), run("de")});
        const auto moved = p->getLeftOvers(c.position);
        auto next = paragraph();
        next->clearItems(-1);
        next->addObjects(moved);
        EXPECT_EQ(describe(*p), c.kept) << "position " << c.position;
        EXPECT_EQ(describe(*next), c.moved) << "position " << c.position;
        EXPECT_EQ(p->getText(false) + next->getText(false), "abc\tde");
    }
    // At the first character of a run that follows a run, the new paragraph starts in the first
    // run's attributes.
    auto p = paragraph();
    setItems(*p, {boldRun("ab"), run("cd")});
    const auto moved = p->getLeftOvers(3);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_TRUE(dynamic_cast<FTStyleRun&>(*moved[0]).bold);
    EXPECT_EQ(moved[0]->getLength(), 0);
    EXPECT_EQ(moved[1]->getText(false), "cd");
}

TEST_F(FTParagraphAppendDeleteTest, ClearItems) {
    auto p = paragraph();
    setItems(*p, {run("ab"), tab(), run("cd")});
    EXPECT_EQ(p->getText(false), "ab\tcd");
    p->clearItems(2);
    EXPECT_EQ(describe(*p), "ab,T,cd");
    p->clearItems(0);
    EXPECT_EQ(describe(*p), "ab");
    EXPECT_EQ(p->getText(false), "ab");
    EXPECT_EQ(p->getLength(), 2);
    p->clearItems(-1);
    EXPECT_EQ(p->getItemCount(), 0);
}

// Replace All with a paragraph end in its text cuts the paragraph between its occurrences (of "ab" here),
// so that each is replaced in a short paragraph: inside a run, or in a row of tab-separated cells in front
// of the text behind a tab and the empty runs after it (colouring leaves one there), as long as none of
// those looks like that text, which the whole paragraph's edits would drop. Nothing else is a place. The
// items come out in order, the text whole.
TEST_F(FTParagraphAppendDeleteTest, ReplaceAllCutsBetweenOccurrences) {
    struct Case {
        const char* name;
        FTParagraph::ItemList items;
        std::vector<int> starts;
        // The paragraph's items, then each piece with the occurrence in front of it.
        const char* cut;
    };
    const Case cases[] = {
        {"inside a run", {run("ab xy ab")}, {0, 6}, "ab  | 0:xy ab"},
        {"a row of cells",
         {run("ab"), tab(), run("ab"), tab(), run("ab")},
         {0, 3, 6},
         "ab,T | 0:ab,T | 1:ab"},
        {"behind the empty run after a tab",
         {run("ab"), tab(), boldRun(""), run("ab"), tab(), boldRun(""), run("ab")},
         {0, 3, 6},
         "ab,T,_ | 0:ab,T,_ | 1:ab"},
        {"not behind an empty run in the look of the text",
         {run("ab"), tab(), run(""), run("ab"), tab(), boldRun(""), run("ab")},
         {0, 3, 6},
         "ab,T,_,ab,T,_ | 1:ab"},
        {"then inside the run behind the tab",
         {run("ab"), tab(), run("abxab")},
         {0, 3, 6},
         "ab,T | 0:abx | 1:ab"},
        {"not in front of a picture", {run("ab"), tab(), picture(), run("ab")}, {0, 4}, "ab,T,P,ab"},
    };
    for (const Case& c : cases) {
        auto p = paragraph();
        setItems(*p, c.items);
        const QString text = p->getText(false);
        const auto pieces = p->cutBetweenStretches(c.starts, 2);
        QString cut = describe(*p);
        QString cutText = p->getText(false);
        auto piece = paragraph();
        for (const auto& [stretch, items] : pieces) {
            setItems(*piece, items);
            cut += QStringLiteral(" | %1:").arg(stretch) + describe(*piece);
            cutText += piece->getText(false);
        }
        EXPECT_EQ(cut.toStdString(), c.cut) << c.name;
        EXPECT_EQ(cutText, text) << c.name;
        EXPECT_TRUE(positionsTile(*p)) << c.name;
    }
}

// ---- normal form ----

using FTParagraphNormalFormTest = ParagraphTest;

TEST_F(FTParagraphNormalFormTest, Rules) {
    struct Case {
        const char* name;
        std::function<FTParagraph::ItemList(ParagraphTest&)> items;
        const char* expected;
    };
    auto& self = *this;
    const std::vector<Case> cases = {
        {"no items", [](ParagraphTest&) { return FTParagraph::ItemList{}; }, "_"},
        {"single empty run", [&](ParagraphTest&) { return FTParagraph::ItemList{run("")}; }, "_"},
        {"single picture", [&](ParagraphTest&) { return FTParagraph::ItemList{picture()}; }, "_,P,_"},
        {"empty run of another style between like runs",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{run("a"), boldRun(""), run("b")};
         },
         "ab"},
        {"three like runs",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{run("a"), run("b"), run("c")};
         },
         "abc"},
        {"saved empty run between other styles",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{boldRun("a"), savedEmptyRun(), boldRun("b")};
         },
         "a,_,b"},
        {"unsaved empty run between other styles",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{boldRun("a"), run(""), boldRun("b")};
         },
         "ab"},
        {"empty run at the end after a run",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{run("a"), boldRun("")};
         },
         "a"},
        {"empty run at the end after a tab",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{run("a"), tab(), run("")};
         },
         "a,T,_"},
        {"empty run at the start before a run",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{boldRun(""), run("a")};
         },
         "a"},
        {"empty run at the start before a tab",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{run(""), tab()};
         },
         "_,T"},
        {"empty run of the next run's style after a tab",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{tab(), boldRun(""), boldRun("a")};
         },
         "T,a"},
        {"empty run of another style after a tab",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{tab(), run(""), boldRun("a")};
         },
         "T,_,a"},
        {"empty run between a run and a picture",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{run("a"), boldRun(""), picture(), run("b")};
         },
         "a,P,b"},
        {"empty run between two pictures",
         [&](ParagraphTest&) {
             return FTParagraph::ItemList{run("a"), picture(), run(""), picture(), run("b")};
         },
         "a,P,_,P,b"},
    };
    for (const Case& c : cases) {
        auto p = paragraph();
        setItems(*p, c.items(self));
        const QString before = p->getText(true);
        p->optimizeParagraph();
        EXPECT_EQ(describe(*p), c.expected) << c.name;
        EXPECT_EQ(p->getText(true), before) << c.name;
        EXPECT_TRUE(inNormalForm(*p)) << c.name;
    }
}

TEST_F(FTParagraphNormalFormTest, MergedRunsCollapseIntoTheFirstObject) {
    auto first = run("a");
    auto p = paragraph();
    setItems(*p, {first, run("b"), run("c")});
    p->optimizeParagraph();
    EXPECT_EQ(p->getItem(0).get(), first.get());
    EXPECT_EQ(first->getText(false), "abc");
}

TEST_F(FTParagraphNormalFormTest, RemoveMarkersAndEmptyRuns) {
    auto p = paragraph();
    setItems(*p, {run("ab"), marker(), run("cd")});
    p->removeMarkers();
    EXPECT_EQ(describe(*p), "abcd");

    setItems(*p, {run("")});
    p->removeEmptyStyleRuns();
    EXPECT_EQ(describe(*p), "_");
    EXPECT_TRUE(inNormalForm(*p));
}

// Undo gives a paragraph back the empty runs a state had: only unsaved empty runs change places,
// and a list whose other items do not line up is left alone.
TEST_F(FTParagraphNormalFormTest, EmptyRunsTakenAndGivenBack) {
    auto source = paragraph();
    setItems(*source, {run("a"), tab(), boldRun("")});
    const auto runs = source->getEmptyRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().first, 2);

    auto p = paragraph();
    setItems(*p, {run("a"), run(""), tab()});
    EXPECT_TRUE(p->replaceEmptyRuns(runs, 2));
    EXPECT_EQ(describe(*p), "a,T,_");
    EXPECT_TRUE(inNormalForm(*p));
    // The copy is the paragraph's own: changing the taken run changes nothing here.
    EXPECT_NE(p->getItem(2).get(), runs.front().second.get());

    setItems(*p, {run("a"), tab(), run("b")});
    EXPECT_FALSE(p->replaceEmptyRuns(runs, 2));
    EXPECT_EQ(describe(*p), "a,T,b");

    auto saved = savedEmptyRun();
    setItems(*p, {run("a"), tab(), saved});
    EXPECT_TRUE(p->replaceEmptyRuns({}, 3));
    EXPECT_EQ(p->getItem(2).get(), saved.get());
}
