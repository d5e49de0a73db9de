/*
 * Reports the formatting of the selection, or of the caret when nothing is selected. At the caret,
 * bold, italic, script level, strike-through and underline ask the typing style first; other
 * queries read the current style run or paragraph. For a selection, the range is cut into a
 * segment whose items or paragraphs are visited in order, and a visitor ends the walk by answering
 * false. Flags are combined by an any-or-all rule, fonts and paragraph values by a common-value
 * rule, and colours by a uniform-value rule that reports agreement in a separate flag.
 */
#include "engine/document/FTDocument.h"

#include "engine/document/FTSelectionSupport.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTSegment.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"

#include <functional>

namespace {

// Runs limits a walk to style runs, which the casts in asRun depend on. AllItems lets pictures and
// other items count too, for attributes that FTObject itself carries.
enum class Walk { Runs, AllItems };

// Visits the items of the selection that take part in a query (style runs, or items of any kind,
// of non-zero length) in document order until the visitor answers false.
void walkItems(const FTDocument& doc, Walk kind, const std::function<bool(FTObject&)>& visit) {
    // The offsets want a non-const document, though the walk just uses them to receive the range.
    FTInsertionOffset start(const_cast<FTDocument*>(&doc));
    FTInsertionOffset end(const_cast<FTDocument*>(&doc));
    doc.getSelectionRange(start, end);
    const auto segment = doc.getSegment(start, end);
    for (int p = 0; p < segment->getNumberOfParagraphs(); ++p) {
        FTParagraph* paragraph = segment->getParagraph(p)->asParagraph();
        for (int i = 0; i < paragraph->getItemCount(); ++i) {
            const auto item = paragraph->getItem(i);
            // An item of no length covers no selected content, so its formatting must not sway the
            // answer.
            if (!item || item->getLength() == 0)
                continue;
            if (kind == Walk::Runs && !FTItemKinds::isRun(*item))
                continue;
            // Leaves both loops: a false answer ends the whole walk, not just the current
            // paragraph.
            if (!visit(*item))
                return;
        }
    }
}

// The paragraphs of the selection, the cut copies without characters included.
void walkParagraphs(const FTDocument& doc, const std::function<bool(FTParagraph&)>& visit) {
    FTInsertionOffset start(const_cast<FTDocument*>(&doc));
    FTInsertionOffset end(const_cast<FTDocument*>(&doc));
    doc.getSelectionRange(start, end);
    const auto segment = doc.getSegment(start, end);
    for (int p = 0; p < segment->getNumberOfParagraphs(); ++p) {
        // No length test here, so an empty paragraph counts with its alignment and spacing like
        // one with text.
        if (!visit(*segment->getParagraph(p)->asParagraph()))
            return;
    }
}

// The any-or-all rule over the walked items.
bool anyOrAll(const FTDocument& doc, Walk kind, bool any, const std::function<bool(FTObject&)>& has) {
    // Starts from the answer that stands if no item speaks against it, and stops at the first item
    // whose value equals the any flag. For items bold and then plain, any = true stops at the
    // first with true; any = false passes it and stops at the second with false. With no items to
    // visit, "any" answers false and "all" answers true.
    bool answer = !any;
    walkItems(doc, kind, [&](FTObject& item) {
        if (has(item) == any) {
            answer = any;
            return false;
        }
        return true;
    });
    return answer;
}

// The common-value rule: the first value met is the reference (whatever it is), a value equal to
// stopAt ends the walk with it, and a value other than the reference makes the answer mixed.
template <typename T, typename Equal>
T commonValue(const std::function<void(const std::function<bool(const T&)>&)>& walk, const T& stopAt,
              const T& mixed, const T& none, Equal equal) {
    bool haveReference = false;
    T reference = none;
    T answer = none;
    bool decided = false;
    walk([&](const T& value) {
        // The stop value is tested before the mix. Sizes 12 and 14 with stopAt 14 give 14, but 12,
        // 14 and 16 with stopAt 16 are already mixed at 14, and the walk ends before reaching 16.
        if (equal(value, stopAt)) {
            answer = stopAt;
            decided = true;
            return false;
        }
        if (!haveReference) {
            haveReference = true;
            reference = value;
            return true;
        }
        if (!equal(value, reference)) {
            answer = mixed;
            decided = true;
            return false;
        }
        return true;
    });
    // An undecided walk met one value throughout, or nothing at all, in which case the reference
    // still holds the none value.
    return decided ? answer : reference;
}

// An unchecked cast: the item must come from a walk with Walk::Runs.
FTStyleRun& asRun(FTObject& item) {
    return static_cast<FTStyleRun&>(item);
}

// Compares red, green and blue alone. Comparing the QColor objects would also tell apart colours
// that differ just in alpha or in colour model.
bool sameColor(const QColor& a, const QColor& b) {
    return (a.rgb() & 0xFFFFFF) == (b.rgb() & 0xFFFFFF);
}

} // namespace

// ---- the style bits ----

// With nothing selected: the typing style when the control has one (its value where it defines the
// attribute), else the style run at the caret.
static bool typingOrCaret(const FTDocument& doc,
                          const std::function<bool(const FTCharacterStyle&, bool&)>& style,
                          const std::function<bool(const FTStyleRun&)>& run) {
    if (const auto typing = doc.parentControl->getCurrentStyleBinding()) {
        bool defined = false;
        const bool value = style(*typing, defined);
        // A typing style that leaves the attribute undefined answers false; the run at the caret
        // is not consulted in that case.
        return defined && value;
    }
    const auto current = doc.getCurrentStyleRun();
    return current && run(*current);
}

// The style callback does two things in one expression: it stores whether the attribute is
// defined, then reads the value if so. The italic, script, strike-through and underline queries
// below follow the same pattern.
bool FTDocument::selectionBold(bool any) const {
    if (!isSelected())
        return typingOrCaret(
            *this, [](const FTCharacterStyle& s, bool& d) { return (d = s.isBoldDefined()) && s.getBold(); },
            [](const FTStyleRun& r) { return r.bold; });
    return anyOrAll(*this, Walk::Runs, any, [](FTObject& i) { return asRun(i).bold; });
}

bool FTDocument::selectionItalic(bool any) const {
    if (!isSelected())
        return typingOrCaret(
            *this,
            [](const FTCharacterStyle& s, bool& d) { return (d = s.isItalicDefined()) && s.getItalic(); },
            [](const FTStyleRun& r) { return r.italic; });
    return anyOrAll(*this, Walk::Runs, any, [](FTObject& i) { return asRun(i).italic; });
}

// Superscript and subscript share one signed level: above 0 is superscript, below 0 subscript, and
// 0 neither. A selection mixing both therefore answers false to "all" in either query.
bool FTDocument::selectionSuperscript(bool any) const {
    if (!isSelected())
        return typingOrCaret(
            *this,
            [](const FTCharacterStyle& s, bool& d) {
                return (d = s.isScriptLevelDefined()) && s.getScriptLevel() > 0;
            },
            [](const FTStyleRun& r) { return r.scriptLevel > 0; });
    return anyOrAll(*this, Walk::Runs, any, [](FTObject& i) { return asRun(i).scriptLevel > 0; });
}

bool FTDocument::selectionSubscript(bool any) const {
    if (!isSelected())
        return typingOrCaret(
            *this,
            [](const FTCharacterStyle& s, bool& d) {
                return (d = s.isScriptLevelDefined()) && s.getScriptLevel() < 0;
            },
            [](const FTStyleRun& r) { return r.scriptLevel < 0; });
    return anyOrAll(*this, Walk::Runs, any, [](FTObject& i) { return asRun(i).scriptLevel < 0; });
}

bool FTDocument::selectionStrikethrough(bool any) const {
    if (!isSelected())
        return typingOrCaret(
            *this,
            [](const FTCharacterStyle& s, bool& d) {
                return (d = s.isStrikeThroughDefined()) && s.getStrikeThrough();
            },
            [](const FTStyleRun& r) { return r.strikeThrough; });
    // Walks every kind of item, unlike bold and italic: a picture without strike-through among
    // struck text makes the "all" answer false.
    return anyOrAll(*this, Walk::AllItems, any, [](FTObject& i) { return i.strikeThrough; });
}

bool FTDocument::selectionUnderline(bool any) const {
    if (!isSelected())
        return typingOrCaret(
            *this,
            [](const FTCharacterStyle& s, bool& d) {
                return (d = s.isUnderlineDefined()) && s.getUnderline();
            },
            [](const FTStyleRun& r) { return r.underline; });
    return anyOrAll(*this, Walk::AllItems, any, [](FTObject& i) { return i.underline; });
}

// The typing style is not asked here; at the caret, the current run alone decides.
bool FTDocument::selectionMarked(bool any) const {
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run && run->marked;
    }
    return anyOrAll(*this, Walk::AllItems, any, [](FTObject& i) { return i.marked; });
}

// The five output values come from the last item visited, not from a merge. With any = true that
// is the first item with a shadow, if there is one; with any = false it is the first without, or
// the last item when all have one. When nothing is visited, or the caret has no run, the outputs
// keep what the caller put in them.
bool FTDocument::selectionShadow(QColor& color, double& blur, double& offset, double& angle, double& opacity,
                                 bool any) const {
    auto take = [&](const FTObject& item) {
        const FTItemExtras& x = item.extras();
        color = x.shadowColor;
        blur = x.shadowBlur;
        offset = x.shadowOffset;
        angle = x.shadowAngle;
        opacity = x.shadowOpacity;
    };
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        if (!run)
            return false;
        take(*run);
        return run->extras().hasShadow;
    }
    return anyOrAll(*this, Walk::AllItems, any, [&](FTObject& i) {
        // Taken before the test, so an item without a shadow also overwrites the outputs.
        take(i);
        return i.extras().hasShadow;
    });
}

// ---- common values ----

QString FTDocument::selectionFontName(const QString& stopAt) const {
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run ? run->font() : QString();
    }
    return commonValue<QString>(
        [&](const std::function<bool(const QString&)>& visit) {
            walkItems(*this, Walk::Runs, [&](FTObject& i) { return visit(asRun(i).font()); });
        },
        stopAt, QString(), QString(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; });
}

// Mixed sizes answer 0, as do a selection without runs and a caret without a run.
int FTDocument::selectionFontSize(int stopAt) const {
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run ? run->getFontSize() : 0;
    }
    return commonValue<int>(
        [&](const std::function<bool(const int&)>& visit) {
            walkItems(*this, Walk::Runs, [&](FTObject& i) { return visit(asRun(i).getFontSize()); });
        },
        stopAt, 0, 0, [](int a, int b) { return a == b; });
}

int FTDocument::selectionOpacity(int stopAt) const {
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        return run ? FTSelectionSupport::toInteger(run->extras().colorOpacity) : 0;
    }
    // Opacities are compared as exact doubles and converted afterwards, so 50.2 and 50.4 are mixed
    // and give 0 even though they are close.
    const double answer = commonValue<double>(
        [&](const std::function<bool(const double&)>& visit) {
            walkItems(*this, Walk::Runs, [&](FTObject& i) { return visit(i.extras().colorOpacity); });
        },
        static_cast<double>(stopAt), 0.0, 0.0, [](double a, double b) { return a == b; });
    return FTSelectionSupport::toInteger(answer);
}

// Alignment belongs to the paragraph, so this walks paragraphs and, at the caret, asks the
// insertion point for its paragraph instead of a style run. Mixed alignments answer 0.
int FTDocument::selectionAlignment(int stopAt) const {
    if (!isSelected()) {
        FTParagraphServices* current = insertionPoint->getCurrentParagraph();
        return current ? current->asParagraph()->getAlignment() : 0;
    }
    return commonValue<int>(
        [&](const std::function<bool(const int&)>& visit) {
            walkParagraphs(*this, [&](FTParagraph& p) { return visit(p.getAlignment()); });
        },
        stopAt, 0, 0, [](int a, int b) { return a == b; });
}

// Without a current paragraph the answer is single spacing, 1.0, while a mixed selection answers
// 0.0.
double FTDocument::selectionLineSpacing(double stopAt) const {
    if (!isSelected()) {
        FTParagraphServices* current = insertionPoint->getCurrentParagraph();
        return current ? current->asParagraph()->getLineSpacing() : 1.0;
    }
    return commonValue<double>(
        [&](const std::function<bool(const double&)>& visit) {
            walkParagraphs(*this, [&](FTParagraph& p) { return visit(p.getLineSpacing()); });
        },
        stopAt, 0.0, 0.0, [](double a, double b) { return a == b; });
}

// ---- uniform colours ----

// The first run's value, and whether every run has it. A selection without runs has no uniform
// value: the flag is false and the answer is the fallback.
template <typename T, typename Equal>
static T uniformValue(const FTDocument& doc, bool& uniform, const T& fallback,
                      const std::function<T(const FTObject&)>& read, Equal equal) {
    // Tells "no run seen yet" apart from a first run whose value happens to equal the fallback.
    bool any = false;
    T reference = fallback;
    uniform = true;
    walkItems(doc, Walk::Runs, [&](FTObject& item) {
        const T value = read(item);
        if (!any) {
            any = true;
            reference = value;
            return true;
        }
        // Disagreement clears the flag but keeps the first value: runs in red, red and blue answer
        // red with uniform false.
        if (!equal(value, reference)) {
            uniform = false;
            return false;
        }
        return true;
    });
    if (!any)
        uniform = false;
    return reference;
}

// At the caret one run is the whole sample, so the flag just says whether there is a run.
QColor FTDocument::selectionFontColor(bool& uniform) const {
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        uniform = run != nullptr;
        return run ? run->textColor : QColor(0, 0, 0);
    }
    return uniformValue<QColor>(
        *this, uniform, QColor(0, 0, 0), [](const FTObject& i) { return i.textColor; }, sameColor);
}

// The fallbacks differ: white for a caret without a run, black for a selection without runs. The
// flag is false in both cases, so it has to be read along with the colour.
QColor FTDocument::selectionBackgroundColor(bool& uniform) const {
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        uniform = run != nullptr;
        return run ? run->getBackgroundColor() : QColor(255, 255, 255);
    }
    return uniformValue<QColor>(
        *this, uniform, QColor(0, 0, 0), [](const FTObject& i) { return i.getBackgroundColor(); }, sameColor);
}

// The answer and the flag are separate: true with uniform false means that the first run defines a
// background and a later one does not.
bool FTDocument::selectionIsBackgroundColorDefined(bool& uniform) const {
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        uniform = run != nullptr;
        return run && run->useBackgroundColor();
    }
    return uniformValue<bool>(
        *this, uniform, false, [](const FTObject& i) { return i.useBackgroundColor(); },
        [](bool a, bool b) { return a == b; });
}

// ---- hyperlinks ----

QString FTDocument::selectionHyperLink(bool& newWindow) const {
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        // Without a run newWindow keeps the caller's value; the same holds for a selection in
        // which no run is visited.
        if (!run)
            return QString();
        newWindow = run->extras().inNewWindow;
        return run->extras().HyperLink;
    }
    QString answer;
    walkItems(*this, Walk::Runs, [&](FTObject& item) {
        answer = item.extras().HyperLink;
        newWindow = item.extras().inNewWindow;
        // Stops after the first run, so a selection that begins with plain text answers an empty
        // link even if a later run has one.
        return false;
    });
    return answer;
}

// Unlike selectionHyperLink, this skips runs without a link and takes the colours and underline
// flags of the first linked run. The outputs are filled in only when the answer is true.
bool FTDocument::selectionHyperLinkColor(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                         bool& ulNormal, bool& ulRollover, bool& ulVisited,
                                         bool& ulDisabled) const {
    if (!isSelected()) {
        const auto run = getCurrentStyleRun();
        if (!run || !run->isHyperlink())
            return false;
        run->getHyperLinkColorAndUnderline(normal, rollover, visited, disabled, ulNormal, ulRollover,
                                           ulVisited, ulDisabled);
        return true;
    }
    bool found = false;
    walkItems(*this, Walk::Runs, [&](FTObject& item) {
        // Answering true here means "go on", not "found": the walk moves to the next run.
        if (item.extras().HyperLink.isEmpty())
            return true;
        item.getHyperLinkColorAndUnderline(normal, rollover, visited, disabled, ulNormal, ulRollover,
                                           ulVisited, ulDisabled);
        found = true;
        return false;
    });
    return found;
}
