#include "prefs/saveDictModule.h"

#include "prefs/b64Class.h"
#include "prefs/dtArrayClass.h"
#include "prefs/dtClass.h"
#include "prefs/dtDictionaryClass.h"
#include "prefs/dtPictureClass.h"
#include "prefs/dtPointClass.h"
#include "prefs/point.h"
#include "prefs/rect.h"

#include "platform/AtomicSave.h"
#include "platform/FileIO.h"

#include <QFile>
#include <QImage>

#include <pugixml.hpp>

#include <exception>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace saveDictModule {

namespace {

// Registry codes of the object classes; no value has them as its type code.
constexpr int dictionaryCode = 16100;
constexpr int pictureCode = 16300;
constexpr int pointCode = 16400;
constexpr int rectCode = 16450;
constexpr int b64Code = 16500;

using Registry = std::vector<std::pair<int, std::unique_ptr<dtClass>>>;

Registry makeRegistry() {
    Registry registry;
    auto add = [&registry](int code, std::unique_ptr<dtClass> codec) {
        registry.emplace_back(code, std::move(codec));
    };
    add(PrefTypeCode::Text, std::make_unique<dtStringClass>());
    add(PrefTypeCode::Integer, std::make_unique<dtIntegerClass>());
    add(PrefTypeCode::Double, std::make_unique<dtDoubleClass>());
    add(PrefTypeCode::Date, std::make_unique<dtDateClass>());
    add(PrefTypeCode::Array, std::make_unique<dtArrayClass>());
    add(PrefTypeCode::Color, std::make_unique<dtColorClass>());
    add(PrefTypeCode::Boolean, std::make_unique<dtBooleanClass>());
    add(PrefTypeCode::IntegerArray, std::make_unique<dtArrayClass>());
    add(PrefTypeCode::TextArray, std::make_unique<dtArrayClass>());
    add(PrefTypeCode::BooleanArray, std::make_unique<dtArrayClass>());
    add(PrefTypeCode::DoubleArray, std::make_unique<dtArrayClass>());
    add(dictionaryCode, std::make_unique<dtDictionaryClass>());
    add(pictureCode, std::make_unique<dtPictureClass>());
    add(pointCode, std::make_unique<dtPointClass>());
    add(rectCode, std::make_unique<dtRectClass>());
    add(b64Code, std::make_unique<dtB64Class>());
    return registry;
}

// Made on first use and read-only afterwards.
const Registry& registry() {
    static const Registry instance = makeRegistry();
    return instance;
}

// The element names of the registry, case-folded, in the registry's order.
const std::vector<std::pair<QString, const dtClass*>>& codecNames() {
    static const auto names = [] {
        std::vector<std::pair<QString, const dtClass*>> result;
        for (const auto& [code, codec] : registry())
            result.emplace_back(codec->type().toCaseFolded(), codec.get());
        return result;
    }();
    return names;
}

const dtClass* codecForCode(int code) {
    for (const auto& [registered, codec] : registry()) {
        if (registered == code)
            return codec.get();
    }
    return nullptr;
}

int lastErrorCode = 0;
// Only a failed save sets a message: the platform's reason, as "No space left on device".
QString lastErrorMessage;

void clearError() {
    lastErrorCode = 0;
    lastErrorMessage.clear();
}

// Parse options: no whitespace-only text between elements, but an element whose whole content is blanks
// (a text value of blanks) keeps it. Comments and processing instructions are not read.
constexpr unsigned parseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

void appendEscaped(QByteArray& out, const char* text, bool attribute) {
    for (const char* c = text; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        switch (byte) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        default:
            // A raw carriage return would read back as a line feed, and other control characters would
            // make the file unreadable; character references keep them.
            if (byte < 0x20 && (attribute || (byte != '\t' && byte != '\n'))) {
                out += "&#";
                out += QByteArray::number(byte);
                out += ';';
            } else {
                out += char(byte);
            }
        }
    }
}

void appendCData(QByteArray& out, const char* text) {
    // "]]>" cannot stand inside a CDATA section: split the section there.
    const QByteArray data(text);
    out += "<![CDATA[";
    out += QByteArray(data).replace("]]>", "]]]]><![CDATA[>");
    out += "]]>";
}

class PrettyWriter {
public:
    QByteArray out;

    void declaration() { line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"); }

    void node(const pugi::xml_node& node, int level) {
        switch (node.type()) {
        case pugi::node_element:
            element(node, level);
            break;
        case pugi::node_pcdata:
            startLine(level);
            appendEscaped(out, node.value(), false);
            break;
        case pugi::node_cdata:
            startLine(level);
            appendCData(out, node.value());
            break;
        case pugi::node_comment:
            startLine(level);
            out += "<!--";
            out += node.value();
            out += "-->";
            break;
        default:
            break;
        }
    }

private:
    bool firstLine = true;

    void startLine(int level) {
        if (!firstLine)
            out += '\n';
        firstLine = false;
        out += QByteArray(qsizetype(std::max(level, 0)) * 2, ' ');
    }
    void line(int level, const char* text) {
        startLine(level);
        out += text;
    }

    void openTag(const pugi::xml_node& element) {
        out += '<';
        out += element.name();
        for (const pugi::xml_attribute& attribute : element.attributes()) {
            out += ' ';
            out += attribute.name();
            out += "=\"";
            appendEscaped(out, attribute.value(), true);
            out += '"';
        }
    }

    void element(const pugi::xml_node& element, int level) {
        startLine(level);
        openTag(element);
        if (!element.first_child()) {
            out += " />";
            return;
        }
        out += '>';
        bool container = false;
        for (const pugi::xml_node& child : element.children())
            container = container || child.type() == pugi::node_element || child.type() == pugi::node_comment;
        if (container) {
            for (const pugi::xml_node& child : element.children())
                node(child, level + 1);
            startLine(level);
        } else {
            for (const pugi::xml_node& child : element.children()) {
                if (child.type() == pugi::node_pcdata) {
                    appendEscaped(out, child.value(), false);
                } else if (child.type() == pugi::node_cdata) {
                    // A CDATA section (a picture's Base64 lines) starts a line of its own.
                    startLine(level);
                    appendCData(out, child.value());
                }
            }
        }
        out += "</";
        out += element.name();
        out += '>';
    }
};

} // namespace

void init() {
    (void)codecNames();
}

const dtClass* returnDatatype(const PrefValue& value) {
    const int code = value.typeCode();
    if (code == PrefTypeCode::Nothing)
        return nullptr;
    if (const dtClass* codec = codecForCode(code))
        return codec;
    if (value.isArray())
        return codecForCode(PrefTypeCode::Array);
    if (value.get<std::shared_ptr<b64Class>>())
        return codecForCode(b64Code);
    if (value.get<std::shared_ptr<rect>>())
        return codecForCode(rectCode);
    if (value.get<std::shared_ptr<point>>())
        return codecForCode(pointCode);
    if (value.get<std::shared_ptr<PrefDictionary>>())
        return codecForCode(dictionaryCode);
    if (value.get<std::shared_ptr<QImage>>())
        return codecForCode(pictureCode);
    return nullptr;
}

const dtClass* returnDatatype(const QString& elementName) {
    const QString folded = elementName.toCaseFolded();
    for (const auto& [name, codec] : codecNames()) {
        if (name == folded)
            return codec;
    }
    return nullptr;
}

pugi::xml_node returnAsXMLNode(const std::shared_ptr<PrefDictionary>& dictionary, pugi::xml_node& parent) {
    const PrefValue value(dictionary);
    const dtClass* codec = returnDatatype(value);
    if (!codec)
        return {};
    return codec->encodeData(value, parent);
}

std::unique_ptr<pugi::xml_document> returnAsXML(const std::shared_ptr<PrefDictionary>& dictionary) {
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_node root = *document;
    returnAsXMLNode(dictionary, root);
    return document;
}

bool saveXMLfile(const std::shared_ptr<PrefDictionary>& dictionary, const QString& file) {
    clearError();
    init();
    std::unique_ptr<pugi::xml_document> document;
    try {
        document = returnAsXML(dictionary);
    } catch (const std::exception&) {
        document.reset();
    }
    // Without a root there is nothing to write; writing the declaration alone would throw away every
    // preference in the file.
    if (!document || !document->document_element()) {
        lastErrorCode = 3;
        return false;
    }
    return savePrettyXMLfile(*document, file);
}

QByteArray prettyXMLText(const pugi::xml_document& document) {
    PrettyWriter writer;
    writer.declaration();
    for (const pugi::xml_node& child : document.children())
        writer.node(child, 0);
    return writer.out;
}

bool savePrettyXMLfile(const pugi::xml_document& document, const QString& file) {
    clearError();
    if (file.isEmpty()) {
        lastErrorCode = 2;
        return false;
    }
    const QByteArray text = prettyXMLText(document);
    // A crash or a full disk leaves the old file whole; the reason of a failure goes to the message. The file
    // holds the author's settings and recent files: it is hers alone, and a link put in its place is
    // replaced, never written through.
    QString reason;
    if (!AtomicSave::writePrivateFile(file, text, &reason)) {
        lastErrorCode = 2;
        lastErrorMessage = reason;
        return false;
    }
    lastErrorCode = 0;
    return true;
}

std::shared_ptr<PrefDictionary> loadXMLdata(const QByteArray& data) {
    clearError();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(data.constData(), size_t(data.size()), parseOptions);
    if (parsed.status == pugi::status_out_of_memory || parsed.status == pugi::status_internal_error) {
        lastErrorCode = 3;
        return nullptr;
    }
    if (!parsed) {
        lastErrorCode = 4;
        return nullptr;
    }
    init();
    const pugi::xml_node root = document.document_element();
    if (QString::fromUtf8(root.name()).compare(QLatin1String("dictionary"), Qt::CaseInsensitive) != 0)
        return std::make_shared<PrefDictionary>();
    try {
        const dtClass* codec = returnDatatype(QStringLiteral("dictionary"));
        const std::optional<PrefValue> value = codec->decodeData(root);
        if (value) {
            if (const auto* dictionary = value->get<std::shared_ptr<PrefDictionary>>())
                return *dictionary;
        }
    } catch (const std::exception&) {
        // The contents could not be read back (memory ran out): no dictionary, code 0.
    }
    return nullptr;
}

std::shared_ptr<PrefDictionary> loadXMLfile(const QString& file) {
    clearError();
    if (file.isEmpty() || !QFile::exists(file)) {
        lastErrorCode = 1;
        return nullptr;
    }
    // In another user's folders (a program run as root with her folders) it is read with no more reach than
    // hers, so that no file she may not read herself comes back into her preferences.
    struct stat info {};
    const FileIO::Descriptor in(FileIO::openToRead(file, info));
    return loadXMLfile(in.get());
}

std::shared_ptr<PrefDictionary> loadXMLfile(int fd) {
    clearError();
    QByteArray data;
    if (fd < 0 || FileIO::readWhole(fd, data) != 0) {
        lastErrorCode = 1;
        return nullptr;
    }
    return loadXMLdata(data);
}

QString pad(int count) {
    return count > 0 ? QString(qsizetype(count) * 2, u' ') : QString();
}

int lastError() {
    return lastErrorCode;
}

QString lastErrorMsg() {
    return lastErrorMessage;
}

} // namespace saveDictModule
