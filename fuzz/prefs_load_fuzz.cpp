// Feeds arbitrary bytes to the preferences loader. Whatever it accepts must save again, and what that save
// reads back must save to the very same text: nothing a damaged file holds survives in a form the next
// start could not read.
#include "prefs/PrefValue.h"
#include "prefs/saveDictModule.h"

#include <QByteArray>
#include <QtGlobal>

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& first, const QByteArray& second = QByteArray()) {
    std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, first.constData(), second.constData());
    std::abort();
}

QByteArray saved(const std::shared_ptr<PrefDictionary>& dictionary) {
    const auto document = saveDictModule::returnAsXML(dictionary);
    if (!document->document_element())
        fail("a loaded dictionary gave no document", QByteArray());
    return saveDictModule::prettyXMLText(*document);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Warnings about damaged pictures would only slow the run down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::shared_ptr<PrefDictionary> loaded = saveDictModule::loadXMLdata(input);
    const int code = saveDictModule::lastError();
    if (!loaded) {
        if (code != 3 && code != 4 && code != 0)
            fail("a failed load reported an unexpected code", input);
        return 0;
    }
    if (code != 0)
        fail("a successful load reported an error code", input);

    const QByteArray first = saved(loaded);
    const std::shared_ptr<PrefDictionary> again = saveDictModule::loadXMLdata(first);
    if (!again)
        fail("the saved text of a loaded file does not load", first);
    const QByteArray second = saved(again);
    if (first != second)
        fail("saving what was read back changed the text", first, second);
    return 0;
}
