#pragma once

#include "engine/foundation/FTBase.h"

#include <QColor>
#include <QRect>
#include <QSharedData>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <type_traits>

class FTCharacterStyle;
class FTItemDocumentServices;
class FTParagraph;
class FTParagraphServices;
class FTTextMeasurer;
class FTXmlAttributes;
class QAction;
class QMenu;
class QPainter;
class QRect;
class RTFStyleAttributes;
class RTFWriter;

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

// Hyperlink state codes.
enum FTHyperLinkState {
    HyperLinkStateNormal = 0,
    HyperLinkStateRollover = 1,
    HyperLinkStateVisited = 2,
    HyperLinkStateDisabled = 3,
};

// Style codes of the style-change operations.
enum FTStyleCode {
    StylePlain = 0,
    StyleBold = 1,
    StyleItalic = 2,
    StyleUnderline = 3,
    StyleStrikeThrough = 4,
    StyleSuperscript = 5,
    StyleSubscript = 6,
};

// Link, shadow, opacity and mark colour of an item. Few items set any of them, so an item holds a
// block of them only where they differ from the defaults below, and items holding equal values share
// one block, which a change copies first.
struct FTItemExtras {
    QString HyperLink;
    QColor hyperLinkColor{0, 0, 255};
    QColor hyperLinkColorDisabled{192, 192, 192};
    QColor hyperLinkColorRollover{255, 0, 0};
    QColor hyperLinkColorVisited{128, 0, 128};
    QColor markColor{0, 0, 0};
    QColor shadowColor{0, 0, 0};
    double colorOpacity = 0;
    double shadowAngle = 0;
    double shadowBlur = 0;
    double shadowOffset = 0;
    double shadowOpacity = 0;
    bool hasShadow = false;
    bool inNewWindow = false;
    bool noHyperlinkUlDisabled = false;
    bool noHyperlinkUlNormal = false;
    bool noHyperlinkUlRollover = false;
    bool noHyperlinkUlVisited = false;
    bool useCustomHyperLinkColor = false;

    bool operator==(const FTItemExtras& other) const;
};

// Characters first .. last (from 1) of an item as a composed line holds them, numbered in the
// paragraph from `start` to `end`. A line that holds only part of a style run refers to the
// paragraph's run with such a part instead of holding a copy of it; `whole` marks the item held
// whole, which is measured, drawn and numbered as the item itself.
struct FTItemPart {
    int first = 1;
    int last = 0;
    int start = 0;
    int end = 0;
    bool whole = false;

    int length() const { return last - first + 1; }
};

// Base of everything that stands in a paragraph's item list: its 1-based place in the paragraph,
// the decorations every item may carry, the measuring and painting hooks its kind implements, the
// selection tests and the shared drawing of decorations, the attributes shared by every item
// element of the engine's XML, and copying into clones.
class FTObject : public FTBase {
public:
    FTObject(FTControlServices* control, bool newId);
    // Reads the attributes every item element carries and hands its tag to the control.
    FTObject(FTControlServices* control, const pugi::xml_node& element, bool newId);
    ~FTObject() override;

    FTObject(const FTObject&) = delete;
    FTObject& operator=(const FTObject&) = delete;

    // A new, independent item of the same kind holding the same values (the id included).
    virtual std::shared_ptr<FTObject> clone() const;

    // Which of the kinds a paragraph tells apart the item is; a subclass is of its base's kind.
    // Composition asks it of every item, where a cast would cost more than the answer.
    enum class Kind : unsigned char { Other, Run, Tab, Marker, Picture };
    virtual Kind kind() const { return Kind::Other; }

    // Identity, place and remembered geometry.
    int getId() const { return id; }
    int getStartPosition() const { return startPosition; }
    int getEndPosition() const { return endPosition; }
    // The paragraph whose item list (or composed line) holds the item; none before it is placed.
    FTParagraph* getParagraph() const;
    FTParagraphServices* getParagraphServices() const { return paragraph; }
    virtual void setParagraph(FTParagraphServices* p) { paragraph = p; }
    virtual void setPosition(int start);

    // Attribute changes; none marks anything dirty or redraws.
    virtual void changeBackgroundColor();
    virtual void changeBackgroundColor(const QColor& color);
    virtual void changeColor(const QColor& color);
    virtual void ChangeHyperLink(const QString& target, bool newWindow);
    virtual void ChangeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                                      const QColor& disabled, bool ulNormal, bool ulRollover, bool ulVisited,
                                      bool ulDisabled);
    virtual void changeMark();
    virtual void changeMark(const QColor& color);
    virtual void ChangeOpacity(double value);
    virtual void ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity,
                              double angle);
    virtual void changeStyle(int code, bool on);
    virtual void clearLines();
    virtual void removeHyperlinks();
    virtual void updateWithStyle(const FTCharacterStyle* style);
    virtual void copyStyleData(const RTFStyleAttributes& state);

    // Attribute queries.
    QColor getBackgroundColor() const { return backgroundColor; }
    bool useBackgroundColor() const { return useBackgroundColorFlag; }
    bool hasLines() const { return underline || strikeThrough || marked; }
    virtual QColor getHyperLinkColor(int state) const;
    void getHyperLinkColorAndUnderline(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                       bool& ulNormal, bool& ulRollover, bool& ulVisited,
                                       bool& ulDisabled) const;

    // The item's link, shadow, opacity and mark colour (the defaults where it holds no block).
    const FTItemExtras& extras() const { return extrasData ? extrasData->values : defaultExtras(); }
    // Whether the two hold one block of extras (or none): then their extras are the same.
    bool sharesExtrasWith(const FTObject& other) const { return extrasData == other.extrasData; }
    // Takes them as a whole: values equal to the defaults hold no block, and items given equal values
    // one after another (reading a document) share one.
    void setExtras(const FTItemExtras& values);
    // Takes the other item's, sharing its block.
    void shareExtras(const FTObject& other) { extrasData = other.extrasData; }
    // Changes one of them; setting the value it already has changes nothing.
    template <typename T> void setExtra(T FTItemExtras::*field, const std::type_identity_t<T>& value) {
        if (extras().*field == value)
            return;
        FTItemExtras values = extras();
        values.*field = value;
        setExtras(values);
    }

    // Measuring, through the kind's hooks.
    double getAscent(double scale);
    double getHeight(double scale);
    double getDescent(double scale);
    double getWidth(double scale, double xOffset);
    double getWidth(int first, int last, double scale, double xOffset);
    double getObjectScale(bool printing, double scale) const;
    void callScaleChanged();
    bool callConstructContextualMenu(QMenu* menu, int x, int y);
    bool callContextualMenuAction(QAction* item);

    // Default editing operations; text items replace them.
    virtual int getLength() const;
    virtual QString getText(bool withPictures) const;
    virtual QString getText(int first, int last) const;
    virtual QString getCharacter(int position) const;
    virtual void insertText(int offset, const QString& text);
    virtual void deleteText(int position);
    virtual void deleteLeft(int position);
    virtual void deleteRight(int position);
    virtual void deleteMid(int first, int last);
    virtual bool isEmpty(bool lengthOnly) const;
    virtual bool isMonolithic() const;
    virtual bool isResizable() const;
    virtual bool isSame(const FTObject& other) const;
    virtual int seekEndPosition(int first, int width);
    virtual void reset();
    virtual void dump(QStringList& lines) const;

    // XML and RTF.
    virtual void getXML(pugi::xml_document& document, pugi::xml_node& parent);
    // Hands the element's "tg" attribute, with this item, to the control's XmlDecodeTag. The kinds'
    // XML constructors call it last, so that the owner meets the item fully made.
    void decodeXmlTag(const pugi::xml_node& element);
    void getBaseXML(pugi::xml_document& document, pugi::xml_node& element);
    // The attributes every kind writes, in their order, the host's tag last.
    void writeBaseAttributes(FTXmlAttributes& out) const;
    virtual QString getRTF(int first, int last);
    virtual void getRTF(RTFWriter& writer);

    // Painting entries of composed lines. Where the item draws a selection highlight, its rectangle
    // goes to `selection` (left alone where none is drawn): the line that draws the item keeps it.
    void drawBackground(QPainter& g, int x, int y, int lineLeft, int lineRight, double top, double lineHeight,
                        bool printing, double scale, QRect& selection);
    void drawForeground(QPainter& g, int page, int x, int baselineY, int lineLeft, int lineRight,
                        double spaceBefore, double spaceAfter, bool printing, double scale);

    // Selection tests and decorations.
    bool isSelected();
    void getSelection(int& first, int& last);
    bool isFirstPositionSelected();
    bool isLastPositionSelected();
    // The same tests for a part of the item that a line holds; `empty` tells that the selection
    // takes in the item's empty paragraph.
    bool isSelected(const FTItemPart& part);
    void getSelection(const FTItemPart& part, int& first, int& last, bool& empty);
    bool isFirstPositionSelected(const FTItemPart& part);
    bool isLastPositionSelected(const FTItemPart& part);
    // The item held whole, as a part.
    FTItemPart wholePart() const;
    // Whether the item's background colour shows: one in the page's colour does not.
    bool hasOwnBackground() const;
    // The selection highlight's colour: the focused control's highlight or the light grey of one without
    // the focus, darker over a background of the item's own.
    QColor getObjectColor() const;
    // The colour selected text is drawn in over that highlight, with or without the focus; none in print,
    // which shows no selection, and none for an item that cannot be selected (outside a document's
    // paragraph).
    std::optional<QColor> getSelectedTextColor(bool printing) const;
    // The selection highlight of the item, its rectangle going to `selection` (left alone where none
    // is drawn).
    void drawSelectedBackground(QPainter& g, int x, int lineRight, double top, double height, bool printing,
                                QRect& selection);
    void drawObjectBackground(QPainter& g, int x, int lineRight, double top, double height, bool printing,
                              double scale);
    void drawUnderline(QPainter& g, int width, int x, int y, bool printing, double scale);
    void drawStrikethrough(QPainter& g, int width, int x, int y, bool printing, double scale);
    void drawMark(QPainter& g, int width, int x, int y, bool printing, double scale);
    void drawHyperLink(QPainter& g, int width, int x, int y, bool printing, double scale);
    // The selection highlight and the background colour of a part of the item, as the two above draw
    // them for the item.
    void drawSelectedBackground(QPainter& g, const FTItemPart& part, int x, int lineRight, double top,
                                double height, bool printing, QRect& selection);
    // The rectangle the selection highlight of a part drawn at x covers; none where it is not selected.
    std::optional<QRect> getSelectedRect(const FTItemPart& part, int x, int lineRight, double top,
                                         double height);
    void drawObjectBackground(QPainter& g, const FTItemPart& part, int x, int lineRight, double top,
                              double height, bool printing, double scale);
    // The width of the part at the scale; of its characters first .. last (counted in the part, and
    // clipped to it) where asked.
    double getPartWidth(const FTItemPart& part, double scale);
    double getPartWidth(const FTItemPart& part, int first, int last, double scale);

    // Fields every item carries, largest first so that they pack.
    QColor backgroundColor{255, 255, 255};
    QColor textColor{0, 0, 0};
    FTParagraphServices* paragraph = nullptr;

private:
    struct ExtrasBlock;
    // Declared among the fields so that the narrow ones end the item: a kind's own narrow fields
    // (a style run's flags and script level) then fill the room behind them.
    QExplicitlySharedDataPointer<ExtrasBlock> extrasData;

public:
    int endPosition = 0;
    int id = 0;
    int startPosition = 0;
    bool marked = false;
    bool strikeThrough = false;
    bool underline = false;
    bool useBackgroundColorFlag = false;

protected:
    // The kinds' XML constructors: the shared attributes, without the tag (decodeXmlTag).
    FTObject(FTControlServices* control, const pugi::xml_node& element, bool newId, bool withTag);

    // Copies the tag and, into another item, this item's fields; the kinds' clones use it.
    void copy(FTBase& target) const override;
    // The same into an item known as one, as every clone of a long table's items makes it.
    void copy(FTObject& target) const;

    // Hooks of the kinds. A hook a kind does not implement answers 0, false or nothing. A kind that
    // paints a selection highlight in PaintBackground gives its rectangle in `selection`.
    virtual double Ascent(double scale);
    virtual double Height(double scale);
    virtual double Width(double scale, double xOffset);
    virtual double PartialWidth(int first, int last, double scale, double xOffset);
    virtual void PaintBackground(QPainter& g, int x, int y, int lineLeft, int lineRight, double top,
                                 double lineHeight, bool printing, double scale, QRect& selection);
    virtual void PaintForeground(QPainter& g, int x, int baselineY, int lineLeft, int lineRight,
                                 double spaceBefore, double spaceAfter, bool printing, double scale);
    virtual void ScaleChanged();
    // Where the item's foreground was drawn last: on which page, its left and its baseline. Only the
    // kinds that are hit-tested by where they were drawn (pictures) keep it.
    virtual void drawnAt(int /*page*/, int /*x*/, int /*baselineY*/) {}
    virtual bool ConstructContextualMenu(QMenu* menu, int x, int y);
    virtual bool ContextualMenuAction(QAction* item);

    // The document's services that items use (selection, named styles, text area, resolution,
    // data refresh): the control's current document, or none while the control holds none. The
    // document is built on top of the items; FTItemNeighbours.cpp is where items reach it.
    virtual FTItemDocumentServices* getItemDocument() const;
    // The same, failing with FTNilObjectError when there is none.
    FTItemDocumentServices& itemDocument() const;

    // The control every item needs for scales, fonts and colours; fails with FTNilObjectError when
    // the item has none.
    FTControlServices& control() const;
    const FTTextMeasurer& measurer() const;

private:
    static const FTItemExtras& defaultExtras();

    struct ExtrasBlock : QSharedData {
        explicit ExtrasBlock(const FTItemExtras& v) : values(v) {}
        FTItemExtras values;
    };

    void drawLine(QPainter& g, const QColor& color, int x, int y, int width, int penWidth, int penHeight);
};

using FTObjectPtr = std::shared_ptr<FTObject>;
