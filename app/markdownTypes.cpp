/*
 * Keeps one file type in a file-scope optional that _Initialize fills, and turns dialog filters
 * into the strings a file dialog takes. Both filter methods find types through typesNamedIn and
 * expand extensions through patternsOf, so before _Initialize they return empty lists.
 */
#include "app/markdownTypes.h"

#include <optional>

namespace {

// pText hands out a pointer into this storage, so assigning a new type changes what its holders
// see.
std::optional<FileType> s_text;

// The types of the set that a dialog filter ("name;name;") names.
QList<const FileType*> typesNamedIn(const QString& filter) {
    QList<const FileType*> types;
    const QStringList names = filter.split(u';', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        // Case matters here; an unknown name is skipped, and a name given twice adds the type
        // twice.
        if (s_text && name.trimmed() == s_text->name)
            types.append(&*s_text);
    }
    return types;
}

QStringList patternsOf(const FileType& type) {
    QStringList patterns;
    const QStringList extensions = type.extensions.split(u';', Qt::SkipEmptyParts);
    // The dot comes from the stored extension: ".md" gives "*.md".
    for (const QString& extension : extensions)
        patterns.append(u'*' + extension);
    return patterns;
}

} // namespace

void markdownTypes::_Initialize() {
    FileType type;
    type.name = QStringLiteral("text/plain");
    type.extensions = QStringLiteral(".text;.txt;.md;.markdown;.markdn;.markd;.mdown;.mkdn;.mmd");
    type.macType = QStringLiteral("TEXT");
    type.macCreator = QStringLiteral("????");
    s_text = std::move(type);
}

QString markdownTypes::All() {
    return QStringLiteral("text/plain;");
}

const FileType* markdownTypes::pText() {
    return s_text ? &*s_text : nullptr;
}

QStringList markdownTypes::extensionPatterns(const QString& filter) {
    QStringList patterns;
    for (const FileType* type : typesNamedIn(filter))
        patterns.append(patternsOf(*type));
    return patterns;
}

QStringList markdownTypes::nameFilters(const QString& filter) {
    QStringList filters;
    for (const FileType* type : typesNamedIn(filter))
        filters.append(type->name + QStringLiteral(" (") + patternsOf(*type).join(u' ') + u')');
    return filters;
}
