/*
 * Turns the callbacks of a parse into plain data a test can compare: a flat list of event strings
 * and, beside it, paragraphs made of styled runs. Text, escaped characters and picture marks go
 * through addText into the last paragraph; NewParagraph closes that paragraph and opens the next.
 * A paragraph therefore gets its attributes only when it ends, the last one in EndOfParsing.
 * Nothing here is cleared when a parse starts, so a second parse would add to the results of the
 * first.
 */
#pragma once

#include "rtf/RTFReader.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

// A reader that records its events, for tests of the generic reader. Text events keep the character
// state in force when they came; paragraph ends keep the paragraph state.
class RTFReaderRecorder : public RTFReader {
public:
    struct Run {
        QString text;
        RTFStyleAttributes style;
    };
    struct Paragraph {
        std::vector<Run> runs;
        RTFParagraphAttributes attributes;
        QString text() const {
            QString all;
            for (const Run& run : runs)
                all += run.text;
            return all;
        }
    };

    explicit RTFReaderRecorder(bool applyStyles = false) : RTFReader(applyStyles) {}

    // One line per event: "text:...", "esc:...", "par", "group{", "group}", "cmd:\word|param" ...
    QStringList events;
    // One empty paragraph is there from the outset, so back() is valid before the first event, and
    // an empty text reads as a single empty paragraph.
    std::vector<Paragraph> paragraphs{1};
    std::vector<QImage> pictures;
    QStringList skipped;
    QStringList infoGroups;
    RTFDocumentAttributes endAttributes;
    int starts = 0;
    int ends = 0;

    // The text of every paragraph, paragraph ends as "\n".
    QString plainText() const {
        QStringList lines;
        for (const Paragraph& paragraph : paragraphs)
            lines << paragraph.text();
        return lines.join(u'\n');
    }
    QString text() const { return plainText(); }
    // The text of every paragraph.
    QStringList paragraphTexts() const {
        QStringList texts;
        for (const Paragraph& paragraph : paragraphs)
            texts << paragraph.text();
        return texts;
    }

    // The run holding the first occurrence of the text.
    const Run* runWith(const QString& text) const {
        for (const Paragraph& paragraph : paragraphs) {
            for (const Run& run : paragraph.runs) {
                // Text that a style change splits over two runs is not found and gives null. The
                // pointer leads into paragraphs and holds only while those vectors stay unchanged.
                if (run.text.contains(text))
                    return &run;
            }
        }
        return nullptr;
    }

protected:
    // Fonts are compared by name and character set, not by pointer, so two font objects with equal
    // contents count as one style. Both font pointers must be set.
    static bool sameStyle(const RTFStyleAttributes& a, const RTFStyleAttributes& b) {
        return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
               a.strikeThrough == b.strikeThrough && a.scriptLevel == b.scriptLevel &&
               a.fontSize == b.fontSize && a.characterStyle == b.characterStyle &&
               a.hyperlink == b.hyperlink && a.useForegroundColor == b.useForegroundColor &&
               a.useBackgroundColor == b.useBackgroundColor && a.textColor == b.textColor &&
               a.backgroundColor == b.backgroundColor && a.font->font == b.font->font &&
               a.font->characterSet == b.font->characterSet;
    }
    // Like runs are joined, as a document joins them, so that a word made of escapes is one run.
    void addText(const QString& text) {
        std::vector<Run>& runs = paragraphs.back().runs;
        // Only the last run of the current paragraph is a candidate, so a new paragraph starts a
        // new run even when the style is unchanged.
        if (!runs.empty() && sameStyle(runs.back().style, getCurrentStyle()))
            runs.back().text += text;
        else
            runs.push_back(Run{text, getCurrentStyle()});
    }
    void AddPicture(const QImage& picture) override {
        events << QStringLiteral("picture");
        pictures.push_back(picture);
        // U+FFFC holds the picture's place, so its position between other text shows in plainText.
        addText(QStringLiteral("\uFFFC"));
    }
    void CommandSegment(const QString& word, const QString& parameter) override {
        events << QStringLiteral("cmd:") + word + u'|' + parameter;
    }
    void EndOfParsing(const RTFDocumentAttributes& attributes) override {
        ++ends;
        endAttributes = attributes;
        paragraphs.back().attributes = getCurrentParagraphAttributes();
    }
    void EscapedCharacter(const QString& text) override {
        events << QStringLiteral("esc:") + text;
        addText(text);
    }
    void GroupEnd() override { events << QStringLiteral("group}"); }
    void GroupStart() override { events << QStringLiteral("group{"); }
    void HyphenationPoint() override { events << QStringLiteral("hyphenation"); }
    void InfoGroupSegment(const QString& group) override { infoGroups << group; }
    void NewParagraph() override {
        events << QStringLiteral("par");
        // The attributes go in before emplace_back, because afterwards back() is the new, empty
        // paragraph.
        paragraphs.back().attributes = getCurrentParagraphAttributes();
        paragraphs.emplace_back();
    }
    void NonbreakingHyphen() override {
        events << QStringLiteral("nbhyphen");
        addText(QStringLiteral("-"));
    }
    void NonbreakingSpace() override {
        events << QStringLiteral("nbspace");
        // Recorded as a plain space, so plainText cannot tell it from an ordinary one; the event
        // can.
        addText(QStringLiteral(" "));
    }
    void SkippedGroup(const QString& text) override { skipped << text; }
    void StartOfParsing() override { ++starts; }
    void TextSegment(const QString& text) override {
        events << QStringLiteral("text:") + text;
        addText(text);
    }
};
