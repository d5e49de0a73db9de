#pragma once

#include <QString>
#include <QStringList>

// A document file type as the open and save dialogs know it.
struct FileType {
    QString name;       // the name by which dialog filters refer to the type
    QString extensions; // each with its leading dot, separated by semicolons
    QString macType;
    QString macCreator;
};

// The document file types that the Open and Save As dialogs offer: plain text with the Markdown extensions.
class markdownTypes {
public:
    // Creates the Markdown file type; start-up calls it once, before the application object is made.
    static void _Initialize();

    // The dialog filter naming every type of the set: "text/plain;".
    static QString All();

    // The Markdown file type, or nullptr before _Initialize.
    static const FileType* pText();

    // The file-name patterns ("*.md", ...) of the types that `filter` names, for QFileDialog.
    static QStringList extensionPatterns(const QString& filter);

    // QFileDialog name filters, one per type that `filter` names: "text/plain (*.text *.txt ...)".
    static QStringList nameFilters(const QString& filter);
};
