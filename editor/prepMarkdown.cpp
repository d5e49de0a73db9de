#include "editor/prepMarkdown.h"

#include "app/vorlLibrary.h"

#include <QStringList>

namespace {

const QString atAGlance = QStringLiteral("At a Glance");
const QString boxLineEnd = QStringLiteral("   "); // two or more blanks end a Markdown line with a break

// Replaces the first occurrence of `word` (letter case ignored) by "#"; tells whether there was one.
bool replaceFirstWithHash(QString& line, const QString& word) {
    const qsizetype at = line.indexOf(word, 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    line.replace(at, word.size(), QStringLiteral("#"));
    return true;
}

// ">**label**value   ": the label is the text before the first colon, the value everything after it, so
// that a value such as a time of day ("10:30") keeps its own colons.
QString boxEntry(const QString& line) {
    const qsizetype colon = line.indexOf(u':');
    const QString label = colon < 0 ? line : line.left(colon);
    const QString value = colon < 0 ? QString() : line.mid(colon + 1);
    return QStringLiteral(">**") + label + QStringLiteral("**") + value + boxLineEnd;
}

QString convertTables(QString text) {
    const QString open = QStringLiteral("<table>");
    const QString close = QStringLiteral("</table>");
    qsizetype from = 0;
    for (int converted = 0; converted < prepMarkdownTableLimit;) {
        const qsizetype at = text.indexOf(open, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const QString table = vorlLibrary::returnMiddle(qint32(at + 1), text, open, close, true);
        // A "<table>" without a "</table>" after it: no later "<table>" can be closed either.
        if (table.isEmpty())
            break;
        const QString html =
            QStringLiteral("<p>") + vorlLibrary::tabbedTableToHTMLTable(table) + QStringLiteral("<p>");
        text = vorlLibrary::replaceMiddle(text, qint32(at + 1), qint32(table.size()), html);
        from = at + html.size();
        vorlLibrary::inc(converted);
    }
    return text;
}

} // namespace

QString prepMarkdown(const QString& text) {
    const QString lineEnding = vorlLibrary::platformLineEnding();
    QStringList lines = vorlLibrary::convertLineEndings(text, lineEnding).split(lineEnding);

    bool articleHead = false;
    bool inBox = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        if (i == 0) {
            // Each of the three words is replaced once, as a head line carries only one of them.
            articleHead |= replaceFirstWithHash(line, QStringLiteral("Feature: "));
            articleHead |= replaceFirstWithHash(line, QStringLiteral("Column: "));
            articleHead |= replaceFirstWithHash(line, QStringLiteral("Review: "));
        } else if (i == 1 && articleHead && !line.isEmpty()) {
            line.prepend(QStringLiteral("##"));
        } else if (i == 2 && articleHead && !line.isEmpty()) {
            line.prepend(QStringLiteral("###"));
        }

        if (line.compare(atAGlance, Qt::CaseInsensitive) == 0) {
            inBox = true;
            line = QStringLiteral(">###") + line + boxLineEnd;
        } else if (inBox && line.isEmpty()) {
            inBox = false;
        } else if (inBox) {
            line = boxEntry(line);
        }
    }
    return convertTables(lines.join(lineEnding));
}
