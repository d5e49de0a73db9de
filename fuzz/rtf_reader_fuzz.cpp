// Feeds arbitrary bytes to the RTF reader, as a damaged clipboard, drop or file would: first to the
// generic reader with named styles applied, then to a document's setRTF and insertRtfString, whose
// readers apply none. Nothing may crash, hang or exhaust memory; every text the reader hands on must be
// well-formed UTF-16; a document must keep at least one paragraph with its indexes in step.
#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"

#include "engine/document/FTDocument.h"
#include "rtf/RTFReader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The tests' fixed widths, handed out a run at a time as the program's measurer hands out advances from its
// table, instead of a string made for every character measured: under the address checker each such string
// cost a stored stack.
class RunMeasurer : public FixedWidthMeasurer {
public:
    void advances(QStringView text, const FTFontDescription&, double scale, double* out) const override {
        std::fill_n(out, text.size(), characterWidth * scale);
    }
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

class CheckingReader : public RTFReader {
public:
    using RTFReader::RTFReader;

protected:
    static void check(const QString& text) {
        if (!QStringView(text).isValidUtf16())
            fail("the reader raised text that is not valid UTF-16");
    }
    void TextSegment(const QString& text) override { check(text); }
    void EscapedCharacter(const QString& text) override { check(text); }
    void AddPicture(const QImage& picture) override {
        if (picture.isNull())
            fail("the reader raised a null picture");
    }
    void NewParagraph() override {
        // What a document reads at every paragraph end.
        (void)getCurrentParagraphAttributes().tabStops.size();
        if (!getCurrentStyle().font)
            fail("the character state lost its font");
    }
    void EndOfParsing(const RTFDocumentAttributes&) override {
        for (const RTFParagraphStyle& style : getParagraphStyles())
            check(style.getStyleName());
        for (const RTFCharacterStyle& style : getCharacterStyles())
            check(style.getStyleName());
        (void)dump();
    }
};

void checkShape(const FTDocument& doc) {
    if (doc.getParagraphCount() < 1)
        fail("the document was left without a paragraph");
    for (int i = 0; i < doc.getParagraphCount(); ++i) {
        if (doc.getParagraph(i)->getAbsoluteIndex() != i)
            fail("a paragraph's index is out of step with its place");
    }
    if (!QStringView(doc.getText()).isValidUtf16())
        fail("the document holds text that is not valid UTF-16");
}

void fuzzDocument(const QString& rtf, bool whole) {
    HeadlessControl control;
    auto doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
    control.document = doc.get();
    doc->deleteAll();
    if (whole) {
        doc->setRTF(rtf);
    } else {
        doc->setText(QStringLiteral("first line\rsecond\tline\rthird"));
        doc->setSelectionRange(FTInsertionOffset(doc.get(), 0, 3, false),
                               FTInsertionOffset(doc.get(), 1, 2, false));
        doc->setInsertionPoint(1, 2, false);
        doc->insertRtfString(rtf);
    }
    checkShape(*doc);
    control.document = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char appName[] = "rtf_reader_fuzz";
    static char* appArgv[] = {appName, nullptr};
    // Never destroyed: the application's clean-up routines would otherwise run after the statics they
    // clean up are gone.
    static QGuiApplication* app = new QGuiApplication(appArgc, appArgv);
    (void)app;
    // Fixed widths take composition through the same branches as font metrics, without the font database
    // and its caches, which grow with every font name an input makes up.
    FTTextMeasurer::setProgram(std::make_shared<RunMeasurer>());
    // Warnings about damaged pictures would only slow the run down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The documents' readers below apply no named styles: reading without them here would take the same way.
    CheckingReader styled(true);
    styled.parse(input);

    // The control hands the document the RTF as single-byte text without zero bytes.
    QByteArray bytes = input;
    bytes.replace('\0', QByteArrayView());
    const QString text = QString::fromLatin1(bytes);
    fuzzDocument(text, true);
    fuzzDocument(text, false);
    return 0;
}
