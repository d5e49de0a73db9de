/*
 * Checks the Markdown file type and its dialog filters, the loading of text and pictures from a
 * resources folder, and where that folder lies. The ShippedFiles fixture supplies a temporary
 * directory and a locator that points the loaders at it. Two caching rules are pinned down: text
 * settles on its first read, even a failed one, while a picture is retried until one loads.
 */
#include "app/ShippedResources.h"
#include "app/markdownTypes.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MarkdownTypes, TheMarkdownFileType) {
    markdownTypes::_Initialize();
    const FileType* type = markdownTypes::pText();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name, QStringLiteral("text/plain"));
    EXPECT_EQ(type->extensions, QStringLiteral(".text;.txt;.md;.markdown;.markdn;.markd;.mdown;.mkdn;.mmd"));
    EXPECT_EQ(type->macType, QStringLiteral("TEXT"));
    EXPECT_EQ(type->macCreator, QStringLiteral("????"));
    EXPECT_EQ(markdownTypes::All(), QStringLiteral("text/plain;"));
}

TEST(MarkdownTypes, TheDialogFilterOffersMarkdownFilesOnly) {
    // When both tests run in one process this is a repeat call, and the expectations below must
    // still hold after it.
    markdownTypes::_Initialize();
    const QStringList patterns = markdownTypes::extensionPatterns(markdownTypes::All());
    ASSERT_EQ(patterns.size(), 9);
    for (const char* name : {"notes.markdown", "notes.mmd", "notes.md", "notes.txt", "notes.text"})
        EXPECT_TRUE(QDir::match(patterns, QString::fromLatin1(name))) << name;
    // Patterns match the whole name, so a trailing .bak fails, as does a bare "markdown" with no
    // dot.
    for (const char* name : {"notes.html", "notes.md.bak", "markdown"})
        EXPECT_FALSE(QDir::match(patterns, QString::fromLatin1(name))) << name;

    EXPECT_EQ(markdownTypes::nameFilters(markdownTypes::All()),
              QStringList{QStringLiteral(
                  "text/plain (*.text *.txt *.md *.markdown *.markdn *.markd *.mdown *.mkdn *.mmd)")});
    EXPECT_TRUE(markdownTypes::nameFilters(QStringLiteral("image/png;")).isEmpty());
}

class ShippedFiles : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QString folder() const { return temp.filePath(QStringLiteral("Resources")); }
    // The lambda captures this, so a loader holding it must not outlive the fixture.
    ShippedText::FolderLocator locator() const {
        return [this] { return folder(); };
    }
    // Creates the folder on first use and replaces a file of the same name. A failed ASSERT here
    // leaves put() but does not stop the calling test.
    void put(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folder());
        QFile out(QDir(folder()).filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
};

TEST_F(ShippedFiles, TextIsReadOnceAndKept) {
    // The bytes c3 a9 are UTF-8 for U+00E9; the CRLF must come through unchanged.
    put(QStringLiteral("kvxcss.css"), "body { font: caf\xc3\xa9; }\r\n");
    ShippedText css(QStringLiteral("kvxcss.css"), locator());
    EXPECT_EQ(css.text(), QStringLiteral("body { font: caf\u00e9; }\r\n"));
    // With the file gone, the second read can succeed only from memory.
    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath(QStringLiteral("kvxcss.css"))));
    EXPECT_EQ(css.text(), QStringLiteral("body { font: caf\u00e9; }\r\n"));
}

TEST_F(ShippedFiles, TextMissingAtFirstStaysEmpty) {
    ShippedText licence(QStringLiteral("markdown_license.html"), locator());
    EXPECT_TRUE(licence.text().isEmpty()); // no folder yet
    put(QStringLiteral("markdown_license.html"), "<p>licence</p>");
    // The file exists now, yet the earlier empty result stands.
    EXPECT_TRUE(licence.text().isEmpty());

    ShippedText noFolder(QStringLiteral("markdown_license.html"), [] { return QString(); });
    EXPECT_TRUE(noFolder.text().isEmpty());
}

TEST_F(ShippedFiles, PictureMissingAtFirstIsFoundLater) {
    ShippedPicture logo(QStringLiteral("quorvel-author-logo.png"), locator());
    EXPECT_TRUE(logo.picture().isNull());

    // Bytes that don't decode count as a miss too, and must not block a later load.
    put(QStringLiteral("quorvel-author-logo.png"), "not a picture");
    EXPECT_TRUE(logo.picture().isNull());

    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QDir(folder()).filePath(QStringLiteral("quorvel-author-logo.png")), "PNG"));
    EXPECT_EQ(logo.picture().size(), QSize(3, 2));

    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath(QStringLiteral("quorvel-author-logo.png"))));
    EXPECT_EQ(logo.picture().size(), QSize(3, 2)) << "a loaded picture is kept";
}

TEST(ResourcesFolder, IsResourcesBesideTheExecutablesFolder) {
    // cleanPath folds the "..", so /opt/x/bin gives /opt/x/Resources.
    EXPECT_EQ(SpecialFolders::resources(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources")));
    EXPECT_EQ(QDir(SpecialFolders::resources()).dirName(), QStringLiteral("Resources"));
}

} // namespace
