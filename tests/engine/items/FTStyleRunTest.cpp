/*
 * Exercises a styled text run on its own: its font and size, editing inside its text, style codes,
 * named character styles, comparison, and its XML and RTF forms. Runs bound to a document come
 * from run(), which also gives them a position, and style() enters named styles in the document's
 * table, where binding by id finds them. The other tests construct a run on the control alone. For
 * XML, a run is written to an element and a second run is built from it, so both directions are
 * checked together. Font names are shared between runs through a counted store, which one test
 * measures.
 */
#include "ItemTestSupport.h"

#include "engine/foundation/FTFontName.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "rtf/RTFStyleAttributes.h"
#include "rtf/RTFWriter.h"

#include <QPainter>

namespace {

using WiredRun = Wired<FTStyleRun>;

class FTStyleRunTest : public ItemTest {
protected:
    // Positions in a paragraph start at 1, so with the default start an insertion offset equals
    // the index in the run's own text. Moving the run shifts that mapping, which the tail-reuse
    // tests depend on.
    std::shared_ptr<WiredRun> run(const QString& text, int start = 1) {
        auto r = std::make_shared<WiredRun>(&doc, &ctl, text, true);
        r->setPosition(start);
        return r;
    }
    // The style has to be in doc.styles before a run binds to its id. With no entry there, the run
    // records the number and its look stays as it was.
    std::shared_ptr<FTCharacterStyle> style(int id) {
        auto s = std::make_shared<FTCharacterStyle>(&ctl, QStringLiteral("S%1").arg(id));
        s->setId(id);
        doc.styles[id] = s;
        return s;
    }
    // The XML document dies when this returns, so the new run must have taken all it needs from
    // the element while it was being constructed.
    std::shared_ptr<FTStyleRun> readBack(FTStyleRun& r) {
        pugi::xml_document x;
        pugi::xml_node e = writeElement(r, x);
        return std::make_shared<FTStyleRun>(&ctl, e, true);
    }
};

// ---- construction, font and size ----

TEST_F(FTStyleRunTest, NewRunTakesTheFallbackFontAndDefaultSizeOnFirstRead) {
    FTStyleRun r(&ctl, true);
    EXPECT_EQ(r.getLength(), 0);
    EXPECT_EQ(r.font(), QStringLiteral("Arial"));
    EXPECT_EQ(r.fontSize(), 12);
    // The default is consulted on the first read of the size only. Changing it now must not alter
    // a run that has already answered 12.
    ctl.defaultFontSize = 20;
    EXPECT_EQ(r.fontSize(), 12) << "the size read once is fixed in the run";
    // Surrounding blanks are trimmed from a font name, so differently padded spellings come out as
    // one font.
    r.changeFont(QStringLiteral("  Courier  "));
    EXPECT_EQ(r.font(), QStringLiteral("Courier"));
}

// Each step starts exactly on a limit, where a step outwards must leave the size alone: 1000 stays
// 1000 and 1 stays 1.
TEST_F(FTStyleRunTest, SizeStepsStayWithinOneAndAThousand) {
    FTStyleRun r(&ctl, true);
    r.changeSize(1000);
    r.makeFontBigger();
    EXPECT_EQ(r.fontSize(), 1000);
    r.changeSize(1);
    r.makeFontSmaller();
    EXPECT_EQ(r.fontSize(), 1);
}

TEST_F(FTStyleRunTest, RunsShareTheirFontNamesAndLetThemGoWithTheLastRun) {
    // The store may already hold names used elsewhere, so the later counts are taken relative to
    // this one. The inner block ends the lives of all the runs before the final count.
    const int before = FTFontName::namesHeld();
    {
        auto readRun = [&](const char* font) {
            pugi::xml_document x;
            pugi::xml_node e = x.append_child("FTStyleRun");
            e.append_attribute("f") = font;
            return std::make_shared<FTStyleRun>(&ctl, e, true);
        };
        // The padding matters here: the first name must be trimmed before it is looked up, or it
        // would be held as a separate entry beside the second and the count would be three.
        auto a = readRun(" Run Test Family One ");
        auto b = readRun("Run Test Family One");
        auto c = readRun("Run Test Family Two");
        EXPECT_EQ(FTFontName::namesHeld(), before + 2) << "each name is held once, however many runs use it";
        EXPECT_EQ(a->font(), QStringLiteral("Run Test Family One"));

        // The clone must take its own hold on the name. Once a and b are gone it is the sole user,
        // and without that hold the name would vanish under it.
        auto kept = a->cloneRun();
        a.reset();
        b.reset();
        EXPECT_EQ(kept->font(), QStringLiteral("Run Test Family One"))
            << "the clone keeps the name its source let go";
        // This drops the last use of the first family and joins c on the second, so two held names
        // become one.
        kept->changeFont(QStringLiteral("Run Test Family Two"));
        EXPECT_EQ(FTFontName::namesHeld(), before + 1);
        EXPECT_TRUE(kept->isSameStyle(*c));
        c->changeFont(QString());
        EXPECT_EQ(c->font(), QStringLiteral("Arial")) << "no name takes the fallback";
    }
    EXPECT_EQ(FTFontName::namesHeld(), before);
}

// ---- text editing ----

TEST_F(FTStyleRunTest, DeletesOnSixCharacters) {
    // Arguments are positions, not counts. With the run at 1, deleteLeft(3) removes what lies
    // before position 3 and leaves "cdef", deleteRight(2) keeps everything up to position 2, and
    // deleteMid(2, 4) removes both ends as well, leaving "aef". Positions outside the text, such
    // as 7 or 0, change nothing.
    struct Case {
        const char* name;
        void (*op)(FTStyleRun&);
        const char* expected;
    } cases[] = {
        {"deleteLeft(3)", [](FTStyleRun& r) { r.deleteLeft(3); }, "cdef"},
        {"deleteRight(2)", [](FTStyleRun& r) { r.deleteRight(2); }, "ab"},
        {"deleteRight(7)", [](FTStyleRun& r) { r.deleteRight(7); }, "abcdef"},
        {"deleteMid(2, 4)", [](FTStyleRun& r) { r.deleteMid(2, 4); }, "aef"},
        {"deleteLeft(0)", [](FTStyleRun& r) { r.deleteLeft(0); }, "abcdef"},
        {"deleteText(3)", [](FTStyleRun& r) { r.deleteText(3); }, "abdef"},
    };
    for (const Case& c : cases) {
        FTStyleRun r(&ctl, QStringLiteral("abcdef"), true);
        r.setPosition(1);
        c.op(r);
        EXPECT_EQ(r.getText(false), QString::fromLatin1(c.expected)) << c.name;
        // The length is checked apart from the text because an edit has to keep the two in step.
        EXPECT_EQ(r.getLength(), static_cast<int>(strlen(c.expected))) << c.name;
    }
}

TEST_F(FTStyleRunTest, TypingAtOnePlaceReusesTheTailOnlyWhileItIsValid) {
    auto r = run(QStringLiteral("abcdef"));
    // The cut at offset 2 leaves "cdef" as the tail. The next character lands at offset 3,
    // directly after the X, so that tail can be used again without cutting the text a second time.
    r->insertText(2, QStringLiteral("X"));
    r->insertText(3, QStringLiteral("Y"));
    EXPECT_EQ(r->getText(false), QStringLiteral("abXYcdef"));
    EXPECT_EQ(r->getLength(), 8);
    r->insertText(0, QStringLiteral("0")); // elsewhere: the next one cuts afresh
    // After the insertion at the front the text is "0abXYcdef", and offset 5 falls behind the Y. A
    // tail kept from the earlier typing would no longer belong to the place being edited.
    r->insertText(5, QStringLiteral("Z"));
    EXPECT_EQ(r->getText(false), QStringLiteral("0abXYZcdef"));
}

TEST_F(FTStyleRunTest, RunThatMovedInItsParagraphDoesNotReuseAStaleTail) {
    auto r = run(QStringLiteral("abcdef"));
    r->insertText(2, QStringLiteral("X")); // "abXcdef"; the next insertion at offset 3 would reuse "cdef"
    r->setPosition(2);                     // an item before the run grew by one character
    // The index in the run is the offset less the characters before the run: 3 - (2 - 1) = 2.
    // Matching on the offset alone would wrongly treat this as continued typing after the X.
    r->insertText(3, QStringLiteral("Y")); // offset 3 is now between "b" and "X"
    EXPECT_EQ(r->getText(false), QStringLiteral("abYXcdef"));
}

TEST_F(FTStyleRunTest, SplitOnTabs) {
    // Each tab yields a tab item with a run on either side, even when that run has no text. Two
    // tabs alone therefore give five items, and empty text still gives one run, so the result is
    // never without a run to carry the style.
    struct Case {
        const char* text;
        QStringList kinds;
    } cases[] = {
        {"a\tb\tc", {"run:a", "tab", "run:b", "tab", "run:c"}},
        {"ab\t", {"run:ab", "tab", "run:"}},
        {"", {"run:"}},
        {"\t\t", {"run:", "tab", "run:", "tab", "run:"}},
        {"abc", {"run:abc"}},
        {"\tx", {"run:", "tab", "run:x"}},
    };
    for (const Case& c : cases) {
        FTStyleRun r(&ctl, QString::fromLatin1(c.text), true);
        // Bold is set before splitting to show that the pieces inherit the look of the run they
        // came from, empty pieces included.
        r.bold = true;
        QStringList kinds;
        for (const auto& item : r.splitOnTabs()) {
            if (auto* piece = dynamic_cast<FTStyleRun*>(item.get())) {
                EXPECT_TRUE(piece->bold);
                kinds << QStringLiteral("run:") + piece->getText(false);
            } else if (dynamic_cast<FTTab*>(item.get())) {
                kinds << QStringLiteral("tab");
            }
        }
        EXPECT_EQ(kinds, c.kinds) << c.text;
    }
}

TEST_F(FTStyleRunTest, BlankRunIsEmptyOnlyWhenNotStrict) {
    // Three spaces count as content under the strict test, while the loose one looks past blanks.
    FTStyleRun r(&ctl, QStringLiteral("   "), true);
    EXPECT_TRUE(r.isEmpty(false));
    EXPECT_FALSE(r.isEmpty(true));
}

TEST_F(FTStyleRunTest, CaseChangesLetTheLengthFollowTheText) {
    FTStyleRun r(&ctl, QStringLiteral("straße"), true);
    // Upper-casing turns the single ß into SS, so six characters become seven and a length kept
    // from before would be wrong. Lower-casing does not bring the ß back.
    r.changeToUpperCase();
    EXPECT_EQ(r.getText(false), QStringLiteral("STRASSE"));
    EXPECT_EQ(r.getLength(), 7);
    r.changeToLowerCase();
    EXPECT_EQ(r.getText(false), QStringLiteral("strasse"));
}

TEST_F(FTStyleRunTest, TitleCaseContinuesAWordBegunBeforeTheRun) {
    FTStyleRun r(&ctl, QStringLiteral("hello world"), true);
    // The argument is the text just before the run. Since "x" ends in a letter, "hello" is the
    // rest of a word and keeps its small h, while "world" begins a new one.
    r.changeToTitleCase(QStringLiteral("x"));
    EXPECT_EQ(r.getText(false), QStringLiteral("hello World"));
    FTStyleRun s(&ctl, QStringLiteral("hello wORLD"), true);
    // With nothing before the run its first word counts as a beginning. Letters after the first
    // are lowered too, so "wORLD" becomes "World".
    s.changeToTitleCase(QString());
    EXPECT_EQ(s.getText(false), QStringLiteral("Hello World"));
    EXPECT_EQ(s.getLength(), 11);
}

// ---- style codes ----

TEST_F(FTStyleRunTest, ScriptLevelsReduceAndRestoreTheSize) {
    FTStyleRun r(&ctl, QStringLiteral("x"), true);
    r.changeSize(12);
    r.changeStyle(StyleSuperscript, true);
    EXPECT_EQ(r.fontSize(), 7);
    EXPECT_EQ(r.getOriginalFontSize(), 12);
    EXPECT_EQ(r.scriptLevel, 1);
    // Going straight from superscript to subscript must reduce from the saved 12 again. Reducing
    // the current 7 would give 4 and lose the size to return to.
    r.changeStyle(StyleSubscript, true);
    EXPECT_EQ(r.fontSize(), 7);
    EXPECT_EQ(r.getOriginalFontSize(), 12);
    EXPECT_EQ(r.scriptLevel, -1);
    r.changeStyle(StyleSubscript, false);
    EXPECT_EQ(r.fontSize(), 12);
    EXPECT_EQ(r.scriptLevel, 0);
}

TEST_F(FTStyleRunTest, ScriptLevelEdgeCases) {
    FTStyleRun tiny(&ctl, QStringLiteral("x"), true);
    // The reduction takes size 1 down to 0, which stands for a size not yet set, and so the
    // control's default of 12 comes back.
    tiny.changeSize(1);
    tiny.changeStyle(StyleSuperscript, true);
    EXPECT_EQ(tiny.fontSize(), 12) << "a reduced size of 0 reads as the default";

    FTStyleRun plain(&ctl, QStringLiteral("x"), true);
    plain.changeSize(12);
    plain.changeStyle(StyleSuperscript, true);
    // Plain clears the level without restoring the size. The run then counts as an ordinary run of
    // size 7, and the next superscript reduces from there, giving 4.
    plain.changeStyle(StylePlain, true);
    EXPECT_EQ(plain.scriptLevel, 0);
    EXPECT_EQ(plain.fontSize(), 7) << "plain keeps the reduced size";
    plain.changeStyle(StyleSuperscript, true);
    EXPECT_EQ(plain.fontSize(), 4);

    FTStyleRun sized(&ctl, QStringLiteral("x"), true);
    sized.changeSize(12);
    sized.changeStyle(StyleSuperscript, true);
    // A size set while superscript is on replaces the visible size but not the saved one, so
    // switching superscript off returns to 12 and not to 18.
    sized.changeSize(18);
    EXPECT_EQ(sized.fontSize(), 18);
    sized.changeStyle(StyleSuperscript, false);
    EXPECT_EQ(sized.fontSize(), 12);
}

TEST_F(FTStyleRunTest, BoldItalicAndPlain) {
    FTStyleRun r(&ctl, QStringLiteral("x"), true);
    r.changeStyle(StyleBold, true);
    r.changeStyle(StyleItalic, true);
    r.changeStyle(StyleUnderline, true);
    r.changeColor(QColor(1, 2, 3));
    EXPECT_TRUE(r.bold && r.italic && r.underline);
    // Plain also resets the text colour to black, not to the colour the run had before.
    r.changeStyle(StylePlain, true);
    EXPECT_FALSE(r.bold || r.italic || r.underline);
    EXPECT_EQ(r.textColor, QColor(0, 0, 0));
}

// ---- named styles ----

TEST_F(FTStyleRunTest, UnbindingAfterTwoBindingsRestoresTheRunsOwnLook) {
    auto two = style(2);
    two->setBold(true);
    two->setTextColor(QColor(200, 0, 0));
    auto three = style(3);
    three->setItalic(true);
    three->setFontSize(20);
    auto r = run(QStringLiteral("text"));
    r->changeSize(12);
    r->changeColor(QColor(0, 0, 90));

    // The first binding saves the run's own look: size 12, dark blue, not bold. A second binding
    // must not save again, or the look of style 2 would be taken for the run's own.
    r->changeCharacterStyle(2);
    EXPECT_TRUE(r->bold);
    EXPECT_EQ(r->textColor, QColor(200, 0, 0));
    // Style 3 is laid over what style 2 left, not over the saved look, which is why the red from
    // style 2 is still there.
    r->changeCharacterStyle(3);
    EXPECT_EQ(r->getCharacterStyle(), 3);
    EXPECT_TRUE(r->italic);
    EXPECT_EQ(r->fontSize(), 20);
    EXPECT_EQ(r->textColor, QColor(200, 0, 0)) << "style 3 leaves the text colour open";

    // Id 0 unbinds: the saved look is put back as a whole and then dropped, leaving the pointer
    // null, so that a later binding can save afresh.
    r->changeCharacterStyle(0);
    EXPECT_EQ(r->getCharacterStyle(), 0);
    EXPECT_FALSE(r->bold);
    EXPECT_FALSE(r->italic);
    EXPECT_EQ(r->fontSize(), 12);
    EXPECT_EQ(r->textColor, QColor(0, 0, 90));
    EXPECT_EQ(r->getDefaultCharacterStyle(), nullptr);
}

// Binding to an id without a style is not an error. The number is kept, and nothing in the look
// changes.
TEST_F(FTStyleRunTest, UnregisteredStyleStoresTheIdOnly) {
    auto r = run(QStringLiteral("text"));
    r->changeCharacterStyle(99);
    EXPECT_EQ(r->getCharacterStyle(), 99);
    EXPECT_FALSE(r->bold);
}

TEST_F(FTStyleRunTest, StyleAppliesWhatItDefinesIncludingTheMark) {
    FTCharacterStyle s(&ctl, QStringLiteral("m"));
    // Only mark and background are defined in this style. Giving the style a mark colour is enough
    // to switch marking on in the run, and the text colour, left undefined, stays at the run's own
    // value.
    s.setMarkColor(QColor(0, 255, 0));
    s.setBackgroundColor(QColor(9, 9, 9));
    FTStyleRun r(&ctl, QStringLiteral("x"), true);
    r.changeColor(QColor(5, 5, 5));
    r.updateWithStyle(&s);
    EXPECT_TRUE(r.marked);
    EXPECT_EQ(r.extras().markColor, QColor(0, 255, 0));
    EXPECT_TRUE(r.useBackgroundColor());
    EXPECT_EQ(r.textColor, QColor(5, 5, 5));
}

TEST_F(FTStyleRunTest, CloneIsIndependentAndKeepsItsSavedLook) {
    auto two = style(2);
    two->setBold(true);
    auto r = run(QStringLiteral("abc"));
    r->changeCharacterStyle(2);
    r->changeMisspelledWord(true);
    auto c = r->cloneRun();
    EXPECT_EQ(c->getText(false), QStringLiteral("abc"));
    EXPECT_EQ(c->getId(), r->getId());
    EXPECT_EQ(c->getCharacterStyle(), 2);
    EXPECT_TRUE(c->misspelled);
    ASSERT_NE(c->getDefaultCharacterStyle(), nullptr);
    // The saved look must be a separate object. If both runs shared it, unbinding or rebinding one
    // could disturb what the other returns to.
    EXPECT_NE(c->getDefaultCharacterStyle(), r->getDefaultCharacterStyle());
    c->setText(QStringLiteral("zz"));
    EXPECT_EQ(r->getText(false), QStringLiteral("abc"));
}

TEST_F(FTStyleRunTest, CopyStyleDataBetweenRunsAndIntoStyles) {
    FTStyleRun a(&ctl, QStringLiteral("a"), true);
    a.bold = true;
    a.changeSize(30);
    a.ChangeHyperLink(QStringLiteral("h"), false);
    a.changeBackgroundColor(QColor(1, 1, 1));
    FTStyleRun b(&ctl, QStringLiteral("bbb"), true);
    // Copying moves the look only. The target keeps its text, and the hyperlink target travels
    // with the style while the background stays behind.
    a.copyStyleData(b);
    EXPECT_TRUE(b.bold);
    EXPECT_EQ(b.fontSize(), 30);
    EXPECT_EQ(b.extras().HyperLink, QStringLiteral("h"));
    EXPECT_FALSE(b.useBackgroundColor()) << "the background is not copied";
    EXPECT_EQ(b.getText(false), QStringLiteral("bbb"));

    FTCharacterStyle s(&ctl);
    // The same call on a style marks what it copies as defined, and the background remains
    // undefined there as well.
    a.copyStyleData(s);
    EXPECT_TRUE(s.isBoldDefined() && s.getBold());
    EXPECT_EQ(s.getFontSize(), 30);
    EXPECT_FALSE(s.isBackgroundColorDefined());
}

TEST_F(FTStyleRunTest, CopyStyleDataFromTheRtfReaderReducesScriptedSizes) {
    RTFStyleAttributes state;
    state.bold = true;
    state.font->font = QStringLiteral("Times");
    state.fontSize = 12;
    // The reader's state holds the unreduced size next to the level. The run has to reduce 12 to 7
    // itself and remember 12, just as changeStyle would.
    state.scriptLevel = 1;
    state.underline = true;
    state.useForegroundColor = true;
    state.textColor = QColor(0, 128, 0);
    FTStyleRun r(&ctl, QStringLiteral("x"), true);
    r.copyStyleData(state);
    EXPECT_EQ(r.font(), QStringLiteral("Times"));
    EXPECT_EQ(r.fontSize(), 7);
    EXPECT_EQ(r.getOriginalFontSize(), 12);
    EXPECT_TRUE(r.underline);
    EXPECT_EQ(r.textColor, QColor(0, 128, 0));
}

TEST_F(FTStyleRunTest, CharacterStyleMadeFromARunCapturesItsLook) {
    FTStyleRun r(&ctl, QStringLiteral("x"), true);
    r.changeFont(QStringLiteral("Courier"));
    r.changeSize(15);
    r.italic = true;
    r.changeMark(QColor(0, 0, 200));
    // A style taken from a run has no id or name yet. Text colour is defined even though the run
    // never set one, whereas the background is defined only if the run uses it.
    FTCharacterStyle s(&ctl, r);
    EXPECT_EQ(s.getId(), 0);
    EXPECT_TRUE(s.getStyleName().isEmpty());
    EXPECT_EQ(s.getFontName(), QStringLiteral("Courier"));
    EXPECT_EQ(s.getFontSize(), 15);
    EXPECT_TRUE(s.isItalicDefined() && s.getItalic());
    EXPECT_TRUE(s.isTextColorDefined());
    EXPECT_FALSE(s.isBackgroundColorDefined()) << "the run uses no background colour";
    // isMarkDefined answers two questions: the return value says whether the style decides about
    // marking, and the argument receives the decision.
    bool markOn = false;
    EXPECT_TRUE(s.isMarkDefined(markOn));
    EXPECT_TRUE(markOn);
    EXPECT_EQ(s.getMarkColor(), QColor(0, 0, 200));
    EXPECT_TRUE(r.isSameCharacterStyle(s));
}

// ---- comparison ----

TEST_F(FTStyleRunTest, Comparisons) {
    auto a = run(QStringLiteral("Word"));
    auto b = run(QStringLiteral("wORD"));
    EXPECT_TRUE(a->isSame(*b));
    b->changeCharacterStyle(7); // unregistered: only the id differs
    EXPECT_TRUE(a->isSameStyle(*b));
    b->changeStyle(StyleBold, true);
    EXPECT_FALSE(a->isSame(*b));
    FTTab tab(&ctl, false);
    EXPECT_FALSE(a->isSame(tab));

    FTCharacterStyle markOnly(&ctl, QStringLiteral("m"));
    markOnly.setMarkColor(QColor(1, 2, 3));
    // Writing the extra directly sets the colour without switching the mark on, which separates
    // the two for the comparison that follows.
    a->setExtra(&FTItemExtras::markColor, QColor(1, 2, 3));
    EXPECT_FALSE(a->marked);
    EXPECT_TRUE(a->isSameCharacterStyle(markOnly)) << "only the mark colour is compared";
    // A style that defines nothing has nothing to disagree with, so it matches even the bold run
    // b.
    FTCharacterStyle nothing(&ctl);
    EXPECT_TRUE(b->isSameCharacterStyle(nothing));
}

// ---- XML ----

TEST_F(FTStyleRunTest, WrittenAttributes) {
    FTStyleRun plain(&ctl, QStringLiteral("hi"), true);
    pugi::xml_document x;
    pugi::xml_node e = writeElement(plain, x);
    EXPECT_STREQ(e.name(), "FTStyleRun");
    // The exact count guards against default values being written: a plain run produces these six
    // attributes and no others.
    EXPECT_EQ(attributeCount(e), 6);
    for (const char* key : {"cuto", "f", "s", "os", "te", "t"})
        EXPECT_TRUE(e.attribute(key)) << key;

    auto r = run(QStringLiteral("hi"));
    r->changeStyle(StyleBold, true);
    r->changeStyle(StyleSuperscript, true);
    // Style 4 is not registered, yet its id must still be written, so the binding is not lost on
    // saving.
    r->changeCharacterStyle(4);
    pugi::xml_document y;
    pugi::xml_node f = writeElement(*r, y);
    EXPECT_STREQ(f.attribute("b").value(), "true");
    EXPECT_STREQ(f.attribute("sps").value(), "true");
    EXPECT_STREQ(f.attribute("cs").value(), "4");
    EXPECT_FALSE(f.attribute("sbs"));
}

TEST_F(FTStyleRunTest, RoundTrips) {
    // The second text mixes characters that XML must escape with ones outside Latin. The emoji
    // takes two UTF-16 units, and the length counts units, as QString::size does.
    const QString texts[] = {QString(), QStringLiteral("a \"quoted\" <b> & ü 漢字 😀")};
    for (const QString& t : texts) {
        FTStyleRun r(&ctl, t, true);
        r.changeSize(13);
        r.italic = true;
        auto back = readBack(r);
        EXPECT_EQ(back->getText(false), t);
        EXPECT_EQ(back->getLength(), t.size());
        EXPECT_EQ(back->fontSize(), 13);
        EXPECT_TRUE(back->italic);
        EXPECT_TRUE(back->isSameStyle(r));
    }
}

TEST_F(FTStyleRunTest, CustomHyperlinkColoursSurviveTheRoundTrip) {
    FTStyleRun r(&ctl, QStringLiteral("link"), true);
    r.ChangeHyperLink(QStringLiteral("http://example.org/?a=1&b=2"), false);
    // Every colour differs from the others, so values crossed over while writing or reading would
    // show up. The visited colour is the third argument.
    r.ChangeHyperLinkColor(QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9), QColor(10, 11, 12), false, true,
                           true, false);
    // The offset and blur are fractions that a double holds exactly, which allows them to be
    // compared for equality after passing through text.
    r.ChangeShadow(true, QColor(9, 8, 7), 2.5, 1.25, 60, 45);
    auto back = readBack(r);
    EXPECT_EQ(back->extras().HyperLink, r.extras().HyperLink);
    EXPECT_TRUE(back->extras().useCustomHyperLinkColor);
    EXPECT_EQ(back->extras().hyperLinkColorVisited, QColor(7, 8, 9));
    EXPECT_TRUE(back->extras().noHyperlinkUlNormal);
    EXPECT_TRUE(back->extras().noHyperlinkUlDisabled);
    EXPECT_FALSE(back->extras().noHyperlinkUlRollover);
    EXPECT_EQ(back->extras().shadowOffset, 2.5);
    EXPECT_EQ(back->extras().shadowBlur, 1.25);
    EXPECT_EQ(back->extras().shadowColor, QColor(9, 8, 7));
}

TEST_F(FTStyleRunTest, ReadingOddElements) {
    // With both script flags set, superscript wins, and the stored 7 is taken as already reduced.
    // Sizes of 0 or without a number fall back to 12, and text that cannot be decoded leaves the
    // run empty.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        QString text;
        int scriptLevel;
        int size;
    } cases[] = {
        {"plain text without encoding flag", {{"t", "plain <text>"}}, QStringLiteral("plain <text>"), 0, 12},
        {"both script flags", {{"sps", "true"}, {"sbs", "true"}, {"s", "7"}}, QString(), 1, 7},
        {"size 0", {{"s", "0"}}, QString(), 0, 12},
        {"size garbage", {{"s", "huge"}}, QString(), 0, 12},
        // Text from the clipboard: paragraph ends and control characters are kept out of the run.
        {"hostile text", {{"te", "true"}, {"t", "YQliDWMBZAo="}}, QStringLiteral("a\tbcd"), 0, 12},
        {"bad base64", {{"te", "true"}, {"t", "@@@"}}, QString(), 0, 12},
    };
    for (const Case& c : cases) {
        pugi::xml_document x;
        pugi::xml_node e = x.append_child("FTStyleRun");
        for (const auto& [k, v] : c.attributes)
            e.append_attribute(k) = v;
        FTStyleRun r(&ctl, e, true);
        EXPECT_EQ(r.getText(false), c.text) << c.name;
        EXPECT_EQ(r.getLength(), c.text.size()) << c.name;
        EXPECT_EQ(r.scriptLevel, c.scriptLevel) << c.name;
        EXPECT_EQ(r.fontSize(), c.size) << c.name;
        // None of the cases names a hyperlink colour, so the control's default has to be filled in
        // on reading.
        EXPECT_EQ(r.extras().hyperLinkColor, ctl.defaultHyperLinkColor()) << c.name;
    }
}

TEST_F(FTStyleRunTest, BoundRunReadBackHasNoSavedLook) {
    auto two = style(2);
    two->setBold(true);
    auto r = run(QStringLiteral("x"));
    r->changeCharacterStyle(2);
    pugi::xml_document x;
    pugi::xml_node e = writeElement(*r, x);
    WiredRun back(&doc, &ctl, e, true);
    EXPECT_EQ(back.getCharacterStyle(), 2);
    EXPECT_TRUE(back.bold);
    // The saved look is not part of the XML. Bold was read as the run's own attribute, so
    // unbinding clears the id and has nothing to restore.
    back.changeCharacterStyle(0);
    EXPECT_EQ(back.getCharacterStyle(), 0);
    EXPECT_TRUE(back.bold);
}

// ---- RTF ----

TEST_F(FTStyleRunTest, SuperscriptRunCarriesItsUnreducedSizeToRtf) {
    auto r = run(QStringLiteral("sup"));
    r->changeSize(12);
    r->changeStyle(StyleSuperscript, true);
    r->changeStyle(StyleBold, true);
    RTFWriter writer;
    writer.newParagraph();
    r->getRTF(writer);
    const QString rtf = writer.getRTF();
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\super"))) << rtf.toStdString();
    // RTF gives sizes in half points, so 24 stands for the full 12. The reader applies the
    // superscript reduction itself, and writing the 7 would shrink the text twice.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\fs24"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\b"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("sup"))) << rtf.toStdString();
}

} // namespace
