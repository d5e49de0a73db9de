// Build-time tool: turns a plain word list (one word per line) into the spelling checker's main list (word,
// tab, phonetic code) and phonetic list (code, tab, the words with that code joined by "|"), computing the
// codes with the checker's own soundexRedefined.
//
// Usage: MakeSpellingLists <word list> <main list out> <phonetic list out>

#include "editor/SpellingCodes.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace {

qsizetype capitals(const QString& word) {
    qsizetype count = 0;
    for (const QChar c : word)
        count += c.isUpper() ? 1 : 0;
    return count;
}

bool writeFile(const QString& path, const QString& text) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(out.errorString()));
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(out.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <word list> <main list out> <phonetic list out>\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString source = decoder(in.readAll());
    if (in.error() != QFileDevice::NoError || decoder.hasError()) {
        std::fprintf(stderr, "cannot read %s as UTF-8\n", argv[1]);
        return 1;
    }

    // The checker keys words without regard to case and keeps the capitals of the form listed last. A word
    // listed in several capitals ("Mark", "mark") is written once, in its form with the fewest capitals, so
    // that no later form with capitals can make the plain word wrong, and no suggestion list holds it twice.
    std::vector<QString> words;
    QHash<QString, std::size_t> indexOfKey;
    for (const QString& line : source.split(u'\n')) {
        const QString word = line.trimmed();
        // A word holding a field or entry separator could not be read back.
        if (word.isEmpty() || word.contains(u'\t') || word.contains(u'|'))
            continue;
        const QString key = word.toCaseFolded();
        const auto found = indexOfKey.constFind(key);
        if (found == indexOfKey.cend()) {
            indexOfKey.insert(key, words.size());
            words.push_back(word);
        } else if (capitals(word) < capitals(words[*found])) {
            words[*found] = word;
        }
    }

    QString mainList;
    QStringList codes;
    QHash<QString, QStringList> wordsOfCode;
    for (const QString& word : words) {
        const QString code = spellingModule::soundexRedefined(word);
        mainList += word + u'\t' + code + u'\n';
        auto entry = wordsOfCode.find(code);
        if (entry == wordsOfCode.end()) {
            codes.append(code);
            entry = wordsOfCode.insert(code, {});
        }
        entry->append(word);
    }
    QString phoneticList;
    for (const QString& code : codes)
        phoneticList += code + u'\t' + wordsOfCode.value(code).join(u'|') + u'\n';

    if (!writeFile(QString::fromLocal8Bit(argv[2]), mainList) ||
        !writeFile(QString::fromLocal8Bit(argv[3]), phoneticList))
        return 1;
    return 0;
}
