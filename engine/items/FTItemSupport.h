#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class FTBase;
class FTObject;

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

// Small helpers the item kinds share for their XML attributes and colours.
namespace FTItemSupport {

// An attribute's text; a missing attribute reads as empty text.
QString attribute(const pugi::xml_node& element, const char* key);
void setAttribute(pugi::xml_node& element, const char* key, const QString& value);

// Shortest round-trip decimal text, C locale.
QString numberText(double value);
// The leading decimal number of a text (blanks before it allowed); 0 when there is none.
double leadingNumber(const QString& text);
// A double made an integer by dropping its fraction, held within the 32-bit range.
int truncated(double value);

// The engine's transparency (0 opaque .. 255 invisible) as a Qt colour with alpha.
QColor withTransparency(const QColor& color, int transparency);

// A DOM document as text, as pugixml saves it without indentation.
QString savedText(const pugi::xml_document& document);

} // namespace FTItemSupport

// Where the paragraphs and items put their XML attributes, in the order they write them. One list of
// attributes serves both the DOM element that hooks and subclasses see and the text writer that writes
// a whole document straight to text, so the two cannot come to disagree.
class FTXmlAttributes {
public:
    virtual ~FTXmlAttributes() = default;
    virtual void text(const char* key, const QString& value) = 0;
    // "true", as a flag that is only ever written set.
    virtual void set(const char* key) = 0;
    // "true" or "false".
    virtual void flag(const char* key, bool value) = 0;
    // Shortest round-trip decimal text.
    virtual void number(const char* key, double value) = 0;
    virtual void integer(const char* key, int value) = 0;
    // "red green blue".
    virtual void color(const char* key, const QColor& value) = 0;
    // Base64 of the text's UTF-8.
    virtual void base64(const char* key, const QString& value) = 0;
    // The host's tag data for the object, as its getXMLTagData writes it.
    virtual void tagOf(const FTBase& object) = 0;
};

// The attributes set on a DOM element, each replacing one the element already has.
class FTXmlElementAttributes final : public FTXmlAttributes {
public:
    explicit FTXmlElementAttributes(pugi::xml_node& element) : element(element) {}
    void text(const char* key, const QString& value) override;
    void set(const char* key) override;
    void flag(const char* key, bool value) override;
    void number(const char* key, double value) override;
    void integer(const char* key, int value) override;
    void color(const char* key, const QColor& value) override;
    void base64(const char* key, const QString& value) override;
    void tagOf(const FTBase& object) override;

private:
    pugi::xml_node& element;
};

// Writes engine XML straight into text, character for character as pugixml serialises the same elements
// without indentation and QString reads that back from UTF-8, or into the UTF-8 bytes of that text: the
// writer of whole documents and ranges, which would otherwise build a DOM of every paragraph and run only to
// print it and convert the print. Elements of kinds it does not know (pictures, host objects) are built as
// DOM elements by their own getXML and printed in place.
class FTXmlTextWriter final : public FTXmlAttributes {
public:
    enum class Output { Text, Utf8 };
    explicit FTXmlTextWriter(Output output = Output::Text);
    ~FTXmlTextWriter() override;
    FTXmlTextWriter(const FTXmlTextWriter&) = delete;
    FTXmlTextWriter& operator=(const FTXmlTextWriter&) = delete;

    // What was written so far, which the writer gives up: as text (Output::Text) or as its UTF-8
    // (Output::Utf8).
    QString takeText();
    QByteArray takeUtf8();
    // Room for this many characters or bytes in all, so that a long text is not copied as it grows.
    void reserve(qsizetype units);

    // The declaration pugixml puts in front of a document.
    void declaration();
    // Opens an element: its attributes follow, then its children, then endElement.
    void startElement(const char* name);
    void endElement();
    // A DOM element and everything in it.
    void node(const pugi::xml_node& node);
    // An item of a kind without its own text writer, through its getXML.
    void itemThroughDom(FTObject& item);
    // An emptied document for elements built as a DOM on the way.
    pugi::xml_document& scratchDocument();

    void text(const char* key, const QString& value) override;
    void set(const char* key) override;
    void flag(const char* key, bool value) override;
    void number(const char* key, double value) override;
    void integer(const char* key, int value) override;
    void color(const char* key, const QColor& value) override;
    void base64(const char* key, const QString& value) override;
    void tagOf(const FTBase& object) override;

private:
    // Room for at least `count` more units of the output (char16_t for text, char for UTF-8); the place
    // to write them.
    template <typename Unit> Unit* room(qsizetype count) {
        if (used + count > capacity)
            grow(count);
        return static_cast<Unit*>(data) + used;
    }
    // Writes at most `most` units: `fill` is given the place, in the output's units, and returns where it
    // stopped.
    template <typename Fill> void put(qsizetype most, Fill&& fill) {
        if (utf8) {
            char* const d = room<char>(most);
            used += fill(d) - d;
        } else {
            char16_t* const d = room<char16_t>(most);
            used += fill(d) - d;
        }
    }
    void grow(qsizetype count);
    void append(const char* ascii);
    void appendUnit(char ascii);
    void appendBase64(const char* bytes, qsizetype size);
    void appendInteger(long long value);
    void beginValue(const char* key);
    void endValue() { appendUnit('"'); }
    // Closes a start tag that is still open, as a child is about to follow.
    void closeStartTag();

    const bool utf8;
    QString textBuffer;
    QByteArray byteBuffer;
    void* data = nullptr;
    qsizetype used = 0;
    qsizetype capacity = 0;
    std::vector<const char*> openElements;
    bool startTagOpen = false;
    std::string printed;
    std::unique_ptr<pugi::xml_document> scratch;
};
