// Paragraphs with the same attributes share one block of them. What these tests hold against that:
// a change reaches only the paragraph it is made on, every value is kept to the last bit (including
// values that compare equal without being the same), and XML, RTF, copies, new paragraphs made from
// a template and restoring the attributes (as undo does) give what the paragraph holds. The lengths
// derived from the spaces before and after follow every change.

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"

#include "engine/document/FTDocument.h"
#include "engine/layout/FTLine.h"
#include "engine/paragraph/FTParagraph.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Attributes = FTUtilities::ParagraphAttributes;

// Compares the bit patterns, because == takes 0.0 and -0.0 as equal and would hide a lost sign.
bool sameDouble(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The colour's spec and its stored components, without the rounding of QColor's comparison.
bool sameColour(const QColor& a, const QColor& b) {
    // Two whites of different spec stop here, before their components, which may well be equal,
    // are looked at.
    if (a.spec() != b.spec())
        return false;
    float a1, a2, a3, a4, b1, b2, b3, b4;
    a.getRgbF(&a1, &a2, &a3, &a4);
    b.getRgbF(&b1, &b2, &b3, &b4);
    return a1 == b1 && a2 == b2 && a3 == b3 && a4 == b4;
}

::testing::AssertionResult sameBits(const Attributes& a, const Attributes& b) {
    // Goes through the attributes one by one instead of using their own ==. An attribute added to
    // the struct must be added here too, or these tests will not notice when it is lost or leaks
    // into another paragraph.
    const bool same = a.alignment == b.alignment && a.paragraphStyle == b.paragraphStyle &&
                      a.pageBreak == b.pageBreak && sameDouble(a.lineSpacing, b.lineSpacing) &&
                      sameDouble(a.afterParagraphSpace, b.afterParagraphSpace) &&
                      sameDouble(a.beforeParagraphSpace, b.beforeParagraphSpace) &&
                      sameDouble(a.firstIndent, b.firstIndent) && sameDouble(a.leftMargin, b.leftMargin) &&
                      sameDouble(a.rightMargin, b.rightMargin) && sameColour(a.backgroundColor, b.backgroundColor);
    if (same)
        return ::testing::AssertionSuccess();
    // Both sides can look alike in this message: the stream shortens the doubles, and name() gives
    // the colour without its spec.
    return ::testing::AssertionFailure()
           << "a: " << a.alignment << " " << a.lineSpacing << " " << a.beforeParagraphSpace << " "
           << a.afterParagraphSpace << " " << a.firstIndent << " " << a.leftMargin << " " << a.rightMargin
           << " " << a.backgroundColor.name().toStdString() << " " << a.pageBreak << "; b: " << b.alignment
           << " " << b.lineSpacing << " " << b.beforeParagraphSpace << " " << b.afterParagraphSpace << " "
           << b.firstIndent << " " << b.leftMargin << " " << b.rightMargin << " "
           << b.backgroundColor.name().toStdString() << " " << b.pageBreak;
}

// One way to change a paragraph; the name goes into the trace, so that a failure inside the loops
// tells which case it belongs to.
struct AttributeChange {
    const char* name;
    std::function<void(FTParagraph&)> apply;
};

// Each changes at least one attribute of a new paragraph, through the ways the engine has.
const std::vector<AttributeChange>& attributeChanges() {
    // Built on the first call and shared by the tests after that. Each case must leave a value
    // that differs in its bits from a new paragraph's, or the first test reports that the case
    // changes nothing.
    static const std::vector<AttributeChange> changes = {
        {"alignment", [](FTParagraph& p) { p.setAlignment(AlignmentRight); }},
        {"line spacing", [](FTParagraph& p) { p.setLineSpacing(1.5); }},
        {"space before", [](FTParagraph& p) { p.setBeforeSpace(0.25); }},
        {"space after", [](FTParagraph& p) { p.setAfterSpace(0.2); }},
        {"negative zero before", [](FTParagraph& p) { p.setBeforeSpace(-0.0); }},
        {"first indent", [](FTParagraph& p) { p.setFirstIndent(-0.5); }},
        {"margins", [](FTParagraph& p) {
             // One third has no finite binary or decimal form, so any rounding on the way, for
             // example in the XML text, shows up as a different value.
             p.setLeftMargin(1.0 / 3.0);
             p.setRightMargin(0.5);
         }},
        {"background", [](FTParagraph& p) { p.setBackgroundColor(QColor(10, 20, 30)); }},
        {"page break", [](FTParagraph& p) { p.setPageBreak(true); }},
        {"everything at once", [](FTParagraph& p) {
             // Works on a copy of the whole set and hands it back in one call; paragraphStyle is
             // not assigned and so stays the paragraph's own.
             Attributes values = p.getParagraphAttributes();
             values.alignment = AlignmentCenter;
             values.lineSpacing = 2.0;
             values.beforeParagraphSpace = 0.125;
             values.afterParagraphSpace = 0.375;
             values.firstIndent = 0.25;
             values.leftMargin = 0.75;
             values.rightMargin = 0.5;
             values.backgroundColor = QColor(200, 220, 240);
             values.pageBreak = true;
             p.setParagraphAttributes(values);
             p.makeDirty();
         }},
    };
    return changes;
}

// Holds one document for the changes and room for a second one that reads back what the first
// wrote. Each document has a control and a measurer of its own, declared before it so that they
// outlive it. The tests load three equal paragraphs, change the middle one and look at its
// neighbours, which are the ones to suffer if a change were written into a shared block.
class FTParagraphAttributeSharingTest : public ::testing::Test {
protected:
    void SetUp() override { doc = makeDocument(control, measurer); }
    // Each document goes while its control is still alive, and the control's pointer is cleared
    // afterwards so that it does not keep the address of a destroyed document. In tests that make
    // no second document, resetting other does nothing.
    void TearDown() override {
        other.reset();
        otherControl.document = nullptr;
        doc.reset();
        control.document = nullptr;
    }

    // The control gets its measurer before the document is built on it, and the document's address
    // before the calls that work on the text. Both documents come from here, so they start with
    // the same page of 3 x 11 inches without margins and their XML and RTF can be compared as
    // whole strings.
    static std::unique_ptr<FTDocument> makeDocument(HeadlessControl& c, FixedWidthMeasurer& m) {
        c.measurer = &m;
        auto d = std::make_unique<FTDocument>(&c, QColor(255, 255, 255));
        c.document = d.get();
        d->deleteAll();
        d->setPageSize(3.0, 11.0);
        d->setMargins(0.0, 0.0, 0.0, 0.0);
        return d;
    }

    // Three paragraphs of one line each, made alike, composed.
    void load() {
        doc->setText(QStringLiteral("one\rtwo\rsix"));
        doc->compose();
    }
    FTParagraph* at(int index) { return doc->getParagraph(index); }

    // The text composed again; the heights must follow what the paragraphs hold now.
    static ::testing::AssertionResult heightsFollowSpaces(FTParagraph& p) {
        // The order matters: the paragraph is marked dirty so that composing does its work, and
        // the height is added up from the composed lines.
        p.makeDirty();
        p.composeLines();
        p.computeHeight();
        const double before = p.getBeforeParagraphSpace() * 72.0;
        const double after = p.getAfterParagraphSpace() * 72.0;
        double lines = 0.0;
        for (int i = 0; i < p.getLineCount(); ++i)
            lines += p.getLine(i)->getHeight(1.0);
        // The comparison is exact, without a tolerance, so the expected values are formed by the
        // same multiplication by 72: a space of 0.25 gives 18 and one of 0.2 gives 0.2 * 72.0 with
        // whatever rounding that has.
        if (p.getBeforeParagraphSpaceLength() != before || p.getAfterParagraphSpaceLength() != after)
            return ::testing::AssertionFailure() << "lengths " << p.getBeforeParagraphSpaceLength() << ", "
                                                 << p.getAfterParagraphSpaceLength() << " for " << before
                                                 << ", " << after;
        // getHeight(true) counts the space before and getHeight(false) leaves it out; the space
        // after is in both. With 0.25 before, the two differ by 18.
        if (p.getHeight(true) != lines + before + after || p.getHeight(false) != lines + after)
            return ::testing::AssertionFailure() << "height " << p.getHeight(true) << " for " << lines << " + "
                                                 << before << " + " << after;
        return ::testing::AssertionSuccess();
    }

    FixedWidthMeasurer measurer;
    HeadlessControl control;
    std::unique_ptr<FTDocument> doc;
    FixedWidthMeasurer otherMeasurer;
    HeadlessControl otherControl;
    std::unique_ptr<FTDocument> other;
};

TEST_F(FTParagraphAttributeSharingTest, AChangeReachesOnlyItsParagraphAndUndoingItRestoresEveryBit) {
    for (const AttributeChange& change : attributeChanges()) {
        SCOPED_TRACE(change.name);
        load();
        // These are copies by value, so they keep the state before the change whatever happens to
        // the paragraphs later.
        const Attributes first = at(0)->getParagraphAttributes();
        const Attributes middle = at(1)->getParagraphAttributes();
        const Attributes last = at(2)->getParagraphAttributes();
        // The paragraphs must start out alike, or there would be no common block for the change to
        // leak through.
        ASSERT_TRUE(sameBits(first, middle));

        change.apply(*at(1));
        const Attributes changed = at(1)->getParagraphAttributes();
        EXPECT_FALSE(sameBits(changed, middle)) << "the case changes nothing";
        EXPECT_TRUE(sameBits(at(0)->getParagraphAttributes(), first));
        EXPECT_TRUE(sameBits(at(2)->getParagraphAttributes(), last));
        EXPECT_TRUE(heightsFollowSpaces(*at(1)));

        // A paragraph made from the changed one takes its values and keeps them when the changed one
        // goes back.
        FTParagraph* made = doc->addNewParagraph(at(1));
        EXPECT_TRUE(sameBits(made->getParagraphAttributes(), changed));

        // Puts the whole earlier set back in one call, as undo does. The new paragraph was made
        // from the changed values, so it must not go back along with its template.
        at(1)->setParagraphAttributes(middle);
        at(1)->makeDirty();
        EXPECT_TRUE(sameBits(at(1)->getParagraphAttributes(), middle));
        EXPECT_TRUE(heightsFollowSpaces(*at(1)));
        EXPECT_TRUE(sameBits(made->getParagraphAttributes(), changed));
        EXPECT_TRUE(heightsFollowSpaces(*made));
    }
}

TEST_F(FTParagraphAttributeSharingTest, XmlRtfAndCopiesGiveWhatTheParagraphHolds) {
    for (const AttributeChange& change : attributeChanges()) {
        SCOPED_TRACE(change.name);
        load();
        change.apply(*at(1));
        const Attributes changed = at(1)->getParagraphAttributes();

        auto copy = at(1)->clone();
        EXPECT_TRUE(sameBits(copy->getParagraphAttributes(), changed));
        // Gives the copy its neighbour's attributes; if the copy wrote into a block it shares with
        // the original, the original would lose its change here.
        copy->setParagraphAttributes(at(0)->getParagraphAttributes());
        EXPECT_TRUE(sameBits(at(1)->getParagraphAttributes(), changed)) << "the copy's change reached it";

        const QString xml = doc->getXML();
        const QString rtf = doc->getRTF();
        other = makeDocument(otherControl, otherMeasurer);
        other->setXML(xml);
        ASSERT_EQ(other->getParagraphCount(), 3);
        for (int i = 0; i < 3; ++i) {
            // Uses the attributes' own ==, not sameBits, so this asks for equal values after
            // reading and not for equal bits.
            EXPECT_TRUE(other->getParagraph(i)->getParagraphAttributes() == at(i)->getParagraphAttributes())
                << "paragraph " << i;
        }
        // Writing the second document again must give the very same text, which also covers
        // whatever the attribute comparison above does not look at.
        EXPECT_EQ(other->getXML(), xml);
        EXPECT_EQ(other->getRTF(), rtf);
        EXPECT_TRUE(heightsFollowSpaces(*other->getParagraph(1)));

        // Read back, the paragraphs are apart as well.
        other->getParagraph(1)->setAlignment(AlignmentCenter);
        // Paragraphs 0 and 2 were both left unchanged and so were read with equal attributes,
        // which makes them the likeliest to share a block; the new margin of 0 must not appear in
        // 2.
        other->getParagraph(0)->setLeftMargin(0.125);
        EXPECT_EQ(other->getParagraph(2)->getParagraphAttributes(), at(2)->getParagraphAttributes());
        EXPECT_EQ(other->getParagraph(0)->getLeftMargin(), 0.125);
        EXPECT_EQ(other->getParagraph(1)->getAlignment(), AlignmentCenter);
        // Without this, the next assignment would destroy the old document only after the new one
        // had been built on the same control.
        other.reset();
    }
}

TEST_F(FTParagraphAttributeSharingTest, ValuesSetOneAfterAnotherKeepTheirOwnBits) {
    // More distinct sets in a row than a reader would meet, then the first set again.
    doc->setText(QStringLiteral("a\rb\rc\rd\re\rf\rg\rh"));
    // Paragraphs 0 to 6 get 0, 0.125 and so on up to 0.75, and paragraph 7 then returns to the 0
    // of the first. Multiples of 0.125 are exact in binary, so the checks can ask for equality.
    for (int i = 0; i < 7; ++i)
        at(i)->setLeftMargin(0.125 * i);
    at(7)->setLeftMargin(0.0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(at(i)->getLeftMargin(), 0.125 * i) << i;
    EXPECT_EQ(at(7)->getLeftMargin(), 0.0);

    // Values that compare equal without being the same stay apart: 0.0 and -0.0, and a plain and an
    // extended white, which QColor takes as equal.
    at(0)->setFirstIndent(0.0);
    at(1)->setFirstIndent(-0.0);
    at(2)->setFirstIndent(0.0);
    // The sign has to be read with signbit, since an equality check would pass for either zero.
    EXPECT_FALSE(std::signbit(at(0)->getFirstIndent()));
    EXPECT_TRUE(std::signbit(at(1)->getFirstIndent()));
    EXPECT_FALSE(std::signbit(at(2)->getFirstIndent()));

    const QColor plain(255, 255, 255);
    const QColor extended = plain.convertTo(QColor::ExtendedRgb);
    ASSERT_EQ(plain, extended) << "the two colours should compare equal for this case to matter";
    ASSERT_FALSE(sameColour(plain, extended));
    // New paragraphs start with plain white, which lets paragraph 4, whose background is never
    // set, serve as the untouched neighbour below.
    ASSERT_TRUE(sameColour(at(3)->getBackgroundColor(), plain));
    at(3)->setBackgroundColor(extended);
    // Paragraph 5 goes to the extended white and back to the plain one. A setter that skipped
    // values QColor calls equal would leave paragraph 3 plain, and one that skipped only the
    // second step would leave paragraph 5 extended.
    at(5)->setBackgroundColor(extended);
    at(5)->setBackgroundColor(plain);
    EXPECT_TRUE(sameColour(at(3)->getBackgroundColor(), extended));
    EXPECT_TRUE(sameColour(at(4)->getBackgroundColor(), plain));
    EXPECT_TRUE(sameColour(at(5)->getBackgroundColor(), plain));
}

} // namespace
