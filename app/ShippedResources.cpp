/*
 * Turns fixed file names into the texts and pictures that the windows show. Each free function
 * owns one static file object, so all its callers share one cached result. The folder locator is
 * passed on uncalled and runs only when content has to be loaded.
 */
#include "app/ShippedResources.h"

#include "platform/IOFailure.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ShippedText::ShippedText(QString fileName, FolderLocator locateFolder)
    : fileName(std::move(fileName)), locateFolder(std::move(locateFolder)) {}

QString ShippedText::text() {
    if (loaded)
        return permaText;
    // Marked first, so that a missing or unreadable file is looked for once per run only.
    loaded = true;
    const QString folder = locateFolder();
    // QDir takes an empty path as the current directory, where a file of the same name could be
    // picked up.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return permaText;
    QFile in(QDir(folder).filePath(fileName));
    if (!in.open(QIODevice::ReadOnly))
        return permaText;
    const QByteArray bytes = in.readAll();
    // readAll reports a failure only through error(). Throwing before permaText is set keeps a
    // half-read text from being cached.
    if (in.error() != QFileDevice::NoError)
        throw IOFailure(in.error(), in.errorString().toStdString());
    permaText = QString::fromUtf8(bytes);
    return permaText;
}

ShippedPicture::ShippedPicture(QString fileName, FolderLocator locateFolder)
    : fileName(std::move(fileName)), locateFolder(std::move(locateFolder)) {}

QImage ShippedPicture::picture() {
    // The null image itself marks "not loaded yet", so a file that cannot be decoded is tried
    // again just like a missing one.
    if (pic.isNull()) {
        const QString folder = locateFolder();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            pic = QImage(QDir(folder).filePath(fileName));
    }
    // QImage shares its pixels until one copy is changed, so a caller may draw on its copy without
    // altering the kept one.
    return pic;
}

QString markdown_license() {
    static ShippedText file(QStringLiteral("markdown_license.html"), SpecialFolders::resources);
    return file.text();
}

QString markdown_reference_md() {
    static ShippedText file(QStringLiteral("markdown_reference_md.txt"), SpecialFolders::resources);
    return file.text();
}

QString markdown_reference_css() {
    static ShippedText file(QStringLiteral("markdown_reference_css.txt"), SpecialFolders::resources);
    return file.text();
}

QString kvxcss() {
    static ShippedText file(QStringLiteral("kvxcss.css"), SpecialFolders::resources);
    return file.text();
}

QImage devirazedo512() {
    // A QImage, unlike a QPixmap, may outlive the application object, as this static can.
    static ShippedPicture file(QStringLiteral("devira zedo512.png"), SpecialFolders::resources);
    return file.picture();
}

QImage quorvellogotranslarge() {
    static ShippedPicture file(QStringLiteral("quorvel-logo-trans-large.png"), SpecialFolders::resources);
    return file.picture();
}

QImage quorvelauthorlogo() {
    static ShippedPicture file(QStringLiteral("quorvel-author-logo.png"), SpecialFolders::resources);
    return file.picture();
}
