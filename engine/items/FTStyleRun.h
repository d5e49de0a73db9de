#pragma once

#include "engine/foundation/FTFontName.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/items/FTObject.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class FTParagraphStyle;
class QFont;

// A stretch of text with one set of character attributes, optionally bound to a named character
// style of the document. It measures and paints itself, tells the line breaker how much of it fits
// a width, and travels as one "FTStyleRun" element of the engine's XML.
class FTStyleRun : public FTObject {
public:
    FTStyleRun(FTControlServices* control, bool newId);
    FTStyleRun(FTControlServices* control, const QString& text, bool newId, int length = -1);
    FTStyleRun(FTControlServices* control, const pugi::xml_node& element, bool newId);
    ~FTStyleRun() override;

    std::shared_ptr<FTObject> clone() const override;
    Kind kind() const override { return Kind::Run; }
    // The same clone, typed.
    std::shared_ptr<FTStyleRun> cloneRun() const;

    // Font and size. Reading fixes the control's fallback font and default size in the run.
    QString font() const;
    void setFont(const QString& name);
    int fontSize() const;
    void setFontSize(int size);
    int getFontSize() const { return fontSize(); }
    // Font name, size, bold and italic, as the measurer takes them.
    FTFontDescription fontDescription() const;

    // Text.
    void setText(const QString& newText, int newLength = -1);
    QString getText(bool withPictures) const override;
    QString getText(int first, int last) const override;
    QString getCharacter(int position) const override;
    int getLength() const override;
    void appendText(const QString& more);
    void insertText(int offset, const QString& inserted) override;
    void deleteLeft(int position) override;
    void deleteRight(int count) override;
    void deleteMid(int first, int last) override;
    void deleteText(int position) override;
    // Many stretches of the text replaced at once, as deleteMid and insertText would replace them one
    // after another: `at` counts from 0 in the text as it is, the stretches ascend and do not overlap.
    // The new text is built once, and the advances of the characters left alone are kept.
    struct Replacement {
        int at = 0;
        int removed = 0;
        // Whether the inserted text goes in here: a stretch that opens a run after another run leaves
        // it to that run, as insertion at a run's start gives it.
        bool inserts = true;
        int insertedSize(int inserted) const { return inserts ? inserted : 0; }
    };
    void replaceParts(const std::vector<Replacement>& parts, const QString& inserted);
    void removeLineEndings();
    bool isEmpty(bool strict) const override;
    std::vector<std::shared_ptr<FTObject>> splitOnTabs() const;

    // Case changes.
    void changeToLowerCase();
    void changeToUpperCase();
    void changeToTitleCase(const QString& preceding);

    // Attributes.
    void changeFont(const QString& name);
    void changeSize(int size);
    void makeFontBigger();
    void makeFontSmaller();
    void changeStyle(int code, bool on) override;
    void changeMisspelledWord(bool flag) { misspelled = flag; }
    bool isHyperlink() const { return !extras().HyperLink.isEmpty(); }
    bool isMonolithic() const override { return false; }
    void reset() override;
    // A run used again for other text: every format takes the value a new run has (bold, italic, lines,
    // link, mark, script level, named style, colours), while the text and what measuring it learnt stay.
    void takeNewRunLook();

    // Named character styles.
    void changeCharacterStyle(int styleId);
    int getCharacterStyle() const { return characterStyle; }
    void saveDefaultCharacterStyle();
    const FTCharacterStyle* getDefaultCharacterStyle() const { return defaultCharacterStyle.get(); }
    void setSaveState(bool flag) { saveRun = flag; }
    bool isSaved() const { return saveRun; }
    void updateWithStyle(const FTCharacterStyle* style) override;
    void updateWithStyle(const FTParagraphStyle* style);

    // Style data.
    void copyStyleData(FTCharacterStyle& target) const;
    void copyStyleData(FTStyleRun& target) const;
    void copyStyleData(const RTFStyleAttributes& state) override;

    // Comparison and listings.
    bool isSame(const FTObject& other) const override;
    bool isSameStyle(const FTStyleRun& other) const;
    bool isSameCharacterStyle(const FTCharacterStyle& style) const;
    QString findDifference(const FTStyleRun& other) const;
    void dump(QStringList& lines) const override;

    // XML and RTF.
    void getXML(pugi::xml_document& document, pugi::xml_node& parent) override;
    // The run's attributes as its element carries them.
    void writeRunAttributes(FTXmlAttributes& out) const;
    void getRTF(RTFWriter& writer) override;

    // Line breaking: the last position of a line that starts at `first` with `width` pixels left.
    // The summed advances of its characters point at it and measuring confirms it.
    int seekEndPosition(int first, int width) override;
    // Whether the run's text from `first` to its end is of characters whose widths add up (Latin,
    // Greek and Cyrillic letters, common punctuation, arrows and other symbols that stand alone: no
    // joining scripts, marks or surrogates), so that the summed advances of its characters come close
    // to its measured width.
    bool breaksByAdvances(int first = 1);
    // Whether the summed advances of single characters from `first` to the end of the run reach
    // `width`, at the scale of 1: an estimate, which kerning and ligatures make differ from the
    // measured width. Only as many characters are summed as it takes to reach the width.
    bool advancesReach(int first, double width);
    // Where the run's widths add up, its text from `first` on measures at most
    // kAdvanceSpread * S + kAdvanceSlack pixels, S the summed advances of its characters in its own
    // font: kerning moves a Latin text by a few percent at most, so a quarter and two pixels spare.
    // Line breaking leaves out the measurements whose answer this bound already tells.
    static constexpr double kAdvanceSpread = 1.25;
    static constexpr double kAdvanceSlack = 2.0;
    // Whether the run from `first` to its end, at the scale of 1, is so much narrower than the width
    // by the summed advances of its characters that no kerning can make it reach the width when
    // measured: only for runs whose widths add up, and without keeping the sums.
    bool clearlyNarrowerThan(double width, int first = 1);
    // The advances of the characters from `first` on, at the scale of 1, summed until the sum passes
    // stopAbove (then some sum above it): without keeping them. They bound the measured width only
    // where breaksByAdvances(first) holds.
    double summedAdvances(int first, double stopAbove);
    // Whether the widths of the run's parts at the scale of 1 are what the advances of their characters
    // add up to, as the measurer finds from shaping the run's text once: then no part is measured
    // alone, neither to break lines nor to draw.
    bool measuresAsAdvances();
    // Learns measuresAsAdvances of runs side by side in one font together, from one shaping of their
    // texts joined: where the joined text measures as its advances add up, so does every stretch of
    // each run. A run whose group does not is asked alone when it is measured. A null entry stands
    // for an item that is no run and parts the groups.
    static void learnAddingUp(FTStyleRun* const* runs, size_t count);
    // Whether the summed advances from `first` to the end, at the scale of 1, pass the width: only
    // for runs whose widths add up, where they tell that measuring the rest would most likely find
    // it too wide.
    bool advancesPass(double width, int first = 1);
    // After the run's paragraph is composed: what only breaking its lines needed and is cheap to
    // make again is given back, so that a composed document does not carry it for every wrapped run.
    // `widthsDrawn`: a line holds a part of the run with something after it, which drawing places
    // by the part's width, most likely among those measured in composing.
    void linesBroken(bool widthsDrawn);
    // Whether linesBroken would give anything back.
    bool holdsBreakingMeasures() const;

    // A subclass may draw the misspelling mark otherwise.
    virtual void drawMispelledIndicator(QPainter& g, int x, int y, bool printing, double scale);

    // What a line that holds only part of the run draws of it: what drawBackground and drawForeground
    // draw for a copy of the run cut to the part, without the copy. Nothing is recorded on the run:
    // the selection highlight's rectangle goes to `selection`.
    void drawPartBackground(QPainter& g, const FTItemPart& part, int x, int lineRight, double top,
                            double lineHeight, bool printing, double scale, QRect& selection);
    void drawPartForeground(QPainter& g, const FTItemPart& part, int x, int baselineY, bool printing,
                            double scale);
    // Whether the part holds no character, or (not strict) blanks only, as isEmpty tells of the run.
    bool isPartEmpty(const FTItemPart& part, bool strict) const;

    // Measurement cache state, for inspection by callers that tune composition.
    int widthCacheSize() const;
    double getOriginalFontSize() const { return originalFontSize; }

protected:
    double Ascent(double scale) override;
    double Height(double scale) override;
    double Width(double scale, double xOffset) override;
    double PartialWidth(int first, int last, double scale, double xOffset) override;
    void ScaleChanged() override;
    void PaintBackground(QPainter& g, int x, int y, int lineLeft, int lineRight, double top,
                         double lineHeight, bool printing, double scale, QRect& selection) override;
    void PaintForeground(QPainter& g, int x, int baselineY, int lineLeft, int lineRight, double spaceBefore,
                         double spaceAfter, bool printing, double scale) override;

private:
    void checkScale(double scale);
    double lookupWidth(int first, int last, double scale);
    bool findMeasuredWidth(int first, int last, double& width) const;
    void rememberWidth(int first, int last, double width);
    void forgetWidths();
    const std::vector<float>& singleAdvances();
    bool advancesFitText();
    void assignText(const QString& newText, int newLength);
    // What a new text resets, after the text changed in place.
    void textChanged(int newLength);
    // Before the text changes in place: whether the advances fitted it; they let go of it, so that
    // the change does not copy it.
    bool textToEdit();
    void spliceAdvances(bool known, int at, int removed, int inserted);
    int seekByAdvances(int first, int width);
    // A stretch that opens with characters without a script of their own (blanks, punctuation, digits) is
    // shaped on its own with the script of the first letter after them, where the run's text gives them
    // that of the letters before them (FTTextMeasurer::measuresAsAdvances).
    struct Lead {
        // The index (from 0) of the first letter of the stretch that opens at the index asked about: the
        // stretches that end before it are of such characters alone, and are measured. The index asked
        // about where the run's text has no letter before it or after it.
        int letter = 0;
        // Whether the characters before the letter take the script in the stretch that they take in the
        // run's text, so that the run's advances stand for them; else the stretch is measured, or added up
        // with their advances as the stretch's own (openingAdvances).
        bool asText = true;
        // Where they do not: whether a letter of another script stands before them in the run's text.
        bool otherScript = false;
    };
    Lead leadOf(int from) const;
    // The advances of the characters from `from` to lead.letter (from 0) as a stretch that opens at `from`
    // takes them, into `out`, where that is not as the run's text does (lead.otherScript) and the measurer
    // finds that such a stretch measures as its own advances add up: those, then the run's from the letter
    // on. False where the stretch is measured instead.
    bool openingAdvances(int from, const Lead& lead, std::vector<float>& out);
    // The width of the characters from .. to (from 0, `to` past them) summed from their advances, for a
    // run whose text measures as its advances add up: false where the stretch is measured instead.
    bool summedStretch(int from, int to, double& width);
    // Whether measuresAsAdvances is known to hold, without asking the measurer.
    bool addsUpKnown();
    // The shaping check's answer kept for the run as it is now: false where there is none, or the text,
    // the font's name, size, boldness or slant, or the measurer changed since it was found.
    bool shapingKept(bool& addsUp) const;
    void keepShaping(bool addsUp);
    void forgetShaping() { shapedWith = nullptr; }
    // The width of characters first .. last summed from their advances as a text of their own, without
    // keeping them, for a run whose kept answer says its widths add up: rounded down to whole pixels, as
    // measured widths are.
    double summedWidthOnce(int first, int last);
    int seekByMeasuring(int first, int width);
    double getOriginalAscent(double scale);
    double getOriginalDescent(double scale);
    QFont paintFont(double scale) const;
    // PaintForeground of the part (the whole run where the part is whole).
    void paintText(QPainter& g, const FTItemPart& part, int x, int baselineY, bool printing, double scale);
    // The shadow of the part's characters `shown`, `width` wide, drawn before them.
    void drawShadow(QPainter& g, const FTItemPart& part, QStringView shown, const QFont& font, int x, int y,
                    double width, double scale);
    void drawMisspelling(QPainter& g, const FTItemPart& part, int x, int y, bool printing);

    // A width of a part of the run: measuring rounds widths down to whole pixels, so 32 bits hold
    // them exactly.
    struct PartWidth {
        int first = 0;
        int last = 0;
        int width = 0;
    };
    // What breaking lines inside the run and typing in it use: the summed advances of its
    // characters. A short run gives them back once its paragraph is composed (summing them again is a
    // table lookup per character); a long run keeps them, so that a keystroke does not sum them all
    // again.
    struct Advances {
        // single[i]: the advance of character i + 1 on its own at the scale of 1, measured with
        // `measurer` in `font` for `text` (which shares the run's text while it is unchanged); empty
        // until a line breaks inside the run. Typing in the run keeps the advances of the characters
        // it leaves alone.
        std::vector<float> single;
        QString text;
        FTFontDescription font;
        const FTTextMeasurer* measurer = nullptr;
        // Whether the measurer finds that `text` measures as `single` adds up: 1 or 0; kUnknown until
        // asked, kGroupOtherwise when the run's group did not but the run alone is not yet asked.
        std::int8_t addsUpExactly = kUnknown;
        static constexpr std::int8_t kUnknown = -1;
        static constexpr std::int8_t kGroupOtherwise = -2;
        // While addsUpExactly is kUnknown: whether the text added up before the edits since, which
        // changed only the stretches `edited` ([from, to) from 0, ascending, apart). A Replace All of
        // many occurrences in one long run then looks at the run again only around them.
        bool addedUpBeforeEdits = false;
        std::vector<std::pair<int, int>> edited;
        void forgetEdits() {
            addedUpBeforeEdits = false;
            edited.clear();
        }
        void noteEdit(int at, int removed, int inserted);
        // noteEdit of every part in turn, each at its place in the text the parts before it left.
        void noteEdits(const std::vector<Replacement>& parts, int inserted);

    private:
        // Edits closer than this are one stretch: the measurer looks this far around each anyway.
        static constexpr int kNear = 128;
        // Whether the text added up before the edit about to be noted; forgets the edits when it did not.
        bool beginEdit();
        // Takes the stretches edited so far, or forgets them when they are all over the run (it is then
        // shaped whole again).
        void keepEdits(std::vector<std::pair<int, int>> stretches);
    };
    // What only runs that lines break inside, or that are typed in, need: widths of parts of the
    // run, replaced in turn, and the advances. Kept apart and made on first need, so that the common
    // run does not carry them.
    struct Measures {
        std::array<PartWidth, 7> parts;
        // Bit i tells that parts[i] holds a width.
        std::uint8_t partSlots = 0;
        std::uint8_t nextPart = 0;
        std::unique_ptr<Advances> advances;
    };
    Measures& measuresMade();
    Advances& advancesMade();
    // The advances of characters from .. to (from 0, `to` past them) measured anew as they stand in the
    // run's text, into m.single.
    void measureAdvances(Advances& m, int from, int to);

    // The fields, narrowest first: every run pays for them, and the one-byte ones fill the room the
    // item's own narrow fields leave at its end, the four-byte ones pair up before the wide ones.
public:
    bool bold = false;
    bool italic = false;
    bool misspelled = false;

private:
    bool saveRun = false;
    // Whether wholeWidth holds the width of the whole run, measured since the last reset.
    bool wholeMeasured : 1 = false;
    // The answer of the shaping check for the run's text (see shapingKept): whether it measures as its
    // advances add up, with the bold and italic it was found for.
    bool shapedAddsUp : 1 = false;
    bool shapedBold : 1 = false;
    bool shapedItalic : 1 = false;
    // Whether breaksByAdvances holds: -1 until known.
    std::int8_t plainAdvances = -1;
    // The ascent at textCacheScale, a whole number of pixels; -1 until measured. An ascent of 32768
    // pixels or more is not kept but measured at each reading.
    std::int16_t textAscent = -1;

public:
    int scriptLevel = 0;

private:
    // Most runs are one line's text and are measured whole only. Measuring rounds widths down to
    // whole pixels, so 32 bits hold them exactly (one that does not fit is measured again).
    int wholeWidth = 0;
    int characterStyle = 0;
    int length = 0;
    mutable int mfontSize = 0;
    // The height at textCacheScale; -1 until measured. Font heights come in 64ths of a pixel, which
    // a float holds exactly; a height it would round is not kept but measured at each reading.
    float textHeight = -1.0F;

public:
    double textCacheScale = 0.0;

private:
    QString text;
    // Fixed on first reading: an unset name or size takes the control's fallback then.
    mutable FTFontName mfont;
    // The run's own look from before a named style was bound to it; the run alone holds it.
    std::unique_ptr<FTCharacterStyle> defaultCharacterStyle;
    std::unique_ptr<Measures> measures;
    // The measurer the shaping check's answer was found with; null while there is none. The answer
    // outlives the measures that composing gives back, and a new width's composition: shaping the text
    // again would find the same while the text, the font and the measurer are those it was found for.
    const FTTextMeasurer* shapedWith = nullptr;
    double originalFontSize = 0.0;
};

using FTStyleRunPtr = std::shared_ptr<FTStyleRun>;
