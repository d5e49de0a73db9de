#include "platform/DictionaryLookup.h"

#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace {

// The desktops' dictionary programs that take a word to look up on their command line, in the order they
// are asked for. The word is part of the option's own argument, so no word can pass for another option.
struct KnownProgram {
    const char* name;
    const char* lookUpOption;
};
constexpr KnownProgram knownPrograms[] = {
    {"gnome-dictionary", "--look-up="},
    {"mate-dictionary", "--look-up="},
};

} // namespace

DictionaryLookup::DictionaryLookup(FindProgram find, StartProgram start)
    : findProgram(std::move(find)), startProgram(std::move(start)) {}

DictionaryLookup DictionaryLookup::desktop() {
    return DictionaryLookup([](const QString& name) { return QStandardPaths::findExecutable(name); },
                            [](const QString& program, const QStringList& arguments) {
                                return QProcess::startDetached(program, arguments);
                            });
}

DictionaryLookup::Found DictionaryLookup::find(const QString& word) const {
    if (!findProgram)
        return {};
    for (const KnownProgram& known : knownPrograms) {
        const QString program = findProgram(QString::fromLatin1(known.name));
        if (!program.isEmpty())
            return {program, {QString::fromLatin1(known.lookUpOption) + word}};
    }
    return {};
}

bool DictionaryLookup::available() const {
    return !find(QString()).program.isEmpty();
}

bool DictionaryLookup::lookUp(const QString& word) const {
    const Found found = find(word);
    if (found.program.isEmpty() || word.isEmpty() || !startProgram)
        return false;
    return startProgram(found.program, found.arguments);
}
