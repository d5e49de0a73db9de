#pragma once

#include <QImage>
#include <QString>

#include <functional>

// A text file shipped in the resources folder, read on the first request and kept for the rest of the run.
// The first request is the only attempt: a file missing then gives the empty text for good.
class ShippedText {
public:
    using FolderLocator = std::function<QString()>;

    // `locateFolder` gives the resources folder (the empty text when there is none).
    ShippedText(QString fileName, FolderLocator locateFolder);

    // The file's whole text as UTF-8. A failure while reading throws IOFailure at the first request; later
    // requests give the empty text.
    QString text();

private:
    QString fileName;
    FolderLocator locateFolder;
    bool loaded = false;
    QString permaText;
};

// A picture shipped in the resources folder, loaded by the first request that finds it and kept; a request
// that finds no picture gives a null image and the next request looks again.
class ShippedPicture {
public:
    using FolderLocator = std::function<QString()>;

    ShippedPicture(QString fileName, FolderLocator locateFolder);

    QImage picture();

private:
    QString fileName;
    FolderLocator locateFolder;
    QImage pic;
};

// The shipped files that the windows show, from the program's resources folder.
QString markdown_license();       // "markdown_license.html"
QString markdown_reference_md();  // "markdown_reference_md.txt"
QString markdown_reference_css(); // "markdown_reference_css.txt"
QString kvxcss();                 // "kvxcss.css"
QImage devirazedo512();           // "devira zedo512.png"
QImage quorvellogotranslarge();   // "quorvel-logo-trans-large.png"
QImage quorvelauthorlogo();       // "quorvel-author-logo.png"
