/*
 * Converts Markdown to HTML by rewriting one string in passes, without building a tree. Inline
 * marks and headings are replaced across the whole text first; only then is it split into lines,
 * which become list items or paragraphs. The order matters, because later steps recognise finished
 * lines by their leading "<".
 */
#include "editor/MarkdownClass.h"

#include "app/vorlLibrary.h"

#include <QRegularExpression>
#include <QStringList>

QString MarkdownClass::simpleWordPattern(const QString& text, const QString& mark, const QString& openingTag,
                                         const QString& closingTag) {
    QString escaped = mark;
    // An unescaped "*" would act as a quantifier in the pattern.
    escaped.replace(QStringLiteral("*"), QStringLiteral("\\*"));
    // Lazy, and "." stops at a line end: a span never reaches past the next mark or into the next line.
    const QRegularExpression span(QStringLiteral("(") + escaped + QStringLiteral("\\w.*?") + escaped +
                                  QStringLiteral(")"));
    QString result = text;
    // The marks stay inside the tags at first: "**a**" becomes "<b>**a**</b>", and the next two
    // replacements strip them to give "<b>a</b>".
    result.replace(span, openingTag + QStringLiteral("\\1") + closingTag);
    result.replace(openingTag + mark, openingTag);
    result.replace(mark + closingTag, closingTag);
    return result;
}

QString MarkdownClass::headings(const QString& text, const QString& hashes) {
    // The "+" applies to the last "#" only, so six hashes also match a run of seven, which still
    // gives h6.
    const QRegularExpression heading(QStringLiteral("^") + hashes + QStringLiteral("+(.+)"),
                                     QRegularExpression::MultilineOption);
    const QString level = QString::number(hashes.size());
    QString result = text;
    result.replace(heading,
                   QStringLiteral("<h") + level + QStringLiteral(">\\1</h") + level + QStringLiteral(">"));
    return result;
}

bool MarkdownClass::isListItem(const QString& line) {
    static const QRegularExpression numbered(QStringLiteral("^\\d+\\. "));
    return line.startsWith(u'*') || line.startsWith(u'-') || numbered.match(line).hasMatch();
}

QString MarkdownClass::myMarkdown(const QString& text) {
    const QString lineEnding = vorlLibrary::platformLineEnding();
    QString html = vorlLibrary::convertLineEndings(text, lineEnding);

    struct Emphasis {
        const char* mark;
        const char* openingTag;
        const char* closingTag;
    };
    // Longer marks come first: the "*" pass would turn "**a**" into "*<i>a</i>*", leaving nothing
    // for "**" to match.
    static constexpr Emphasis passes[] = {
        {"___", "<b><i>", "</i></b>"}, {"***", "<b><i>", "</i></b>"}, {"__", "<b>", "</b>"},
        {"**", "<b>", "</b>"},         {"_", "<i>", "</i>"},          {"*", "<i>", "</i>"},
        {"`", "<code>", "</code>"},
    };
    for (const Emphasis& pass : passes)
        html = simpleWordPattern(html, QString::fromLatin1(pass.mark), QString::fromLatin1(pass.openingTag),
                                 QString::fromLatin1(pass.closingTag));

    // Counts down because one "#" also matches "## a"; after level 2 that line starts with "<h2>"
    // and no longer matches.
    for (int level = 6; level >= 1; --level)
        html = headings(html, QString(level, u'#'));

    html.replace(lineEnding + lineEnding, lineEnding);

    QStringList lines = html.split(lineEnding);
    QString listType;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isListItem(lines[i]))
            continue;
        QString item = QStringLiteral("<li>") + lines[i] + QStringLiteral("</li>");
        if (listType.isEmpty()) {
            // The first item decides the type for the whole run of adjacent items.
            listType = lines[i].front().isDigit() ? QStringLiteral("ol") : QStringLiteral("ul");
            item.prepend(vorlLibrary::asTag(listType, false));
        }
        // Looks ahead at a line not yet wrapped, so its marker is still in front.
        if (i + 1 == lines.size() || !isListItem(lines[i + 1])) {
            item.append(vorlLibrary::asTag(listType, true));
            listType.clear();
        }
        lines[i] = item;
    }

    for (QString& line : lines) {
        if (!line.startsWith(u'<'))
            line = QStringLiteral("<p>") + line + QStringLiteral("</p>");
    }
    return lines.join(lineEnding);
}
