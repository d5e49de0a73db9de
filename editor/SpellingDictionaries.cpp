#include "editor/SpellingDictionaries.h"

#include "app/vorlLibrary.h"
#include "editor/SpellingCodes.h"
#include "engine/foundation/FTUtilities.h"
#include "platform/FileIO.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <utility>

namespace {

QString folded(QStringView text) {
    return text.toString().toCaseFolded();
}

bool existingFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Calls `handle` with every non-empty line of `text`; any line ending (CR LF, CR, LF) ends a line.
template <typename Handler> void forEachLine(QStringView text, Handler handle) {
    const QChar* data = text.data();
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length) {
        const qsizetype start = i;
        while (i < length && data[i] != u'\n' && data[i] != u'\r')
            ++i;
        const qsizetype end = i;
        if (i < length && data[i] == u'\r' && i + 1 < length && data[i + 1] == u'\n')
            i += 2;
        else if (i < length)
            ++i;
        if (end > start)
            handle(text.sliced(start, end - start));
    }
}

// Calls `handle`(field 1, field 2) for every non-empty line of `text`. Fields are separated by one tab and
// only the first two are read; a line without a tab is all field 1.
template <typename Handler> void forEachRecord(QStringView text, Handler handle) {
    forEachLine(text, [&handle](QStringView line) {
        const qsizetype firstTab = line.indexOf(u'\t');
        if (firstTab < 0) {
            handle(line, QStringView());
            return;
        }
        QStringView rest = line.sliced(firstTab + 1);
        const qsizetype secondTab = rest.indexOf(u'\t');
        handle(line.first(firstTab), secondTab < 0 ? rest : rest.first(secondTab));
    });
}

qsizetype lineCountEstimate(QStringView text) {
    return text.count(u'\n') + 1;
}

bool readsAsNumber(QStringView word) {
    bool ok = false;
    const double value = word.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

namespace spellingModule {

bool isUppercase(QStringView word) {
    return word == word.toString().toUpper();
}

bool isCapitalized(QStringView word) {
    QString titled = word.toString().toLower();
    bool wordStart = true;
    for (QChar& c : titled) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return word == titled;
}

} // namespace spellingModule

bool SpellingDictionaries::initSpellingSystem(const QString& mainFile, const QString& phoneticFile,
                                              const QString& userFilePath) {
    if (takeReadLists(Take::Waiting))
        return loaded;
    userFile = userFilePath;
    const bool ok = loadDictionaries(mainFile, phoneticFile, userFilePath);
    initializedFlag = true;
    if (!ok)
        failurePending = true;
    return ok;
}

void SpellingDictionaries::startSpellingSystem(const QString& mainFile, const QString& phoneticFile,
                                               const QString& userFilePath, std::function<void()> ready) {
    if (initializedFlag || reading.valid())
        return;
    // The reading works on a checker of its own: nothing of this one is touched until the lists are taken.
    reading = std::async(std::launch::async, [mainFile, phoneticFile, userFilePath] {
        auto read = std::make_unique<SpellingDictionaries>();
        read->initSpellingSystem(mainFile, phoneticFile, userFilePath);
        return read;
    });
    whenRead = std::move(ready);
}

bool SpellingDictionaries::takeReadLists(Take when) {
    if (!reading.valid())
        return false;
    if (when == Take::IfFinished && reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    const std::unique_ptr<SpellingDictionaries> read = reading.get();
    if (mainDict.isEmpty() && soundxDict.isEmpty()) {
        mainDict = std::move(read->mainDict);
        soundxDict = std::move(read->soundxDict);
    } else {
        // Words learnt meanwhile stay; the lists read come on top of them, as a load would add them.
        for (Entry& entry : mainDict)
            entry.listed.clear();
        for (auto it = read->mainDict.cbegin(); it != read->mainDict.cend(); ++it)
            mainDict.insert(it.key(), it.value());
        for (auto it = read->soundxDict.cbegin(); it != read->soundxDict.cend(); ++it)
            soundxDict.insert(it.key(), it.value());
    }
    userFile = read->userFile;
    loaded = read->loaded;
    initializedFlag = true;
    failurePending = read->failurePending;
    if (const std::function<void()> ready = std::exchange(whenRead, {}))
        ready();
    return true;
}

bool SpellingDictionaries::loadDictionaries(const QString& mainFile, const QString& phoneticFile,
                                            const QString& userFilePath) {
    if (!existingFile(mainFile) || !existingFile(phoneticFile))
        return false;
    // Both files are read before anything changes, so that an unreadable one leaves the lists as they were.
    QString mainText;
    QString phoneticText;
    if (!FTUtilities::readTextFile(mainFile, mainText) ||
        !FTUtilities::readTextFile(phoneticFile, phoneticText))
        return false;

    // The listed capitals are those of the latest load only.
    for (Entry& entry : mainDict)
        entry.listed.clear();

    mainDict.reserve(mainDict.size() + lineCountEstimate(mainText));
    forEachRecord(mainText, [this](QStringView word, QStringView code) {
        QString listed = word.toString();
        QString key = listed.toCaseFolded();
        // Most words are listed in small letters and share one buffer with their key.
        if (key == listed)
            listed = key;
        mainDict.emplace(std::move(key), Entry{std::move(listed), code.toString()});
    });

    soundxDict.reserve(soundxDict.size() + lineCountEstimate(phoneticText));
    forEachRecord(phoneticText, [this](QStringView code, QStringView words) {
        soundxDict.emplace(folded(code), words.toString());
    });

    if (existingFile(userFilePath)) {
        QString userText;
        if (FTUtilities::readTextFile(userFilePath, userText))
            forEachLine(userText, [this](QStringView word) { learnWord(word.toString()); });
    }
    loaded = true;
    return true;
}

void SpellingDictionaries::learnWord(const QString& word) {
    const QString code = spellingModule::soundexRedefined(word);
    mainDict.emplace(folded(word), Entry{word, code});
    QString& entry = soundxDict[folded(code)];
    if (entry.isEmpty())
        entry = word;
    else
        entry += u'|' + word;
}

bool SpellingDictionaries::addWord(const QString& word, QString* failureReason) {
    const auto fail = [failureReason](const QString& reason) {
        if (failureReason)
            *failureReason = reason;
        return false;
    };
    if (word.isEmpty())
        return fail(QStringLiteral("An empty word cannot be added."));
    if (word.contains(u'\n') || word.contains(u'\r'))
        return fail(QStringLiteral("A word holding a line break cannot be added."));
    learnWord(word);
    if (userFile.isEmpty())
        return fail(QStringLiteral("There is no user dictionary to save the word in."));

    // The whole file is rewritten through a temporary file that replaces it only once complete, so the words
    // already in it survive any failure; they are copied as bytes, untouched.
    QByteArray content;
    QFile existing(userFile);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return fail(existing.errorString());
        content = existing.readAll();
        if (existing.error() != QFileDevice::NoError)
            return fail(existing.errorString());
        existing.close();
    }
    if (!content.isEmpty() && !content.endsWith('\n') && !content.endsWith('\r'))
        content.append('\n');
    content.append(word.toUtf8()).append('\n');

    // The author's words are hers alone, and a link put in the file's place is replaced, never written
    // through.
    FileIO::makeFolders(QFileInfo(userFile).absolutePath());
    return vorlLibrary::writePrivateBytes(userFile, content, failureReason);
}

bool SpellingDictionaries::checkWord(QStringView word, bool acceptUppercase, bool acceptCapitalized) const {
    // Without lists nothing can be judged, so nothing is marked wrong.
    if (!initializedFlag || !loaded)
        return true;
    if (acceptUppercase && spellingModule::isUppercase(word))
        return true;
    if (acceptCapitalized && spellingModule::isCapitalized(word))
        return true;
    if (mainDict.contains(folded(word)) || readsAsNumber(word))
        return isDictLowercase(word) || caseMatches(word);
    return false;
}

QStringList SpellingDictionaries::returnSuggestions(QStringView word) const {
    const QString entry = soundxDict.value(folded(spellingModule::soundexRedefined(word)));
    QStringList suggestions;
    if (!entry.isEmpty())
        suggestions = entry.split(u'|');
    if (suggestions.size() >= 22) {
        const QStringView start = word.left(2);
        suggestions.removeIf([start](const QString& suggestion) {
            return QStringView(suggestion).left(2).compare(start, Qt::CaseInsensitive) != 0;
        });
    }
    if (suggestions.isEmpty())
        suggestions.append(noSuggestions);
    return suggestions;
}

QString SpellingDictionaries::listedForm(QStringView word) const {
    const auto it = mainDict.constFind(folded(word));
    if (it != mainDict.cend() && !it->listed.isEmpty())
        return it->listed;
    return word.toString();
}

bool SpellingDictionaries::isDictLowercase(QStringView word) const {
    const QString listed = listedForm(word);
    return listed == listed.toLower();
}

bool SpellingDictionaries::caseMatches(QStringView word) const {
    const QString listed = listedForm(word);
    // Case folding can change a word's length (a sharp s folds to "ss"); the letters then do not line up,
    // and only a word written all in capitals is sure to hold every listed capital.
    if (listed.size() != word.size())
        return spellingModule::isUppercase(word);
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (listed[i].isUpper() && !word[i].isUpper())
            return false;
    }
    return true;
}

std::optional<QString> SpellingDictionaries::takeLoadFailureMessage() {
    if (!failurePending)
        return std::nullopt;
    failurePending = false;
    return loadFailureMessage;
}
