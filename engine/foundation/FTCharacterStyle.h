#pragma once

#include "engine/foundation/FTBase.h"

#include <QColor>
#include <QString>

#include <memory>

class FTStyleRun;
class RTFCharacterStyle;
class RTFParagraphStyle;
class RTFWriter;

// A named set of character attributes with an id. Every attribute carries its own Defined flag, so
// that a style may leave an attribute open: whoever applies the style takes what it defines and
// leaves the rest as it is.
class FTCharacterStyle : public FTBase {
public:
    // Every attribute with its Defined flag, as one value. The constructors from a style run and
    // from an RTF record fill one and delegate to the constructor that takes it.
    struct Attributes {
        QColor backgroundColor = QColor(0, 0, 0);
        bool backgroundColorDefined = false;
        bool bold = false;
        bool boldDefined = false;
        QString fontName;
        bool fontNameDefined = false;
        int fontSize = 0;
        bool fontSizeDefined = false;
        bool italic = false;
        bool italicDefined = false;
        QColor markColor = QColor(0, 0, 0);
        bool markColorDefined = false;
        bool markOn = false;
        int scriptLevel = 0;
        bool scriptLevelDefined = false;
        bool strikeThrough = false;
        bool strikeThroughDefined = false;
        QColor textColor = QColor(0, 0, 0);
        bool textColorDefined = false;
        bool underline = false;
        bool underlineDefined = false;

        bool operator==(const Attributes&) const = default;
    };

    // Id 0, empty name, nothing defined.
    explicit FTCharacterStyle(FTControlServices* control);
    FTCharacterStyle(FTControlServices* control, FTDocument* document);
    // An empty style of that name with a new id from the program-wide counter.
    FTCharacterStyle(FTControlServices* control, const QString& name);
    // Reads what getXML writes; a missing element raises FTNilObjectError.
    FTCharacterStyle(FTControlServices* control, pugi::xml_node element);
    // The given attributes under the given id and name; the counter is not consulted.
    FTCharacterStyle(FTControlServices* control, const Attributes& values, int styleId, const QString& name);
    // The run's current formatting, every attribute defined (the background colour only when the
    // run uses one, the mark as the run's). Defined with the style run.
    FTCharacterStyle(FTControlServices* control, const FTStyleRun& run);
    // The record's values and Defined flags; its style number becomes the id. Defined with the RTF
    // records.
    FTCharacterStyle(FTControlServices* control, const RTFCharacterStyle& record);

    // A copy with the same control, name, attributes and Defined flags, a new id and no tag. A
    // paragraph style gives a paragraph style.
    virtual std::shared_ptr<FTCharacterStyle> clone() const;
    // The same copy of this style's character attributes, as a character style held by one owner
    // alone (a style run keeps the look it had before a style was bound to it this way).
    std::unique_ptr<FTCharacterStyle> cloneCharacterStyle() const;

    // Every attribute with its Defined flag.
    Attributes getAttributes() const { return attributes; }
    // Replaces every attribute and Defined flag; name and id stay.
    void setAttributes(const Attributes& values) { attributes = values; }

    QColor getBackgroundColor() const { return attributes.backgroundColor; }
    bool getBold() const { return attributes.bold; }
    QString getFontName() const { return attributes.fontName; }
    int getFontSize() const { return attributes.fontSize; }
    int getId() const { return id; }
    bool getItalic() const { return attributes.italic; }
    QColor getMarkColor() const { return attributes.markColor; }
    int getScriptLevel() const { return attributes.scriptLevel; }
    bool getStrikeThrough() const { return attributes.strikeThrough; }
    QString getStyleName() const { return styleName; }
    QColor getTextColor() const { return attributes.textColor; }
    bool getUnderline() const { return attributes.underline; }

    bool isBackgroundColorDefined() const { return attributes.backgroundColorDefined; }
    bool isBoldDefined() const { return attributes.boldDefined; }
    bool isFontNameDefined() const { return attributes.fontNameDefined; }
    bool isFontSizeDefined() const { return attributes.fontSizeDefined; }
    bool isItalicDefined() const { return attributes.italicDefined; }
    // Sets markOn to whether the mark is on; answers whether the style defines the mark.
    bool isMarkDefined(bool& markOn) const;
    bool isScriptLevelDefined() const { return attributes.scriptLevelDefined; }
    bool isStrikeThroughDefined() const { return attributes.strikeThroughDefined; }
    bool isTextColorDefined() const { return attributes.textColorDefined; }
    bool isUnderlineDefined() const { return attributes.underlineDefined; }

    // Each stores the value and defines the attribute.
    void setBold(bool value);
    void setItalic(bool value);
    void setStrikeThrough(bool value);
    void setUnderline(bool value);
    void setFontName(const QString& name);
    void setFontSize(int size);
    void setScriptLevel(int level);
    void setTextColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    // No background: white, not defined.
    void setBackgroundColor();
    // The mark on in that colour, defined.
    void setMarkColor(const QColor& color);
    // The mark defined as off, white.
    void setMarkColor();
    void setId(int newId) { id = newId; }

    // Defines plain text: no background, not bold, not italic, no strike-through, script level 0,
    // black text, no underline. Font name, size, mark, name and id stay.
    void setPlain();
    // Font size + 1, at most 1000; - 1, at least 1. The Defined flag stays.
    void makeFontBigger();
    void makeFontSmaller();

    // Writes every attribute, with the Defined flags of all attributes, onto the element.
    virtual void getXML(pugi::xml_node element) const;

    // Hands the defined character attributes to the RTF layer: into the given paragraph-style record,
    // or into a new character-style record added to the writer's style sheet. Defined with the RTF
    // writer.
    void getRTF(RTFWriter& writer, RTFParagraphStyle* record) const;

protected:
    void readXML(pugi::xml_node element);
    // For a paragraph style made apart from any control.
    FTCharacterStyle() = default;

private:
    Attributes attributes;
    int id = 0;
    QString styleName;
};
