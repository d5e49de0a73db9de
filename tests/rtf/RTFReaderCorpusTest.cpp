// Every input of the RTF fuzz corpus and every fixture, read by the generic reader (with and without named
// styles) and imported into a document, against digests of what the reader gave for them before it kept its
// buffers from token to token. A reader that hands its events text it then changes, loses a group or a
// skipped word, or decodes a character differently changes a digest here.
//
// After a change that is meant to change what the reader reads, write the digests afresh with
// QUORVEL_WRITE_RTF_DIGESTS=1 and look at which inputs changed.
#include "RTFReaderRecorder.h"
#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"

#include "engine/document/FTDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString dataFolder() {
    return qEnvironmentVariable("QUORVEL_TEST_DATA", QStringLiteral(QUORVEL_DEFAULT_TEST_DATA));
}

QString digestFile() {
    return dataFolder() + QStringLiteral("/../digests/corpus_reads.txt");
}

// The inputs, each with the name it is listed under: the fuzz corpus, then the fixtures.
QList<std::pair<QString, QString>> inputs() {
    QList<std::pair<QString, QString>> found;
    const QDir corpus(dataFolder() + QStringLiteral("/../../../fuzz/corpus/rtf_reader_fuzz"));
    for (const QFileInfo& file : corpus.entryInfoList(QDir::Files, QDir::Name))
        found.append({QStringLiteral("corpus/") + file.fileName(), file.filePath()});
    const QDir fixtures(dataFolder());
    for (const QFileInfo& file : fixtures.entryInfoList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name))
        found.append({QStringLiteral("data/") + file.fileName(), file.filePath()});
    return found;
}

QString describe(const RTFStyleAttributes& style) {
    return QStringLiteral("%1%2%3%4 s%5 f%6/%7/%8 fs%9 c%10:%11 b%12:%13 h%14")
        .arg(style.bold)
        .arg(style.italic)
        .arg(style.underline)
        .arg(style.strikeThrough)
        .arg(style.scriptLevel)
        .arg(style.font->font)
        .arg(style.font->characterSet)
        .arg(style.characterStyle)
        .arg(style.fontSize)
        .arg(style.useForegroundColor)
        .arg(style.textColor.name())
        .arg(style.useBackgroundColor)
        .arg(style.backgroundColor.name())
        .arg(style.hyperlink);
}

QString describe(const RTFParagraphAttributes& a) {
    QStringList stops;
    for (const qint32 stop : a.tabStops)
        stops << QString::number(stop);
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 [%11]")
        .arg(a.afterspace)
        .arg(int(a.alignment))
        .arg(a.backgroundColor.name())
        .arg(a.beforeSpace)
        .arg(a.firstIndent)
        .arg(a.inTable)
        .arg(a.leftMargin)
        .arg(a.lineSpacing)
        .arg(a.pageBreak)
        .arg(a.rightMargin)
        .arg(stops.join(u','));
}

// Everything the generic reader reported, in order.
QString readerRecord(const QByteArray& rtf, bool applyStyles) {
    RTFReaderRecorder reader(applyStyles);
    reader.parse(rtf);
    QStringList lines = reader.events;
    for (const auto& paragraph : reader.paragraphs) {
        lines << QStringLiteral("paragraph ") + describe(paragraph.attributes);
        for (const auto& run : paragraph.runs)
            lines << QStringLiteral("run ") + describe(run.style) + u'|' + run.text;
    }
    for (const QString& text : reader.skipped)
        lines << QStringLiteral("skipped:") + text;
    for (const QString& text : reader.infoGroups)
        lines << QStringLiteral("info:") + text;
    for (const QImage& picture : reader.pictures)
        lines << QStringLiteral("picture %1x%2").arg(picture.width()).arg(picture.height());
    lines << reader.dump();
    return lines.join(u'\n');
}

// The document the import makes: its text, paragraph by paragraph. Its stored form is left out, so that a
// change of how the engine stores what it was given does not read as a change of the reader.
QString documentRecord(const QByteArray& rtf, const FixedWidthMeasurer& measurer) {
    HeadlessControl control;
    control.measurer = &measurer;
    auto doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
    control.document = doc.get();
    doc->deleteAll();
    QByteArray bytes = rtf;
    bytes.replace('\0', QByteArrayView());
    doc->setRTF(QString::fromLatin1(bytes));
    const QString record = QString::number(doc->getParagraphCount()) + u'\n' + doc->getText();
    control.document = nullptr;
    return record;
}

QByteArray digest(const QByteArray& rtf, const FixedWidthMeasurer& measurer) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(readerRecord(rtf, false).toUtf8());
    hash.addData(readerRecord(rtf, true).toUtf8());
    hash.addData(documentRecord(rtf, measurer).toUtf8());
    return hash.result().toHex();
}

} // namespace

TEST(RTFReaderCorpus, EveryInputReadsAsItDidBefore) {
    const auto files = inputs();
    ASSERT_GT(files.size(), 100) << "the fuzz corpus was not found";
    const FixedWidthMeasurer measurer;
    QStringList lines;
    for (const auto& [name, path] : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        lines << name + u' ' + QString::fromLatin1(digest(file.readAll(), measurer));
    }

    QFile stored(digestFile());
    if (qEnvironmentVariableIsSet("QUORVEL_WRITE_RTF_DIGESTS")) {
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stored.write((lines.join(u'\n') + u'\n').toUtf8());
        return;
    }
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << qPrintable(digestFile());
    QHash<QString, QString> expected;
    for (const QByteArray& line : stored.readAll().split('\n')) {
        const qsizetype blank = line.lastIndexOf(' ');
        if (blank > 0)
            expected.insert(QString::fromUtf8(line.left(blank)), QString::fromUtf8(line.mid(blank + 1)));
    }
    int compared = 0;
    for (const QString& line : std::as_const(lines)) {
        const qsizetype blank = line.lastIndexOf(u' ');
        const QString name = line.left(blank);
        if (!expected.contains(name))
            continue; // an input added since the digests were written
        ++compared;
        EXPECT_EQ(line.mid(blank + 1), expected.value(name)) << qPrintable(name) << " reads differently";
    }
    EXPECT_GT(compared, 100);
}
