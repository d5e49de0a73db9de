// Feeds arbitrary text to the document's two XML readers, as a damaged clipboard, drop or file would.
// Whatever the text, the reader must not crash, must leave a document with a paragraph whose indexes
// are in step, and must either read the text or refuse it with the document unchanged. A document
// read from a text must write XML that reads back to the same text.
#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"

#include "engine/document/FTDocument.h"
#include "engine/document/FTXmlReadError.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

[[noreturn]] void fail(const char* what, const QString& input) {
    std::fprintf(stderr, "%s\n--- input\n%s\n", what, input.toUtf8().constData());
    std::abort();
}

void checkShape(const FTDocument& doc, const QString& input) {
    if (doc.getParagraphCount() < 1)
        fail("the document was left without a paragraph", input);
    for (int i = 0; i < doc.getParagraphCount(); ++i) {
        if (doc.getParagraph(i)->getAbsoluteIndex() != i)
            fail("a paragraph's index is out of step with its place", input);
    }
}

// A document as a control holds it: with text and a selection across two paragraphs, or (bare) as a
// control makes it, for reading a whole text into.
struct Fixture {
    HeadlessControl control;
    std::unique_ptr<FTDocument> doc;

    explicit Fixture(bool bare = false) {
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        if (bare)
            return;
        doc->deleteAll();
        doc->setText(QStringLiteral("first line\rsecond\tline\rthird"));
        doc->setSelectionRange(FTInsertionOffset(doc.get(), 0, 3, false),
                               FTInsertionOffset(doc.get(), 1, 2, false));
        doc->setInsertionPoint(1, 2, false);
    }
    ~Fixture() { control.document = nullptr; }
};

// The XML of a fixture before anything is read into it: the same for every input, so written once.
const QString& fixtureXml() {
    static const QString xml = Fixture().doc->getXML();
    return xml;
}

void fuzzSetXml(const QString& input) {
    Fixture f;
    try {
        f.doc->setXML(input);
    } catch (const FTXmlReadError&) {
        if (f.doc->getXML() != fixtureXml())
            fail("a refused document changed the document", input);
        return;
    }
    checkShape(*f.doc, input);
    const QString text = f.doc->getText();
    const QString written = f.doc->getXML();
    Fixture again(true);
    try {
        again.doc->setXML(written);
    } catch (const FTXmlReadError&) {
        fail("the XML written for a read document is refused", written);
    }
    checkShape(*again.doc, written);
    if (again.doc->getText() != text)
        fail("the XML written for a read document reads back to another text", written);
}

void fuzzInsertXml(const QString& input, bool ifSingle, bool always) {
    Fixture f;
    try {
        f.doc->insertXml(input, ifSingle, always);
    } catch (const FTXmlReadError&) {
        if (f.doc->getXML() != fixtureXml() || !f.doc->isSelected())
            fail("a refused fragment changed the document", input);
        return;
    }
    checkShape(*f.doc, input);
    // The text on both sides of the replaced selection survives. A fragment whose paragraph brings a page
    // break to the document's first paragraph puts an empty paragraph in front of it, as composition
    // would: the first page never starts with a break.
    QString text = f.doc->getText();
    if (f.doc->getParagraphCount() > 1 && f.doc->getParagraph(0)->getLength() == 0 &&
        f.doc->getParagraph(1)->getPageBreak() && text.startsWith(u'\r'))
        text.remove(0, 1);
    if (!text.startsWith(QStringLiteral("fir")) || !text.endsWith(QStringLiteral("cond\tline\rthird")))
        fail("inserting a fragment lost text around the selection", input);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char appName[] = "document_xml_fuzz";
    static char* appArgv[] = {appName, nullptr};
    // Never destroyed: the application's clean-up routines would otherwise run after the statics they
    // clean up are gone.
    static QGuiApplication* app = new QGuiApplication(appArgc, appArgv);
    (void)app;
    // Documents measure their text from the moment they are made. Fixed widths take composition through
    // the same branches as font metrics, without the font database and its caches, which grow with every
    // font name an input makes up.
    FixedWidthMeasurer::installForProgram();
    // Warnings about damaged pictures would only slow the run down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (mode & 1)
        fuzzSetXml(input);
    else
        fuzzInsertXml(input, mode & 2, mode & 4);
    return 0;
}
