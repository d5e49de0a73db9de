/*
 * Each step draws an operation, applies it to the paragraph and, where the characters change, to
 * the string, and returns a description for the history printed on failure. The test body then
 * compares the two sides, and after every fifth edit normalises the paragraph and compares again.
 * All random values come from one generator that is seeded anew for each sequence, so a failing
 * seed replays the same edits in the same build. Adding, removing or reordering a draw changes
 * what the seeds produce.
 */
#include "ParagraphTestSupport.h"

#include <pugixml.hpp>

#include <random>

// Random sequences of inserts, deletes, cuts, joins and range formatting against a plain string
// model: after every edit the paragraph holds exactly the model's characters with item positions
// that tile it, and normalisation (as composition runs it) keeps every character and leaves the
// normal form.

namespace {

// The expected state as plain characters: position n of the paragraph is index n - 1 here.
// Formatting, markers and empty runs leave no trace in it, so operations that touch only those do
// not change the model.
class Model {
public:
    // The paragraph's text with picture codes: a picture is NUL, a tab is a tab.
    QString text;

    // Matches getText(false), which shows a picture as a space. The replacement works on a copy,
    // so the model keeps its NUL codes for comparison with getText(true).
    QString withoutPictureCodes() const {
        QString t = text;
        t.replace(QChar(0), QLatin1Char(' '));
        return t;
    }
};

} // namespace

class FTParagraphPropertyTest : public ParagraphTest {
protected:
    std::mt19937 rng;

    // Both bounds are inclusive and low must not exceed high, so callers have to deal with empty
    // text before asking for a position from 1 to length.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

    QString randomText() {
        // The space and punctuation give the text word breaks. All characters are ASCII, so
        // upper-casing keeps the length and the model can replace a range in place.
        static const QString letters = QStringLiteral("abcdefgh ijk.,'-XYZ");
        QString t;
        const int n = uniform(1, 4);
        for (int i = 0; i < n; ++i)
            t += letters[uniform(0, static_cast<int>(letters.size()) - 1)];
        return t;
    }

    // One random edit; the model follows it.
    QString step(FTParagraph& p, Model& model) {
        const int length = static_cast<int>(model.text.size());
        // An insertion offset is a caret: 0 is before the first character and length is after the
        // last.
        const int offset = uniform(0, length);
        // The range ends go one past the text on both sides, from 0 to length + 1, so that the
        // operations have to limit them. Sorting the two draws gives start <= end.
        const int a = uniform(0, length + 1);
        const int b = uniform(0, length + 1);
        const int start = std::min(a, b);
        const int end = std::max(a, b);
        // Of the 18 equally likely values, three insert text, which keeps the paragraph growing
        // against the deletions; 17 has no label and goes to default.
        switch (uniform(0, 17)) {
        case 0:
        case 1:
        case 2: {
            const QString t = randomText();
            p.insertString(offset, t);
            model.text.insert(offset, t);
            return QStringLiteral("insertString(%1, '%2')").arg(offset).arg(t);
        }
        case 3:
            p.insertTabCharacter(offset);
            model.text.insert(offset, QLatin1Char('\t'));
            return QStringLiteral("insertTabCharacter(%1)").arg(offset);
        case 4:
            p.insertPicture(offset, picture());
            model.text.insert(offset, QChar(0));
            return QStringLiteral("insertPicture(%1)").arg(offset);
        case 5: {
            const QString t = randomText();
            auto r = run(t);
            r->bold = uniform(0, 1) == 1;
            if (uniform(0, 2) == 0)
                r->ChangeHyperLink(QStringLiteral("http://example.org"), false);
            if (uniform(0, 2) == 0) {
                // The marker between the run and the tab holds no character, so the model receives
                // only the text and the tab.
                p.insertObjects(offset, {r, marker(), tab()});
                model.text.insert(offset, t + QLatin1Char('\t'));
                return QStringLiteral("insertObjects(%1, '%2' + marker + tab)").arg(offset).arg(t);
            }
            p.insertObjects(offset, {r, tab()});
            model.text.insert(offset, t + QLatin1Char('\t'));
            return QStringLiteral("insertObjects(%1, '%2' + tab)").arg(offset).arg(t);
        }
        case 6: {
            // Without text there is no position to draw. Otherwise positions count from 1, so
            // deleting position 3 removes index 2 of the model.
            if (length == 0)
                return QStringLiteral("skip");
            const int position = uniform(1, length);
            p.deleteCharacter(position);
            model.text.remove(position - 1, 1);
            return QStringLiteral("deleteCharacter(%1)").arg(position);
        }
        case 7: {
            p.deleteSegment(start, end);
            // The model limits the range as the paragraph is expected to. With five characters, 0
            // to 6 removes 1 to 5, while 0 to 0 gives a last position below the first and removes
            // nothing.
            const int first = std::max(start, 1);
            const int last = std::min(end, length);
            if (last >= first)
                model.text.remove(first - 1, last - first + 1);
            // The document marks the paragraph after a range deletion.
            p.makeDirty();
            return QStringLiteral("deleteSegment(%1, %2)").arg(start).arg(end);
        }
        case 8:
            // This and the other formatting cases may cut runs but keep the characters, so the
            // model stays as it is.
            p.changeStyle(start, end, uniform(0, 1) ? StyleBold : StyleItalic, uniform(0, 1) == 1);
            return QStringLiteral("changeStyle(%1, %2)").arg(start).arg(end);
        case 9:
            p.changeColor(start, end, uniform(0, 1) ? QColor(255, 0, 0) : QColor(0, 0, 0));
            return QStringLiteral("changeColor(%1, %2)").arg(start).arg(end);
        case 10:
            p.changeSize(start, end, uniform(10, 12));
            return QStringLiteral("changeSize(%1, %2)").arg(start).arg(end);
        case 11:
            // The start is raised to 1 here, so a draw of 0 to 0 becomes 1 to 0, an empty range.
            p.changeMisspelledWord(std::max(start, 1), end, uniform(0, 1) == 1);
            return QStringLiteral("changeMisspelledWord(%1, %2)").arg(start).arg(end);
        case 12: {
            p.changeToUpperCase(start, end);
            const int first = std::max(start, 1);
            const int last = std::min(end, length);
            if (length > 0 && last >= first)
                model.text.replace(first - 1, last - first + 1,
                                   model.text.mid(first - 1, last - first + 1).toUpper());
            return QStringLiteral("changeToUpperCase(%1, %2)").arg(start).arg(end);
        }
        case 13: {
            // Cut the paragraph in two at the caret and join the halves again, as Return and
            // Backspace do.
            p.updatePositions(false);
            auto next = paragraph();
            next->clearItems(-1);
            // The leftovers begin with the character after the caret: with an offset of 2,
            // character 3 is the first to move to next. Once both halves are joined the text is
            // the same as before, so the model has no edit to follow.
            next->addObjects(p.getLeftOvers(offset + 1));
            p.optimizeParagraph();
            next->optimizeParagraph();
            p.addParagraph(*next);
            return QStringLiteral("split and join at %1").arg(offset);
        }
        case 14:
            p.optimizeParagraph();
            return QStringLiteral("optimizeParagraph");
        case 16: {
            // Typing with a typing style: the document places a saved empty run at the caret first.
            const QString t = randomText();
            // The saved run is empty and adds no character. The text typed at the same offset
            // afterwards is all the model receives.
            auto typingStyle = savedEmptyRun();
            typingStyle->italic = true;
            p.insertObjects(offset, {typingStyle});
            p.updatePositions(false);
            p.insertString(offset, t);
            model.text.insert(offset, t);
            return QStringLiteral("type '%2' in a typing style at %1").arg(offset).arg(t);
        }
        case 15: {
            // Copy the whole paragraph as the engine's XML and paste it into itself at the offset
            // (while it is short, so that repeated pastes stay small).
            if (length > 40)
                return QStringLiteral("skip");
            pugi::xml_document xml;
            pugi::xml_node element = xml.append_child("FTParagraph");
            p.getXML(xml, element);
            // The return value counts the inserted characters, which must equal the whole length
            // since the element holds the entire paragraph.
            const int inserted = p.insertXmlNode(element, offset, false);
            EXPECT_EQ(inserted, length);
            // Inserts a separate copy, so the text being read is not the string being changed.
            model.text.insert(offset, QString(model.text));
            return QStringLiteral("paste own XML at %1").arg(offset);
        }
        default: {
            // Copies, whole and of a range, hold the model's characters.
            auto copy = p.clone();
            copy->updatePositions(false);
            // The last position may be one below the first, which asks for an empty copy. With no
            // text at all the draws give 1 and 0, and mid(0, 0) is empty as well.
            const int first = uniform(1, length + 1);
            const int last = uniform(first - 1, length);
            auto part = p.clone(first, last);
            part->updatePositions(false);
            EXPECT_EQ(part->getText(true), model.text.mid(first - 1, last - first + 1))
                << "clone(" << first << ", " << last << ")";
            EXPECT_TRUE(positionsTile(*part));
            EXPECT_EQ(copy->getText(true), model.text);
            return QStringLiteral("clone");
        }
        }
    }
};

TEST_F(FTParagraphPropertyTest, RandomEditsKeepTextPositionsAndNormalForm) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        rng.seed(seed);
        auto p = paragraph();
        Model model;
        QStringList history;
        for (int n = 0; n < 60; ++n) {
            history << step(*p, model);
            // Called only when an assertion fails, since the streamed message is not evaluated
            // otherwise; the growing history is not joined on every pass.
            const auto where = [&] {
                return QStringLiteral("seed %1 after: %2").arg(seed).arg(history.join(QStringLiteral("; ")));
            };

            // Text and length are compared before the positions are refreshed below, so they must
            // be right straight after the edit.
            ASSERT_EQ(p->getText(true), model.text) << where().toStdString();
            ASSERT_EQ(p->getText(false), model.withoutPictureCodes()) << where().toStdString();
            ASSERT_EQ(p->getLength(), model.text.size()) << where().toStdString();
            p->updatePositions(false);
            ASSERT_TRUE(positionsTile(*p)) << where().toStdString();

            // Ranges read through the item positions.
            const int length = static_cast<int>(model.text.size());
            // The draw from 1 to length needs at least one character.
            if (length > 0) {
                const int first = uniform(1, length);
                const int last = uniform(first, length);
                ASSERT_EQ(p->getText(first, last),
                          model.withoutPictureCodes().mid(first - 1, last - first + 1))
                    << "getText(" << first << ", " << last << ") " << where().toStdString();
            }

            // Normalising only after every fifth edit leaves cut and empty runs in place for the
            // edits between, so those are tried on untidy item lists too.
            if (n % 5 == 4) {
                p->optimizeParagraph();
                ASSERT_EQ(p->getText(true), model.text)
                    << "normalising changed the text; " << where().toStdString();
                ASSERT_TRUE(inNormalForm(*p)) << where().toStdString() << "\n" << describe(*p).toStdString();
            }
        }
    }
}
