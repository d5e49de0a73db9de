#pragma once

#include <QColor>
#include <QString>

class RTFDictionary;
class RTFStyleAttributes;
class RTFWriter;

// A named character style as it travels between the engine's styles and an RTF stylesheet. Every attribute
// is kept with a flag that says whether the style defines it; setters set the flag, nothing clears it.
class RTFCharacterStyle {
public:
    explicit RTFCharacterStyle(const QString& name);
    // A record of the reader's current character formatting: bold, font, size, italic, script level,
    // strike-through and underline always defined, each colour only when the state uses it.
    explicit RTFCharacterStyle(const RTFStyleAttributes& state);
    virtual ~RTFCharacterStyle() = default;
    RTFCharacterStyle(const RTFCharacterStyle&) = default;
    RTFCharacterStyle& operator=(const RTFCharacterStyle&) = default;

    // Enters the defined text and background colours into the writer's colour dictionary.
    void findColors(RTFDictionary& colors) const;
    // The control words between a stylesheet entry's number and its name: empty, or ending in a blank.
    virtual QString getAttributes(const RTFWriter& writer) const;

    QColor getBackgroundColor() const { return backgroundColor; }
    bool getBold() const { return bold; }
    QString getFontName() const { return fontName; }
    qint32 getFontSize() const { return fontSize; }
    bool getItalic() const { return italic; }
    qint32 getScriptLevel() const { return scriptLevel; }
    bool getStrikeThrough() const { return strikeThrough; }
    QString getStyleName() const { return styleName; }
    qint32 getStyleNumber() const { return styleNumber; }
    QColor getTextColor() const { return textColor; }
    bool getUnderline() const { return underline; }

    bool isBackgroundColorDefined() const { return backgroundColorDefined; }
    bool isBoldDefined() const { return boldDefined; }
    bool isFontNameDefined() const { return fontNameDefined; }
    bool isFontSizeDefined() const { return fontSizeDefined; }
    bool isItalicDefined() const { return italicDefined; }
    bool isScriptLevelDefined() const { return scriptLevelDefined; }
    bool isStrikeThroughDefined() const { return strikeThroughDefined; }
    bool isTextColorDefined() const { return textColorDefined; }
    bool isUnderlineDefined() const { return underlineDefined; }

    void setBackgroundColor(const QColor& color);
    void setBold(bool value);
    void setFontName(const QString& name);
    void setFontSize(qint32 size);
    void setItalic(bool value);
    void setScriptLevel(qint32 level);
    void setStrikeThrough(bool value);
    void setStyleNumber(qint32 number) { styleNumber = number; }
    void setTextColor(const QColor& color);
    void setUnderline(bool value);

private:
    QColor backgroundColor = QColor(0, 0, 0);
    bool backgroundColorDefined = false;
    bool bold = false;
    bool boldDefined = false;
    QString fontName;
    bool fontNameDefined = false;
    qint32 fontSize = 0;
    bool fontSizeDefined = false;
    bool italic = false;
    bool italicDefined = false;
    qint32 scriptLevel = 0;
    bool scriptLevelDefined = false;
    bool strikeThrough = false;
    bool strikeThroughDefined = false;
    QString styleName;
    qint32 styleNumber = 0;
    QColor textColor = QColor(0, 0, 0);
    bool textColorDefined = false;
    bool underline = false;
    bool underlineDefined = false;
};
