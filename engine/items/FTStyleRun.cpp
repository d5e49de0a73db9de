#include "engine/items/FTStyleRun.h"

#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTClusters.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTSmallVector.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemDocumentServices.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTTab.h"
#include "engine/items/GraphicsStuff.h"
#include "engine/layout/FTLineGlyphs.h"
#include "rtf/RTFStyleAttributes.h"
#include "rtf/RTFWriter.h"

#include <pugixml.hpp>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

using namespace FTItemSupport;

namespace {

const QColor kBlack(0, 0, 0);

// The font a run's text is measured in at the scale, as FTUtilities::getStringWidth takes it: the
// size that gives a whole number of pixels.
FTFontDescription measuringFont(FTFontDescription font, double scale) {
    if (scale > 0.0)
        font.size = std::round(font.size * scale) / scale;
    return font;
}

// Characters whose widths add up: each has an advance of its own, and a line's width only grows as
// characters are added to it. Latin (with its extensions), Greek and Cyrillic letters, the common
// punctuation and currency signs, and the symbols that stand alone among them (letterlike symbols
// such as the trade mark, number forms, arrows, mathematical operators; none of them shown as an
// emoji unless a variation selector asks for it), but no controls, soft hyphens, combining marks,
// separators, joiners or selectors, and no scripts whose letters join or reorder.
bool addsUp(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x0300)
        return (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u != 0xad);
    return (u >= 0x0370 && u <= 0x0482) || (u >= 0x048a && u <= 0x052f) || (u >= 0x1e00 && u <= 0x1eff) ||
           (u >= 0x2010 && u <= 0x2027) || (u >= 0x2030 && u <= 0x205e) || (u >= 0x20a0 && u <= 0x20bf) ||
           (u >= 0x2100 && u <= 0x22ff);
}

// [from, to) of a run's text widened to what measuring its advances must take whole: the clusters it
// reaches into (a surrogate pair's advance stands at its first half, an emoji sequence's width at its
// first unit), and the rest of a row of flags, whose regional indicators pair from the row's start, so that
// an edit in the row may pair every later one otherwise.
void widenToClusters(QStringView text, int& from, int& to) {
    from = FTClusters::align(text, from, false);
    to = FTClusters::align(text, to, true);
    const auto regionalIndicator = [&text](int at) {
        return at + 1 < text.size() && text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6 &&
               text[at + 1].unicode() <= 0xDDFF;
    };
    while (regionalIndicator(to))
        to += 2;
}

// [from, to) widened to whole clusters, and to what measuring their advances as they stand in the text
// takes and what a change there may change: characters without a script of their own take that of the
// letters around them (FTTextMeasurer::widenToScripts), so a change of a letter may change the advances of
// the blanks and punctuation after it, and measuring those needs the letter before them.
void widenToContext(QStringView text, int& from, int& to) {
    widenToClusters(text, from, to);
    qsizetype first = from;
    qsizetype last = to;
    FTTextMeasurer::widenToScripts(text, first, last);
    from = static_cast<int>(first);
    to = static_cast<int>(last);
    widenToClusters(text, from, to);
}

QString titleCase(const QString& s) {
    QString out = s;
    bool inWord = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isLetterOrNumber() || c == QLatin1Char('\'')) {
            if (!inWord && c.isLetter())
                out.replace(i, 1, c.toUpper());
            else if (inWord)
                out.replace(i, 1, c.toLower());
            inWord = true;
        } else {
            inWord = false;
        }
    }
    return out;
}

// What a run may not hold: control characters. Tabs stay (the paragraph splits runs at them with
// splitOnTabs); paragraph ends and every other control character go, as they do on insertion.
QString sanitisedRunText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u >= 0x20)
            out.append(c);
    }
    return out;
}

} // namespace

FTStyleRun::FTStyleRun(FTControlServices* control, bool newId) : FTObject(control, newId) {
    reset();
}

FTStyleRun::FTStyleRun(FTControlServices* control, const QString& newText, bool newId, int newLength)
    : FTObject(control, newId) {
    setText(newText, newLength);
}

FTStyleRun::FTStyleRun(FTControlServices* control, const pugi::xml_node& element, bool newId)
    : FTObject(control, element, newId, false) {
    FTControlServices& c = this->control();
    bold = FTUtilities::stringToBoolean(attribute(element, "b"));
    setFont(attribute(element, "f"));
    italic = FTUtilities::stringToBoolean(attribute(element, "i"));
    setFontSize(truncated(leadingNumber(attribute(element, "s"))));
    originalFontSize = leadingNumber(attribute(element, "os"));
    characterStyle = truncated(leadingNumber(attribute(element, "cs")));
    FTItemExtras values = extras();
    values.HyperLink = attribute(element, "cushl");
    values.hyperLinkColor =
        FTUtilities::stringToColor(attribute(element, "cushlc"), c.defaultHyperLinkColor());
    values.hyperLinkColorRollover =
        FTUtilities::stringToColor(attribute(element, "cushlcr"), c.defaultHyperLinkColorRollover());
    values.hyperLinkColorVisited =
        FTUtilities::stringToColor(attribute(element, "cushlcv"), c.defaultHyperLinkColorVisited());
    values.hyperLinkColorDisabled =
        FTUtilities::stringToColor(attribute(element, "cushlcd"), c.defaultHyperLinkColorDisabled());
    values.useCustomHyperLinkColor = FTUtilities::stringToBoolean(attribute(element, "cushlucc"));
    values.noHyperlinkUlNormal = FTUtilities::stringToBoolean(attribute(element, "cushuln"));
    values.noHyperlinkUlRollover = FTUtilities::stringToBoolean(attribute(element, "cushulr"));
    values.noHyperlinkUlVisited = FTUtilities::stringToBoolean(attribute(element, "cushulv"));
    values.noHyperlinkUlDisabled = FTUtilities::stringToBoolean(attribute(element, "cushuld"));
    values.colorOpacity = leadingNumber(attribute(element, "cuto"));
    values.hasShadow = FTUtilities::stringToBoolean(attribute(element, "cuhs"));
    values.shadowBlur = leadingNumber(attribute(element, "cusb"));
    values.shadowOffset = leadingNumber(attribute(element, "cuso"));
    values.shadowOpacity = leadingNumber(attribute(element, "cusop"));
    values.shadowAngle = leadingNumber(attribute(element, "cusa"));
    values.shadowColor = FTUtilities::stringToColor(attribute(element, "cusc"), kBlack);
    setExtras(values);
    if (FTUtilities::stringToBoolean(attribute(element, "sps")))
        scriptLevel = 1;
    else if (FTUtilities::stringToBoolean(attribute(element, "sbs")))
        scriptLevel = -1;
    QString t = attribute(element, "t");
    if (FTUtilities::stringToBoolean(attribute(element, "te")))
        t = QString::fromUtf8(QByteArray::fromBase64(t.toLatin1()));
    // The element may come from the clipboard: keep out what a run may not hold.
    setText(sanitisedRunText(t), -1);
    decodeXmlTag(element);
}

FTStyleRun::~FTStyleRun() = default;

// ---- what the foundation defines with the style run ----

FTCharacterStyle::FTCharacterStyle(FTControlServices* control, const FTStyleRun& run)
    : FTCharacterStyle(control) {
    if (run.useBackgroundColor())
        setBackgroundColor(run.getBackgroundColor());
    setBold(run.bold);
    setFontName(run.font());
    setFontSize(run.fontSize());
    setItalic(run.italic);
    if (run.marked)
        setMarkColor(run.extras().markColor);
    setScriptLevel(run.scriptLevel);
    setStrikeThrough(run.strikeThrough);
    setTextColor(run.textColor);
    setUnderline(run.underline);
}

int FTUtilities::getStringAscent(const FTStyleRun& run, double scale) {
    return getStringAscent(run.fontDescription(), scale,
                           run.parentControl ? &run.parentControl->getTextMeasurer() : nullptr);
}

double FTUtilities::getStringHeight(const FTStyleRun& run, double scale) {
    return getStringHeight(run.fontDescription(), scale,
                           run.parentControl ? &run.parentControl->getTextMeasurer() : nullptr);
}

double FTUtilities::getStringWidth(const FTStyleRun& run, int first, int last, double scale) {
    return getStringWidth(run.getText(first, last), run.fontDescription(), scale,
                          run.parentControl ? &run.parentControl->getTextMeasurer() : nullptr);
}

// ---- clone ----

std::shared_ptr<FTObject> FTStyleRun::clone() const {
    return cloneRun();
}

std::shared_ptr<FTStyleRun> FTStyleRun::cloneRun() const {
    auto run = std::make_shared<FTStyleRun>(parentControl, false);
    copy(*run);
    run->bold = bold;
    // The name and the size were checked when this run took them (or are still to be looked up): the copy
    // shares them as they stand, without looking the name up again for every copy of a long table.
    run->mfont = mfont;
    run->mfontSize = mfontSize;
    run->italic = italic;
    run->originalFontSize = originalFontSize;
    run->scriptLevel = scriptLevel;
    run->misspelled = misspelled;
    run->characterStyle = characterStyle;
    run->setText(text, length);
    run->textCacheScale = textCacheScale;
    run->textHeight = textHeight;
    run->textAscent = textAscent;
    if (defaultCharacterStyle)
        run->defaultCharacterStyle = defaultCharacterStyle->cloneCharacterStyle();
    return run;
}

// ---- font and size ----

QString FTStyleRun::font() const {
    if (mfont.isEmpty())
        mfont = FTFontName(control().checkFontName(QString()));
    return mfont.name();
}

void FTStyleRun::setFont(const QString& name) {
    const QString checked = control().checkFontName(name);
    // Recolouring hands a reused run the name it holds already: it is kept without a look-up.
    if (checked != mfont.name()) {
        mfont = FTFontName(checked);
        forgetShaping();
    }
}

int FTStyleRun::fontSize() const {
    if (mfontSize <= 0)
        mfontSize = control().DefaultFontSize();
    return mfontSize;
}

void FTStyleRun::setFontSize(int size) {
    if (size <= 0)
        size = control().DefaultFontSize();
    mfontSize = size;
    forgetShaping();
    reset();
}

// ---- text ----

void FTStyleRun::setText(const QString& newText, int newLength) {
    assignText(newText, newLength);
    // Advances of another text are given back rather than kept.
    if (measures && measures->advances && measures->advances->text.constData() != text.constData())
        spliceAdvances(false, 0, 0, 0);
}

void FTStyleRun::assignText(const QString& newText, int newLength) {
    text = newText;
    textChanged(newLength);
}

void FTStyleRun::textChanged(int newLength) {
    // A given length counts characters of the text; it never reaches past the text, so that no
    // measurement or fitting reads beyond it.
    const int size = static_cast<int>(text.size());
    length = newLength < 0 ? size : std::min(newLength, size);
    forgetShaping();
    reset();
    saveRun = false;
}

bool FTStyleRun::textToEdit() {
    const bool known = advancesFitText();
    if (measures && measures->advances)
        measures->advances->text = QString();
    return known;
}

QString FTStyleRun::getText(bool) const {
    return text;
}

QString FTStyleRun::getText(int first, int last) const {
    // Stretches that reach outside the run (the selection highlight asks for such) are clipped.
    const int from = std::max(first, 1);
    const int to = std::min(last, static_cast<int>(text.size()));
    if (to < from)
        return {};
    return text.mid(from - 1, to - from + 1);
}

QString FTStyleRun::getCharacter(int position) const {
    if (position < 1 || position > text.size())
        return {};
    return text.mid(position - 1, 1);
}

int FTStyleRun::getLength() const {
    return length;
}

void FTStyleRun::appendText(const QString& more) {
    // An empty run (a new paragraph's) takes the text as it is, without a copy of it.
    setText(text.isEmpty() ? more : text + more, length + static_cast<int>(more.size()));
}

// Edits change the text in place: a long run copied whole at every keystroke, or at every
// occurrence a Replace All replaces in it, would cost each its length.

void FTStyleRun::insertText(int offset, const QString& inserted) {
    const int before = std::clamp(offset - startPosition + 1, 0, static_cast<int>(text.size()));
    const bool known = textToEdit();
    text.insert(before, inserted);
    length = static_cast<int>(text.size());
    forgetShaping();
    forgetWidths();
    spliceAdvances(known, before, 0, static_cast<int>(inserted.size()));
}

void FTStyleRun::deleteLeft(int position) {
    if (position > 0 && length > 0) {
        const bool known = textToEdit();
        const int removed = std::min(position - 1, static_cast<int>(text.size()));
        text.remove(0, removed);
        textChanged(-1);
        spliceAdvances(known, 0, removed, 0);
    }
}

void FTStyleRun::deleteRight(int count) {
    if (length > 0 && getLength() >= count && count >= 0) {
        const bool known = textToEdit();
        const int size = static_cast<int>(text.size());
        text.truncate(count);
        textChanged(count);
        spliceAdvances(known, static_cast<int>(text.size()), size - static_cast<int>(text.size()), 0);
    }
}

void FTStyleRun::deleteMid(int first, int last) {
    const int from = std::max(first, 1);
    const int to = std::min(last, static_cast<int>(text.size()));
    if (to < from)
        return;
    const bool known = textToEdit();
    text.remove(from - 1, to - from + 1);
    textChanged(-1);
    spliceAdvances(known, from - 1, to - from + 1, 0);
}

void FTStyleRun::replaceParts(const std::vector<Replacement>& parts, const QString& inserted) {
    const int size = static_cast<int>(text.size());
    if (parts.empty())
        return;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Replacement& part = parts[i];
        const int end = i + 1 < parts.size() ? parts[i + 1].at : size;
        if (part.at < 0 || part.removed < 0 || part.at + part.removed > end)
            return;
    }
    const bool known = textToEdit();
    const int delta = static_cast<int>(inserted.size());
    QString out;
    out.reserve(std::max<qsizetype>(
        size + static_cast<qsizetype>(parts.size()) * (delta - parts.front().removed), 0));
    int from = 0;
    for (const Replacement& part : parts) {
        out += QStringView(text).mid(from, part.at - from);
        if (part.inserts)
            out += inserted;
        from = part.at + part.removed;
    }
    out += QStringView(text).mid(from);
    std::vector<float> oldSingle;
    const bool splice = known && length == size && measures && measures->advances &&
                        static_cast<int>(measures->advances->single.size()) == size;
    if (splice)
        oldSingle.swap(measures->advances->single);
    text = std::move(out);
    // As deleteMid and insertText leave the run.
    textChanged(-1);
    if (!splice) {
        spliceAdvances(false, 0, 0, 0);
        return;
    }
    Advances& m = *measures->advances;
    m.noteEdits(parts, delta);
    // The advances of the characters left alone move over; the new ones are measured with a neighbour on
    // each side, whose cluster the change may have split or joined, as spliceAdvances measures them.
    const int newSize = static_cast<int>(text.size());
    m.single.assign(static_cast<size_t>(newSize), 0.0f);
    std::vector<std::pair<int, int>> measured;
    int read = 0;
    int written = 0;
    for (const Replacement& part : parts) {
        std::copy(oldSingle.begin() + read, oldSingle.begin() + part.at, m.single.begin() + written);
        written += part.at - read;
        const int put = part.insertedSize(delta);
        int first = std::max(written - 1, 0);
        int last = std::min(written + put + 1, newSize);
        widenToContext(text, first, last);
        if (!measured.empty() && first <= measured.back().second)
            measured.back().second = std::max(measured.back().second, last);
        else
            measured.emplace_back(first, last);
        written += put;
        read = part.at + part.removed;
    }
    std::copy(oldSingle.begin() + read, oldSingle.end(), m.single.begin() + written);
    for (const auto& [first, last] : measured)
        measureAdvances(m, first, last);
    m.text = text;
}

void FTStyleRun::deleteText(int position) {
    const int at = position - startPosition + 1;
    if (at < 1 || at > text.size())
        return;
    const bool known = textToEdit();
    text.remove(at - 1, 1);
    textChanged(-1);
    spliceAdvances(known, at - 1, 1, 0);
}

void FTStyleRun::removeLineEndings() {
    QString t = text;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    setText(t, -1);
}

bool FTStyleRun::isEmpty(bool strict) const {
    if (length == 0)
        return true;
    return !strict && text.trimmed().isEmpty();
}

std::vector<std::shared_ptr<FTObject>> FTStyleRun::splitOnTabs() const {
    std::vector<std::shared_ptr<FTObject>> items;
    if (text.isEmpty()) {
        items.push_back(cloneRun());
        return items;
    }
    // Each piece is cut straight from the text (a text without tabs is shared whole), without a
    // list of pieces in between.
    qsizetype start = 0;
    while (true) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'), start);
        auto run = cloneRun();
        if (tab < 0) {
            run->setText(start > 0 ? text.mid(start) : text, -1);
            items.push_back(std::move(run));
            return items;
        }
        run->setText(text.mid(start, tab - start), -1);
        items.push_back(std::move(run));
        items.push_back(std::make_shared<FTTab>(parentControl, true));
        start = tab + 1;
    }
}

// ---- case changes: the length follows the text when a mapping changes its size ----

void FTStyleRun::changeToLowerCase() {
    setText(text.toLower(), -1);
}

void FTStyleRun::changeToUpperCase() {
    setText(text.toUpper(), -1);
}

void FTStyleRun::changeToTitleCase(const QString& preceding) {
    const QString titled = titleCase(preceding + text);
    const QString precedingTitled = titleCase(preceding);
    // The run's part is what follows the preceding text's own mapping, whatever size that took.
    setText(titled.mid(precedingTitled.size()), -1);
}

// ---- attributes ----

void FTStyleRun::changeFont(const QString& name) {
    setFont(name);
    reset();
}

void FTStyleRun::changeSize(int size) {
    setFontSize(size);
}

void FTStyleRun::makeFontBigger() {
    setFontSize(std::min(1000, fontSize() + 1));
}

void FTStyleRun::makeFontSmaller() {
    setFontSize(std::max(1, fontSize() - 1));
}

void FTStyleRun::changeStyle(int code, bool on) {
    FTObject::changeStyle(code, on);
    switch (code) {
    case StylePlain:
        bold = false;
        italic = false;
        scriptLevel = 0;
        break;
    case StyleBold:
        bold = on;
        break;
    case StyleItalic:
        italic = on;
        break;
    case StyleSuperscript:
    case StyleSubscript:
        if (scriptLevel == 0)
            originalFontSize = mfontSize;
        forgetShaping();
        if (on) {
            scriptLevel = code == StyleSuperscript ? 1 : -1;
            mfontSize = truncated(originalFontSize * 0.66);
        } else {
            scriptLevel = 0;
            mfontSize = truncated(originalFontSize);
        }
        break;
    default:
        break;
    }
    reset();
}

void FTStyleRun::reset() {
    textHeight = -1;
    textAscent = -1;
    forgetWidths();
    if (length == 0)
        misspelled = false;
}

void FTStyleRun::takeNewRunLook() {
    const FTStyleRun fresh(parentControl, false);
    backgroundColor = fresh.backgroundColor;
    textColor = fresh.textColor;
    marked = fresh.marked;
    strikeThrough = fresh.strikeThrough;
    underline = fresh.underline;
    useBackgroundColorFlag = fresh.useBackgroundColorFlag;
    setExtras(fresh.extras());
    bold = fresh.bold;
    italic = fresh.italic;
    misspelled = fresh.misspelled;
    saveRun = fresh.saveRun;
    scriptLevel = fresh.scriptLevel;
    characterStyle = fresh.characterStyle;
    defaultCharacterStyle.reset();
    originalFontSize = fresh.originalFontSize;
    reset();
}

void FTStyleRun::forgetWidths() {
    wholeMeasured = false;
    plainAdvances = -1;
    // The advances stay: they are checked against the text, font and measurer where they are read.
    if (measures) {
        measures->partSlots = 0;
        measures->nextPart = 0;
    }
}

// ---- named character styles ----

void FTStyleRun::saveDefaultCharacterStyle() {
    auto style = std::make_unique<FTCharacterStyle>(parentControl, QString());
    copyStyleData(*style);
    defaultCharacterStyle = std::move(style);
}

void FTStyleRun::changeCharacterStyle(int styleId) {
    std::shared_ptr<FTCharacterStyle> named;
    std::unique_ptr<FTCharacterStyle> own;
    if (styleId != 0) {
        // Only the look from before the first binding is saved: binding another style over a bound
        // run must still let unbinding bring the run's own look back.
        if (!defaultCharacterStyle)
            saveDefaultCharacterStyle();
        named = itemDocument().getCharacterStyle(styleId);
    } else {
        own = std::move(defaultCharacterStyle);
    }
    characterStyle = styleId;
    updateWithStyle(named ? named.get() : own.get());
}

void FTStyleRun::updateWithStyle(const FTCharacterStyle* style) {
    if (!style)
        return;
    FTObject::updateWithStyle(style);
    if (style->isBoldDefined())
        bold = style->getBold();
    if (style->isItalicDefined())
        italic = style->getItalic();
    if (style->isUnderlineDefined())
        underline = style->getUnderline();
    if (style->isStrikeThroughDefined())
        strikeThrough = style->getStrikeThrough();
    if (style->isScriptLevelDefined())
        scriptLevel = style->getScriptLevel();
    if (style->isFontNameDefined())
        setFont(style->getFontName());
    if (style->isFontSizeDefined())
        setFontSize(style->getFontSize());
    // A style that leaves the text colour open leaves the run's colour alone.
    if (style->isTextColorDefined())
        textColor = style->getTextColor();
    bool markOn = false;
    if (style->isMarkDefined(markOn)) {
        marked = markOn;
        setExtra(&FTItemExtras::markColor, style->getMarkColor());
    }
    reset();
}

void FTStyleRun::updateWithStyle(const FTParagraphStyle* style) {
    updateWithStyle(static_cast<const FTCharacterStyle*>(style));
}

// ---- style data ----

void FTStyleRun::copyStyleData(FTCharacterStyle& target) const {
    target.setBold(bold);
    target.setFontName(font());
    target.setFontSize(fontSize());
    target.setItalic(italic);
    target.setTextColor(textColor);
    target.setUnderline(underline);
    target.setStrikeThrough(strikeThrough);
    target.setScriptLevel(scriptLevel);
}

void FTStyleRun::copyStyleData(FTStyleRun& target) const {
    target.bold = bold;
    target.setFont(font());
    target.setFontSize(fontSize());
    target.originalFontSize = originalFontSize;
    target.italic = italic;
    target.textColor = textColor;
    target.underline = underline;
    target.strikeThrough = strikeThrough;
    target.scriptLevel = scriptLevel;
    target.misspelled = misspelled;
    // Everything but the mark colour, which stays the target's own.
    if (target.extras().markColor == extras().markColor) {
        target.shareExtras(*this);
    } else {
        FTItemExtras values = extras();
        values.markColor = target.extras().markColor;
        target.setExtras(values);
    }
    target.reset();
}

// ---- comparison and listings ----

namespace {

bool sameRgb(const QColor& a, const QColor& b) {
    return a == b || a.rgb() == b.rgb();
}

} // namespace

bool FTStyleRun::isSameStyle(const FTStyleRun& other) const {
    // Normalising a paragraph compares every pair of neighbours: the flags first, the names and colours
    // only when those agree.
    if (marked != other.marked || bold != other.bold || italic != other.italic ||
        underline != other.underline || scriptLevel != other.scriptLevel || misspelled != other.misspelled ||
        strikeThrough != other.strikeThrough || fontSize() != other.fontSize())
        return false;
    if (!(mfont.sharesNameWith(other.mfont) && !mfont.isEmpty()) &&
        font().compare(other.font(), Qt::CaseInsensitive) != 0)
        return false;
    if (!sameRgb(textColor, other.textColor) || !sameRgb(getBackgroundColor(), other.getBackgroundColor()))
        return false;
    if (sharesExtrasWith(other))
        return true;
    const FTItemExtras& x = extras();
    const FTItemExtras& y = other.extras();
    if (marked && other.marked && x.markColor.rgb() != y.markColor.rgb())
        return false;
    return x.HyperLink.compare(y.HyperLink, Qt::CaseInsensitive) == 0 && x.hasShadow == y.hasShadow &&
           x.shadowBlur == y.shadowBlur && x.shadowColor.rgb() == y.shadowColor.rgb() &&
           x.shadowOffset == y.shadowOffset && x.shadowOpacity == y.shadowOpacity &&
           x.shadowAngle == y.shadowAngle && x.colorOpacity == y.colorOpacity;
}

bool FTStyleRun::isSame(const FTObject& other) const {
    auto* run = dynamic_cast<const FTStyleRun*>(&other);
    if (!run)
        return false;
    return isSameStyle(*run) && text.compare(run->text, Qt::CaseInsensitive) == 0;
}

bool FTStyleRun::isSameCharacterStyle(const FTCharacterStyle& style) const {
    if (style.isBackgroundColorDefined() && getBackgroundColor().rgb() != style.getBackgroundColor().rgb())
        return false;
    if (style.isBoldDefined() && bold != style.getBold())
        return false;
    if (style.isFontNameDefined() && font().compare(style.getFontName(), Qt::CaseInsensitive) != 0)
        return false;
    if (style.isFontSizeDefined() && fontSize() != style.getFontSize())
        return false;
    if (style.isItalicDefined() && italic != style.getItalic())
        return false;
    bool markOn = false;
    if (style.isMarkDefined(markOn) && extras().markColor.rgb() != style.getMarkColor().rgb())
        return false;
    if (style.isScriptLevelDefined() && scriptLevel != style.getScriptLevel())
        return false;
    if (style.isStrikeThroughDefined() && strikeThrough != style.getStrikeThrough())
        return false;
    if (style.isTextColorDefined() && textColor.rgb() != style.getTextColor().rgb())
        return false;
    if (style.isUnderlineDefined() && underline != style.getUnderline())
        return false;
    return true;
}

namespace {
QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString colorText(const QColor& c) {
    return FTUtilities::colorToString(c);
}
} // namespace

QString FTStyleRun::findDifference(const FTStyleRun& other) const {
    QStringList lines;
    lines << QStringLiteral("bold: ") + boolText(bold) + QLatin1Char(' ') + boolText(other.bold);
    lines << QStringLiteral("font: ") + font() + QLatin1Char(' ') + other.font();
    lines << QStringLiteral("italic: ") + boolText(italic) + QLatin1Char(' ') + boolText(other.italic);
    lines << QStringLiteral("fontSize: ") + QString::number(fontSize()) + QLatin1Char(' ') +
                 QString::number(other.fontSize());
    lines << QStringLiteral("textColor: ") + colorText(textColor) + QLatin1Char(' ') +
                 colorText(other.textColor);
    lines << QStringLiteral("underline: ") + boolText(underline) + QLatin1Char(' ') +
                 boolText(other.underline);
    lines << QStringLiteral("scriptLevel: ") + QString::number(scriptLevel) + QLatin1Char(' ') +
                 QString::number(other.scriptLevel);
    lines << QStringLiteral("misspelled: ") + boolText(misspelled) + QLatin1Char(' ') +
                 boolText(other.misspelled);
    lines << QStringLiteral("strikeThrough: ") + boolText(strikeThrough) + QLatin1Char(' ') +
                 boolText(other.strikeThrough);
    lines << QStringLiteral("backgroundColor: ") + colorText(getBackgroundColor()) + QLatin1Char(' ') +
                 colorText(other.getBackgroundColor());
    lines << QStringLiteral("hyperlink: ") + extras().HyperLink + QLatin1Char(' ') + other.extras().HyperLink;
    lines << QStringLiteral("hyperlinkcolor: ") + colorText(extras().hyperLinkColor) + QLatin1Char(' ') +
                 colorText(other.extras().hyperLinkColor);
    return lines.join(QLatin1Char('\n'));
}

void FTStyleRun::dump(QStringList& lines) const {
    lines << QStringLiteral("Style Run") << QString();
    FTObject::dump(lines);
    lines << QStringLiteral("text: \"") + text + QLatin1Char('"');
    lines << QStringLiteral("text length: ") + QString::number(text.size());
    lines << QStringLiteral("bold: ") + boolText(bold);
    lines << QStringLiteral("font: ") + font();
    lines << QStringLiteral("italic: ") + boolText(italic);
    lines << QStringLiteral("fontSize: ") + QString::number(fontSize());
    lines << QStringLiteral("textColor: ") + colorText(textColor);
    lines << QStringLiteral("underline: ") + boolText(underline);
    lines << QStringLiteral("scriptLevel: ") + QString::number(scriptLevel);
    lines << QStringLiteral("misspelled: ") + boolText(misspelled);
    lines << QStringLiteral("strikeThrough: ") + boolText(strikeThrough);
    lines << QStringLiteral("backgroundColor: ") + colorText(getBackgroundColor());
    lines << QString();
}

// ---- RTF ----

void FTStyleRun::copyStyleData(const RTFStyleAttributes& state) {
    bold = state.bold;
    characterStyle = state.characterStyle;
    if (!state.font)
        throw FTNilObjectError("RTF character state without a font record");
    setFont(state.font->font);
    italic = state.italic;
    setFontSize(state.fontSize);
    originalFontSize = state.fontSize;
    scriptLevel = state.scriptLevel;
    setExtra(&FTItemExtras::HyperLink, state.hyperlink);
    if (scriptLevel != 0)
        setFontSize(truncated(originalFontSize * 0.66));
    FTObject::copyStyleData(state);
}

void FTStyleRun::getRTF(RTFWriter& writer) {
    writer.startGroup();
    if (characterStyle != 0) {
        if (auto style = itemDocument().getCharacterStyle(characterStyle))
            writer.setCharacterStyle(style->getStyleName());
    }
    writer.setFont(font());
    writer.setFontSize(fontSize());
    if (bold)
        writer.setBold();
    if (italic)
        writer.setItalic();
    if (scriptLevel > 0)
        writer.setSuperscript(truncated(originalFontSize));
    else if (scriptLevel < 0)
        writer.setSubscript(truncated(originalFontSize));
    if (isHyperlink())
        writer.setHyperLink(extras().HyperLink);
    FTObject::getRTF(writer);
    writer.setText(text);
    writer.endGroup();
}

// ---- XML ----

void FTStyleRun::getXML(pugi::xml_document&, pugi::xml_node& parent) {
    pugi::xml_node element = parent.append_child("FTStyleRun");
    FTXmlElementAttributes attributes(element);
    writeRunAttributes(attributes);
}

void FTStyleRun::writeRunAttributes(FTXmlAttributes& out) const {
    writeBaseAttributes(out);
    if (characterStyle != 0)
        out.integer("cs", characterStyle);
    if (bold)
        out.set("b");
    if (italic)
        out.set("i");
    if (scriptLevel > 0)
        out.set("sps");
    if (scriptLevel < 0)
        out.set("sbs");
    out.text("f", font());
    out.integer("s", fontSize());
    out.number("os", originalFontSize);
    out.set("te");
    out.base64("t", text);
}

// ---- measuring ----

void FTStyleRun::checkScale(double scale) {
    if (scale != textCacheScale) {
        reset();
        textCacheScale = scale;
    }
}

FTFontDescription FTStyleRun::fontDescription() const {
    FTFontDescription d;
    d.name = font();
    d.size = fontSize();
    d.bold = bold;
    d.italic = italic;
    return d;
}

double FTStyleRun::Ascent(double scale) {
    checkScale(scale);
    if (textAscent > -1)
        return textAscent;
    const int ascent = FTUtilities::getStringAscent(fontDescription(), scale, &measurer());
    if (ascent >= -1 && ascent <= std::numeric_limits<std::int16_t>::max())
        textAscent = static_cast<std::int16_t>(ascent);
    return ascent;
}

double FTStyleRun::Height(double scale) {
    checkScale(scale);
    if (textHeight > -1)
        return textHeight;
    const double height = FTUtilities::getStringHeight(fontDescription(), scale, &measurer());
    if (static_cast<double>(static_cast<float>(height)) == height)
        textHeight = static_cast<float>(height);
    return height;
}

double FTStyleRun::Width(double scale, double) {
    checkScale(scale);
    return lookupWidth(1, length, scale);
}

double FTStyleRun::PartialWidth(int first, int last, double scale, double) {
    checkScale(scale);
    return lookupWidth(first, last, scale);
}

double FTStyleRun::lookupWidth(int first, int last, double scale) {
    double w = 0.0;
    if (findMeasuredWidth(first, last, w))
        return w;
    // Composition measures at the scale of 1, where the run's advances are known. Breaking lines
    // finds out whether a run adds up (seekByAdvances, learnAddingUp), where it would otherwise
    // measure its parts again and again; a width asked for once (a whole run, the caret's place) is
    // measured where that is not known.
    if (scale != 1.0 || first < 1 || first > last || last > length || !summedStretch(first - 1, last, w)) {
        const QString piece = getText(first, last);
        w = piece.isEmpty() ? 0.0 : FTUtilities::getStringWidth(piece, fontDescription(), scale, &measurer());
    }
    rememberWidth(first, last, w);
    return w;
}

bool FTStyleRun::summedStretch(int from, int to, double& width) {
    bool addsUp = false;
    bool kept = addsUpKnown();
    // Composed before in this font: the check's answer stands, and the advances, given back then, are
    // summed without being kept, as a run measured whole keeps nothing but its width. A run whose group
    // could not answer for it is asked alone, as measuring the stretch would shape it anyway.
    if (!kept && !(shapingKept(addsUp) && addsUp)) {
        if (!advancesFitText() || measures->advances->addsUpExactly != Advances::kGroupOtherwise ||
            !measuresAsAdvances())
            return false;
        kept = true;
    }
    const Lead lead = leadOf(from);
    if (to <= lead.letter)
        return false;
    std::vector<float> opening;
    if (!lead.asText && !openingAdvances(from, lead, opening))
        return false;
    // The advances of the stretch as a text of its own, as openingAdvances gives them and the run's after.
    if (!kept) {
        width = summedWidthOnce(from + 1, to);
        return true;
    }
    // Rounded down to whole pixels, as measured widths are.
    const std::vector<float>& single = singleAdvances();
    double sum = 0.0;
    for (const float advance : opening)
        sum += static_cast<double>(advance);
    for (int i = from + static_cast<int>(opening.size()); i < to; ++i)
        sum += static_cast<double>(single[static_cast<size_t>(i)]);
    width = std::floor(sum);
    return true;
}

bool FTStyleRun::openingAdvances(int from, const Lead& lead, std::vector<float>& out) {
    const QStringView measured = QStringView(text).left(std::min<qsizetype>(length, text.size()));
    if (!lead.otherScript || lead.letter <= from || lead.letter >= measured.size())
        return false;
    const FTFontDescription font = measuringFont(fontDescription(), 1.0);
    if (!measurer().openingMeasuresAsAdvances(measured, from, font, 1.0))
        return false;
    // Measured as the stretch's own text up to its first letter whole, which gives them its script.
    const int count = lead.letter - from;
    const int letterEnd =
        lead.letter + (measured[lead.letter].isHighSurrogate() && lead.letter + 1 < measured.size() ? 2 : 1);
    FTSmallVector<double, 64> own(static_cast<size_t>(letterEnd - from));
    measurer().advances(measured.mid(from, letterEnd - from), font, 1.0, own.data());
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(std::max(own[i], 0.0));
    return true;
}

FTStyleRun::Lead FTStyleRun::leadOf(int from) const {
    const QStringView measured = QStringView(text).left(std::min<qsizetype>(length, text.size()));
    Lead lead;
    lead.letter = static_cast<int>(FTTextMeasurer::letterFrom(measured, from));
    if (lead.letter == from)
        return lead;
    const qsizetype before = FTTextMeasurer::letterBefore(measured, from);
    if (lead.letter >= measured.size()) {
        // Without a letter after them, such characters take the script of the letters before them in the
        // run's text, and none alone; without one before them either, none anywhere.
        if (before < 0)
            lead.letter = from;
        else
            lead.asText = false;
        return lead;
    }
    lead.asText = before < 0 || FTTextMeasurer::scriptAt(measured, before) ==
                                    FTTextMeasurer::scriptAt(measured, lead.letter);
    lead.otherScript = !lead.asText;
    return lead;
}

double FTStyleRun::summedWidthOnce(int first, int last) {
    // The advances singleAdvances would hold for characters first .. last, the same to the bit: a
    // surrogate pair's advance stands at its first half, and its second half adds nothing, so a pair cut
    // at either end of the stretch is measured whole; so does an emoji sequence's.
    int from = first - 1;
    int to = last;
    widenToClusters(QStringView(text).left(length), from, to);
    FTSmallVector<double, 256> single(static_cast<size_t>(to - from));
    measurer().advances(QStringView(text).mid(from, to - from), measuringFont(fontDescription(), 1.0), 1.0,
                        single.data());
    double sum = 0.0;
    for (int i = first - 1; i < last; ++i)
        sum += static_cast<double>(static_cast<float>(std::max(single[i - from], 0.0)));
    return std::floor(sum);
}

FTStyleRun::Measures& FTStyleRun::measuresMade() {
    if (!measures)
        measures = std::make_unique<Measures>();
    return *measures;
}

FTStyleRun::Advances& FTStyleRun::advancesMade() {
    Measures& m = measuresMade();
    if (!m.advances)
        m.advances = std::make_unique<Advances>();
    return *m.advances;
}

bool FTStyleRun::findMeasuredWidth(int first, int last, double& width) const {
    if (wholeMeasured && first == 1 && last == length) {
        width = wholeWidth;
        return true;
    }
    if (!measures)
        return false;
    for (size_t i = 0; i < measures->parts.size(); ++i) {
        const PartWidth& m = measures->parts[i];
        if ((measures->partSlots >> i & 1u) != 0 && m.first == first && m.last == last) {
            width = m.width;
            return true;
        }
    }
    return false;
}

void FTStyleRun::rememberWidth(int first, int last, double width) {
    // Measured widths are whole pixels; one that is not (or is out of range) is measured again.
    if (!(width >= std::numeric_limits<int>::min() && width <= std::numeric_limits<int>::max()) ||
        width != std::floor(width))
        return;
    // Every change of the length forgets the whole width, so it stays the width of 1 .. length.
    if (first == 1 && last == length) {
        wholeWidth = static_cast<int>(width);
        wholeMeasured = true;
        return;
    }
    Measures& m = measuresMade();
    const size_t slot = m.nextPart;
    m.nextPart = static_cast<std::uint8_t>(slot + 1 < m.parts.size() ? slot + 1 : 0);
    m.parts[slot] = PartWidth{first, last, static_cast<int>(width)};
    m.partSlots = static_cast<std::uint8_t>(m.partSlots | 1u << slot);
}

int FTStyleRun::widthCacheSize() const {
    return (wholeMeasured ? 1 : 0) + (measures ? std::popcount(measures->partSlots) : 0);
}

namespace {

bool sameFont(const FTFontDescription& a, const FTFontDescription& b) {
    return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.name == b.name;
}

} // namespace

bool FTStyleRun::advancesFitText() {
    if (!measures || !measures->advances)
        return false;
    const Advances& m = *measures->advances;
    return m.single.size() == static_cast<size_t>(std::max(length, 0)) &&
           m.text.constData() == text.constData() && m.text.size() == text.size() &&
           m.measurer == &measurer() && sameFont(m.font, measuringFont(fontDescription(), 1.0));
}

const std::vector<float>& FTStyleRun::singleAdvances() {
    checkScale(1.0);
    Advances& m = advancesMade();
    if (!advancesFitText()) {
        const size_t count = static_cast<size_t>(std::max(length, 0));
        m.font = measuringFont(fontDescription(), 1.0);
        m.measurer = &measurer();
        m.text = text;
        // Measured into a buffer kept from run to run: a new one would be cleared for each.
        thread_local std::vector<double> single;
        if (single.size() < count)
            single.resize(count);
        if (count > 0)
            measurer().advances(QStringView(text).left(static_cast<qsizetype>(count)), m.font, 1.0,
                                single.data());
        m.single.resize(count);
        for (size_t i = 0; i < count; ++i)
            m.single[i] = static_cast<float>(std::max(single[i], 0.0));
        bool addsUp = false;
        m.addsUpExactly = shapingKept(addsUp) ? (addsUp ? 1 : 0) : Advances::kUnknown;
        m.forgetEdits();
    }
    return m.single;
}

bool FTStyleRun::measuresAsAdvances() {
    singleAdvances();
    Advances& m = *measures->advances;
    if (m.addsUpExactly < 0) {
        const QStringView measured = QStringView(text).left(length);
        const bool addsUp = m.addsUpExactly == Advances::kUnknown && m.addedUpBeforeEdits
                                ? measurer().measuresAsAdvancesAround(measured, m.font, 1.0, m.edited)
                                : measurer().measuresAsAdvances(measured, m.font, 1.0);
        m.addsUpExactly = addsUp ? 1 : 0;
        m.forgetEdits();
        keepShaping(addsUp);
    }
    return m.addsUpExactly == 1;
}

bool FTStyleRun::Advances::beginEdit() {
    const bool addedUp = addsUpExactly == 1 || (addsUpExactly == kUnknown && addedUpBeforeEdits);
    addsUpExactly = kUnknown;
    if (!addedUp)
        forgetEdits();
    return addedUp;
}

void FTStyleRun::Advances::keepEdits(std::vector<std::pair<int, int>> stretches) {
    constexpr size_t kMostEdits = 4096;
    if (stretches.size() > kMostEdits) {
        forgetEdits();
        return;
    }
    edited = std::move(stretches);
    addedUpBeforeEdits = true;
}

void FTStyleRun::Advances::noteEdit(int at, int removed, int inserted) {
    if (!beginEdit())
        return;
    // Where the stretches edited before stand in the new text: a place in the removed characters goes
    // to the edit's start.
    const int delta = inserted - removed;
    auto moved = [&](int place) { return place < at ? place : (place < at + removed ? at : place + delta); };
    std::pair<int, int> added{at, at + inserted};
    std::vector<std::pair<int, int>> kept;
    kept.reserve(edited.size() + 1);
    bool placed = false;
    for (const auto& [from, to] : edited) {
        const std::pair<int, int> stretch{moved(from), std::max(moved(to), moved(from))};
        if (stretch.second + kNear < added.first) {
            kept.push_back(stretch);
        } else if (added.second + kNear < stretch.first) {
            if (!placed) {
                kept.push_back(added);
                placed = true;
            }
            kept.push_back(stretch);
        } else {
            added = {std::min(added.first, stretch.first), std::max(added.second, stretch.second)};
        }
    }
    if (!placed)
        kept.push_back(added);
    keepEdits(std::move(kept));
}

void FTStyleRun::Advances::noteEdits(const std::vector<Replacement>& parts, int inserted) {
    if (!beginEdit())
        return;
    // The stretches edited before, moved to where they stand in the new text (a place in removed
    // characters goes to the start of what replaced them), and the new stretches, merged where they
    // come closer than noteEdit merges them.
    std::vector<std::pair<int, int>> stretches;
    stretches.reserve(edited.size() + parts.size());
    size_t next = 0;
    int shift = 0;
    // The place in the new text of a place in the old one, for places at or after the parts before
    // `next`.
    auto moved = [&](int place) {
        while (next < parts.size() && place >= parts[next].at + parts[next].removed) {
            shift += parts[next].insertedSize(inserted) - parts[next].removed;
            ++next;
        }
        if (next < parts.size() && place >= parts[next].at)
            return parts[next].at + shift;
        return place + shift;
    };
    std::vector<std::pair<int, int>> before;
    before.reserve(edited.size());
    for (const auto& [from, to] : edited) {
        const int start = moved(from);
        before.emplace_back(start, std::max(moved(to), start));
    }
    std::vector<std::pair<int, int>> added;
    added.reserve(parts.size());
    int delta = 0;
    for (const Replacement& part : parts) {
        added.emplace_back(part.at + delta, part.at + delta + part.insertedSize(inserted));
        delta += part.insertedSize(inserted) - part.removed;
    }
    std::merge(before.begin(), before.end(), added.begin(), added.end(), std::back_inserter(stretches));
    std::vector<std::pair<int, int>> kept;
    for (const auto& stretch : stretches) {
        if (!kept.empty() && stretch.first <= kept.back().second + kNear)
            kept.back().second = std::max(kept.back().second, stretch.second);
        else
            kept.push_back(stretch);
    }
    keepEdits(std::move(kept));
}

bool FTStyleRun::addsUpKnown() {
    return advancesFitText() && measures->advances->addsUpExactly == 1;
}

bool FTStyleRun::shapingKept(bool& addsUp) const {
    if (!shapedWith || shapedWith != &measurer() || shapedBold != bold || shapedItalic != italic)
        return false;
    addsUp = shapedAddsUp;
    return true;
}

void FTStyleRun::keepShaping(bool addsUp) {
    shapedWith = &measurer();
    shapedAddsUp = addsUp;
    shapedBold = bold;
    shapedItalic = italic;
}

void FTStyleRun::learnAddingUp(FTStyleRun* const* runs, size_t count) {
    // Empty runs neither start nor part a group.
    auto unknown = [](FTStyleRun* run) {
        // A run edited since it added up is asked alone, around its edits; one composed before in its
        // font is not asked again.
        bool addsUp = false;
        return run->length > 0 &&
               !(run->advancesFitText() && (run->measures->advances->addsUpExactly != Advances::kUnknown ||
                                            run->measures->advances->addedUpBeforeEdits)) &&
               !run->shapingKept(addsUp);
    };
    size_t i = 0;
    while (i < count) {
        FTStyleRun* first = runs[i];
        if (!first || !unknown(first)) {
            ++i;
            continue;
        }
        const FTFontDescription font = measuringFont(first->fontDescription(), 1.0);
        const FTTextMeasurer* measurer = &first->measurer();
        size_t end = i + 1;
        int grouped = 1;
        for (; end < count && runs[end]; ++end) {
            FTStyleRun* run = runs[end];
            if (run->length == 0)
                continue;
            if (!unknown(run) || &run->measurer() != measurer ||
                !sameFont(measuringFont(run->fontDescription(), 1.0), font))
                break;
            ++grouped;
        }
        if (grouped > 1) {
            QString joined;
            for (size_t k = i; k < end; ++k)
                joined += QStringView(runs[k]->text).left(runs[k]->length);
            const bool addsUp = measurer->measuresAsAdvances(joined, font, 1.0);
            // The joined text answers for a run only where the run's first characters without a script of
            // their own (if any) take in it the script they take in the run's own text: that of the run's
            // first letter. A run without a letter is asked alone.
            int scriptBefore = -1;
            for (size_t k = i; k < end; ++k) {
                FTStyleRun& run = *runs[k];
                if (run.length == 0)
                    continue;
                const QStringView own = QStringView(run.text).left(run.length);
                const qsizetype letter = FTTextMeasurer::letterFrom(own, 0);
                const bool asJoined =
                    letter == 0 ||
                    (letter < own.size() &&
                     (scriptBefore < 0 || scriptBefore == FTTextMeasurer::scriptAt(own, letter)));
                if (letter < own.size())
                    scriptBefore =
                        FTTextMeasurer::scriptAt(own, FTTextMeasurer::letterBefore(own, own.size()));
                run.singleAdvances();
                run.measures->advances->addsUpExactly = addsUp && asJoined ? 1 : Advances::kGroupOtherwise;
                if (addsUp && asJoined)
                    run.keepShaping(true);
            }
        }
        i = end;
    }
}

// The text changed from index `at` (from 0): `removed` characters gave way to `inserted` ones.
// Where the advances fitted the old text (`known`), those of the characters left alone are kept and
// the new ones measured, with a neighbour on each side, whose cluster the change may have split or
// joined; the result is what measuring the whole new text gives. Otherwise they are given
// back.
void FTStyleRun::spliceAdvances(bool known, int at, int removed, int inserted) {
    if (!measures || !measures->advances)
        return;
    Advances& m = *measures->advances;
    const int size = static_cast<int>(text.size());
    if (!known || length != size || static_cast<int>(m.single.size()) - removed + inserted != size ||
        at < 0 || at + inserted > size) {
        std::vector<float>().swap(m.single);
        m.text.clear();
        m.addsUpExactly = Advances::kUnknown;
        m.forgetEdits();
        return;
    }
    // The edited text is shaped anew where it is asked about: where it added up before, only around
    // the edits.
    m.noteEdit(at, removed, inserted);
    const auto place = m.single.begin() + at;
    if (removed > inserted) {
        m.single.erase(place, place + (removed - inserted));
    } else if (inserted > removed) {
        m.single.insert(place, static_cast<size_t>(inserted - removed), 0.0f);
    }
    int from = std::max(at - 1, 0);
    int to = std::min(at + inserted + 1, size);
    widenToContext(text, from, to);
    measureAdvances(m, from, to);
    m.text = text;
}

void FTStyleRun::measureAdvances(Advances& m, int from, int to) {
    if (to <= from)
        return;
    std::vector<double> single(static_cast<size_t>(to - from));
    measurer().advances(QStringView(text).mid(from, to - from), m.font, 1.0, single.data());
    for (int i = from; i < to; ++i)
        m.single[static_cast<size_t>(i)] =
            static_cast<float>(std::max(single[static_cast<size_t>(i - from)], 0.0));
}

namespace {

// A run this long is the one a keystroke lands in when a long paragraph is typed in: summing its
// advances again would cost every keystroke in proportion to the run.
constexpr int kKeepAdvancesFrom = 512;

} // namespace

bool FTStyleRun::holdsBreakingMeasures() const {
    return measures && length < kKeepAdvancesFrom;
}

void FTStyleRun::linesBroken(bool widthsDrawn) {
    if (!holdsBreakingMeasures())
        return;
    measures->advances.reset();
    // The other widths are those of the stretches tried while seeking line ends.
    if (!widthsDrawn || measures->partSlots == 0)
        measures.reset();
}

bool FTStyleRun::breaksByAdvances(int first) {
    // A line's rest is judged by its own characters: the whole of a long run, looked through again
    // after every keystroke, would cost as much as the paragraph for a line at its end.
    if (first > 1 && plainAdvances < 0) {
        for (int i = first - 1; i < length; ++i) {
            if (!addsUp(text.at(i)))
                return false;
        }
        return true;
    }
    if (plainAdvances < 0) {
        plainAdvances = 1;
        for (int i = 0; i < length; ++i) {
            if (!addsUp(text.at(i))) {
                plainAdvances = 0;
                break;
            }
        }
    }
    return plainAdvances == 1;
}

bool FTStyleRun::advancesReach(int first, double width) {
    const std::vector<float>& single = singleAdvances();
    double sum = 0.0;
    for (int i = std::max(first, 1) - 1; i < length; ++i) {
        sum += static_cast<double>(single[static_cast<size_t>(i)]);
        if (sum >= width)
            return true;
    }
    return sum >= width;
}

double FTStyleRun::summedAdvances(int first, double stopAbove) {
    const FTFontDescription font = measuringFont(fontDescription(), 1.0);
    constexpr qsizetype kPiece = 64;
    double single[kPiece];
    double sum = 0.0;
    for (qsizetype from = std::max(first, 1) - 1; from < length; from += kPiece) {
        const qsizetype count = std::min<qsizetype>(kPiece, length - from);
        measurer().advances(QStringView(text).mid(from, count), font, 1.0, single);
        for (qsizetype i = 0; i < count; ++i)
            sum += std::max(single[i], 0.0);
        if (sum > stopAbove)
            return sum;
    }
    return sum;
}

bool FTStyleRun::clearlyNarrowerThan(double width, int first) {
    const double limit = (width - kAdvanceSlack) / kAdvanceSpread;
    if (limit <= 0.0 || !breaksByAdvances(first))
        return false;
    return summedAdvances(first, limit) <= limit;
}

bool FTStyleRun::advancesPass(double width, int first) {
    // Measured widths are whole pixels rounded down: the text fits while it measures below width + 1.
    const double limit = width + 1.0;
    if (!breaksByAdvances(first))
        return false;
    return summedAdvances(first, limit) >= limit;
}

void FTStyleRun::ScaleChanged() {
    reset();
}

double FTStyleRun::getOriginalAscent(double scale) {
    const int kept = mfontSize;
    setFontSize(truncated(originalFontSize));
    const double a = FTUtilities::getStringAscent(fontDescription(), scale, &measurer());
    setFontSize(kept);
    return a;
}

double FTStyleRun::getOriginalDescent(double scale) {
    const int kept = mfontSize;
    setFontSize(truncated(originalFontSize));
    const FTFontDescription d = fontDescription();
    const double descent = truncated(FTUtilities::getStringHeight(d, scale, &measurer()) -
                                     FTUtilities::getStringAscent(d, scale, &measurer()));
    setFontSize(kept);
    return descent;
}

// ---- line breaking ----

int FTStyleRun::seekEndPosition(int first, int width) {
    if (width <= 0)
        return first;
    int fit;
    if (first > length)
        fit = length;
    else if (first >= 1)
        fit = seekByAdvances(first, width);
    else
        fit = seekByMeasuring(first, width);
    // Blanks after the fitting text stay on the line.
    while (fit >= 0 && fit < length && fit < text.size() && text.at(fit) == QLatin1Char(' '))
        ++fit;
    // A line ends between two clusters: half an emoji would draw as a replacement mark on each of two
    // lines, and the caret could stand between a flag's halves at the line's end. What does not fit
    // goes to the next line whole, except that a line holds at least one cluster even where none fits.
    int end = std::max(fit, first);
    if (end >= 1 && end < length && end < text.size() && !FTClusters::isBoundary(text, end)) {
        const int before = FTClusters::previous(text, end);
        end = before > first - 1 ? before : FTClusters::next(text, end);
    }
    return end;
}

// The summed advances of the characters, measured once, point at the last character that fits;
// measuring confirms it: the text up to it fits and one character more does not. Where kerning,
// ligatures, joining or marks make the estimate miss, the search goes on by measuring, in growing
// steps and then by halves, so that a line costs a few measurements of its own text whatever the
// run's length and whatever its characters: the text's width only grows as characters are added.
int FTStyleRun::seekByAdvances(int first, int width) {
    const std::vector<float>& single = singleAdvances();
    double whole = 0.0;
    if (findMeasuredWidth(first, length, whole) && whole <= width)
        return length;

    // Measured widths are whole pixels rounded down: a width fits while it is below width + 1. The
    // advances are summed from the line's start only as far as the line reaches.
    const double limit = width + 1.0;
    int lo = first - 1;
    double sum = 0.0;
    while (lo < length && sum + static_cast<double>(single[static_cast<size_t>(lo)]) < limit)
        sum += static_cast<double>(single[static_cast<size_t>(lo++)]);
    // Where the run measures as its advances add up, the sum is what measuring would find: the text up
    // to lo fits and one character more does not; a place between the halves of a surrogate pair is
    // measured with the whole pair, which does not fit. A line that opens with characters without a
    // script of their own is looked for by measuring where they take another script in it than in the
    // run's text (a stretch that reaches a letter is then measured by adding too, see summedStretch, but
    // one that does not may be wider than one that does), and where it holds nothing else.
    const Lead lead = measuresAsAdvances() ? leadOf(first - 1) : Lead{length + 1, false};
    if (lead.asText && (lo > lead.letter || lead.letter == first - 1)) {
        if (lo >= first && lo < length && lo < text.size() && text.at(lo - 1).isHighSurrogate() &&
            text.at(lo).isLowSurrogate())
            --lo;
        return lo;
    }

    // A text is measured up to whole characters: half of a surrogate pair measures as a character of
    // its own, often wider than the pair, and part of an emoji sequence as the emoji it is made of, side
    // by side; either would end the search at a place that depends on where the estimate set it off. A
    // place inside a cluster fits as the whole cluster does, so the search never ends there.
    const QStringView measured = QStringView(text).left(std::min<qsizetype>(length, text.size()));
    auto fits = [&](int p) {
        if (p >= 1 && p < measured.size())
            p = FTClusters::align(measured, p, true);
        return getWidth(first, p, 1.0, 0) <= width;
    };
    // Measured: `fit` is first - 1 or fits, `over` is past the run or does not fit.
    int fit;
    int over;
    const int guess = std::max(lo, first);
    if (fits(guess)) {
        fit = guess;
        over = length + 1;
        for (int step = 1; fit < length; step *= 2) {
            const int p = std::min(fit + step, length);
            if (!fits(p)) {
                over = p;
                break;
            }
            fit = p;
        }
    } else {
        fit = first - 1;
        over = guess;
        for (int step = 1; over > first; step *= 2) {
            const int p = std::max(over - step, first);
            if (fits(p)) {
                fit = p;
                break;
            }
            over = p;
        }
    }
    while (over - fit > 1) {
        const int mid = fit + (over - fit) / 2;
        if (fits(mid))
            fit = mid;
        else
            over = mid;
    }
    return fit;
}

// For text whose widths need not add up: from a proportional guess, measure character by character.
int FTStyleRun::seekByMeasuring(int first, int width) {
    auto w = [&](int p) { return getWidth(first, p, 1.0, 0); };
    const double whole = w(length);
    if (whole <= width) {
        // Everything left fits (also when it has no width at all): no estimate needed.
        return length;
    }
    int e = first + static_cast<int>(std::lround(width / whole * (length - first)));
    e = std::clamp(e, first, length);
    const double we = w(e);
    if (we == width)
        return e;
    if (we < width) {
        for (int p = e + 1; p <= length; ++p) {
            if (w(p) > width)
                return p - 1;
        }
        return length;
    }
    for (int p = e - 1; p >= first; --p) {
        if (w(p) <= width)
            return p;
    }
    return first - 1;
}

// ---- painting ----

void FTStyleRun::PaintBackground(QPainter& g, int x, int, int, int lineRight, double top, double lineHeight,
                                 bool printing, double scale, QRect& selection) {
    drawObjectBackground(g, x, lineRight, top, lineHeight, printing, scale);
    drawSelectedBackground(g, x, lineRight, top, lineHeight, printing, selection);
}

QFont FTStyleRun::paintFont(double scale) const {
    QFont f = FTFontMetricsMeasurer::installedFont(font());
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(scale * fontSize()))));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

void FTStyleRun::PaintForeground(QPainter& g, int x, int baselineY, int, int, double, double, bool printing,
                                 double scale) {
    paintText(g, wholePart(), x, baselineY, printing, scale);
}

void FTStyleRun::drawPartBackground(QPainter& g, const FTItemPart& part, int x, int lineRight, double top,
                                    double lineHeight, bool printing, double scale, QRect& selection) {
    drawObjectBackground(g, part, x, lineRight, top, lineHeight, printing, scale);
    drawSelectedBackground(g, part, x, lineRight, top, lineHeight, printing, selection);
}

void FTStyleRun::drawPartForeground(QPainter& g, const FTItemPart& part, int x, int baselineY, bool printing,
                                    double scale) {
    paintText(g, part, x, baselineY, printing, scale);
}

bool FTStyleRun::isPartEmpty(const FTItemPart& part, bool strict) const {
    if (part.whole)
        return isEmpty(strict);
    const int n = part.length();
    if (n <= 0)
        return true;
    return !strict && QStringView(text).mid(part.first - 1, n).trimmed().isEmpty();
}

void FTStyleRun::paintText(QPainter& g, const FTItemPart& part, int x, int baselineY, bool printing,
                           double scale) {
    const double s = printing ? scale : control().getDisplayScale();
    const int partLength = part.length();
    int y = baselineY;
    if (scriptLevel > 0)
        y = truncated(y - 0.3 * getOriginalAscent(s));
    else if (scriptLevel < 0)
        y = truncated(y + 0.7 * getOriginalDescent(s));

    double d = 0;
    const FTItemExtras& extra = extras();
    if (underline || marked || strikeThrough || !extra.HyperLink.isEmpty() || extra.hasShadow)
        d = getPartWidth(part, s);

    drawMark(g, truncated(d), x, y, printing, s);
    if (part.whole)
        drawMispelledIndicator(g, x, y, printing, s);
    else
        drawMisspelling(g, part, x, y, printing);

    g.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont f = paintFont(s);
    g.setFont(f);

    QColor color = extra.HyperLink.isEmpty() ? textColor : getHyperLinkColor(HyperLinkStateNormal);
    if (extra.colorOpacity > 0)
        color = withTransparency(color, static_cast<int>(std::lround(extra.colorOpacity / 100.0 * 255.0)));
    else
        color = QColor(color.red(), color.green(), color.blue());

    // The part's characters, read in place: a line drawing part of the run copies none of its text.
    const QStringView shown =
        part.whole ? QStringView(text) : QStringView(text).mid(part.first - 1, partLength);
    const auto ink = [&](const QColor& pen) {
        g.setPen(pen);
        if (extra.hasShadow && d > 0 && partLength > 0)
            drawShadow(g, part, shown, f, x, y, d, s);
        if (partLength > 0) {
            if (part.whole)
                FTLineGlyphs::drawText(g, QPoint(x, y), text);
            else
                FTLineGlyphs::drawText(g, QPoint(x, y), shown);
        }
        drawUnderline(g, truncated(d), x, y, printing, s);
        drawStrikethrough(g, truncated(d), x, y, printing, s);
        drawHyperLink(g, truncated(d), x, y, printing, s);
    };

    const std::optional<QColor> selectedColor = getSelectedTextColor(printing);
    int first = 0, last = 0;
    bool empty = false;
    if (!selectedColor || !isSelected(part)) {
        ink(color);
        return;
    }
    getSelection(part, first, last, empty);
    if (first <= 1 && last >= partLength) {
        ink(*selectedColor);
        return;
    }
    // Part of the run is selected: the characters inside the highlight are drawn in the selected colour,
    // those outside in the run's own.
    const int reach = 1 << 20;
    const std::optional<QRect> selected = getSelectedRect(part, x, reach, -reach, 2.0 * reach);
    if (!selected) {
        ink(color);
        return;
    }
    g.save();
    g.setClipRegion(QRegion(-reach, -reach, 2 * reach, 2 * reach).subtracted(*selected), Qt::IntersectClip);
    ink(color);
    g.restore();
    g.save();
    g.setClipRect(*selected, Qt::IntersectClip);
    ink(*selectedColor);
    g.restore();
}

void FTStyleRun::drawShadow(QPainter& g, const FTItemPart& part, QStringView shown, const QFont& font, int x,
                            int y, double width, double scale) {
    const FTItemExtras& extra = extras();
    const int pw = truncated(width);
    const int ph = truncated(getHeight(scale));
    if (pw <= 0 || ph <= 0)
        return;
    QImage pic(pw, ph, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::transparent);
    const double a = QFontMetricsF(font).ascent();
    {
        QPainter p(&pic);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setFont(font);
        p.setPen(QColor(textColor.red(), textColor.green(), textColor.blue()));
        p.drawText(QPointF(0, a), part.whole ? text : shown.toString());
    }
    const QImage shadow = GraphicsStuff::GetPictureShadow(
        pic, extra.shadowColor, extra.shadowBlur,
        static_cast<float>(extra.shadowOpacity * (1.0 - extra.colorOpacity / 100.0)));
    const double r = extra.shadowAngle * 0.01745329252;
    g.drawImage(QPoint(truncated(x + extra.shadowOffset * std::cos(r)),
                       truncated((y - a) - extra.shadowOffset * std::sin(r))),
                shadow);
}

void FTStyleRun::drawMispelledIndicator(QPainter& g, int x, int y, bool printing, double) {
    drawMisspelling(g, wholePart(), x, y, printing);
}

void FTStyleRun::drawMisspelling(QPainter& g, const FTItemPart& part, int x, int y, bool printing) {
    if (!misspelled || printing || part.length() <= 0)
        return;
    const QColor kept = g.pen().color();
    const int w = truncated(std::round(getPartWidth(part, control().getDisplayScale())));
    control().drawMisspelledIndicator(g, x, y + 1, x + w, y + 1);
    g.setPen(kept);
}
