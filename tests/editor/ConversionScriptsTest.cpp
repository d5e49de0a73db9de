// The real scripts with the system's perl: the typographer on its own, and a small article through the whole
// preparation and conversion.

#include "ConverterTestSupport.h"
#include "app/ShippedResources.h"
#include "editor/MarkdownPreview.h"
#include "editor/prepMarkdown.h"
#include "platform/SpecialFolders.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString shipped(const char* name) {
    return QDir(SpecialFolders::resources()).filePath(QString::fromLatin1(name));
}

// Runs the script as a filter, one new perl process per call: the HTML goes in on standard input
// and the result is read from standard output as UTF-8. A failed run returns "failed: " and perl's
// error output instead, so the caller's comparison fails and shows the reason.
QString smartyPants(const QByteArray& html) {
    QProcess perl;
    perl.start(QStringLiteral("perl"), {shipped("SmartyPants.pl")});
    perl.write(html);
    // Ends the script's input once the bytes are written; a script that reads to the end of its
    // input would otherwise wait until the timeout.
    perl.closeWriteChannel();
    // A perl that cannot start also ends here, as does one still running after 20 seconds; the
    // exit code is looked at only once the process has finished.
    if (!perl.waitForFinished(20000) || perl.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(perl.readAllStandardError());
    return QString::fromUtf8(perl.readAllStandardOutput());
}

TEST(SmartyPantsScript, Typography) {
    // Inputs and results are UTF-8 bytes. Quotes in running text become entities, while those in
    // tags, code, kbd, script, style and comments stay straight. The apostrophe in '90s must close
    // (8217), though it follows a space as an opening quote would; two hyphens give 8211 and three
    // 8212. A hex escape takes in every hex digit after it, so a letter from a to f cannot
    // directly follow one in the same literal.
    const TextCase cases[] = {
        {"<p>\"Hello,\" she said.</p>", "<p>&#8220;Hello,&#8221; she said.</p>"},
        {"<li>\"Item\" here</li>", "<li>&#8220;Item&#8221; here</li>"},
        {"<p>\"She said 'no' twice.\"</p>", "<p>&#8220;She said &#8216;no&#8217; twice.&#8221;</p>"},
        {"<p>\"'Hi,' he said.\"</p>", "<p>&#8220;&#8216;Hi,&#8217; he said.&#8221;</p>"},
        {"<p>it's the '90s, rock 'n' roll, dogs' bones</p>",
         "<p>it&#8217;s the &#8217;90s, rock &#8217;n&#8217; roll, dogs&#8217; bones</p>"},
        {"<p>1990--1999 and a dash---here</p>", "<p>1990&#8211;1999 and a dash&#8212;here</p>"},
        {"<p>Wait... and . . . then</p>", "<p>Wait&#8230; and &#8230; then</p>"},
        {"<p>A \"<em>stressed</em>\" word</p>", "<p>A &#8220;<em>stressed</em>&#8221; word</p>"},
        {"<p>\"<a href=\"x.html\">link</a>\"</p>", "<p>&#8220;<a href=\"x.html\">link</a>&#8221;</p>"},
        {"<p>Use <code>\"x\" -- y...</code> here</p>", "<p>Use <code>\"x\" -- y...</code> here</p>"},
        {"<pre><code>it's \"raw\" --- ok\n</code></pre>", "<pre><code>it's \"raw\" --- ok\n</code></pre>"},
        {"<p>Press <kbd>\"</kbd></p><script>a = \"--\";</script><style>p::after{content:\"--\"}</style>",
         "<p>Press <kbd>\"</kbd></p><script>a = \"--\";</script><style>p::after{content:\"--\"}</style>"},
        {"<!-- a \"comment\" -- kept -->", "<!-- a \"comment\" -- kept -->"},
        {"<p>Caf\xC3\xA9 \"na\xC3\xAFve\"</p>", "<p>Caf\xC3\xA9 &#8220;na\xC3\xAFve&#8221;</p>"},
        {"<p>&nbsp;\"x\"</p>", "<p>&nbsp;&#8220;x&#8221;</p>"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(smartyPants(c.input), QString::fromUtf8(c.expected)) << c.input;
}

TEST(ConversionScripts, ConvertAnArticle) {
    // The program's own scripts, and nothing from the user's home folder.
    FolderConverter converter(SpecialFolders::resources(), QString());
    ASSERT_FALSE(converter.getResource(QStringLiteral("markdown.pl")).isEmpty());
    // Paragraphs end in a carriage return, not a newline. The first line must lose "Feature: " and
    // become the h1, the labels in the glance block lose their colon, "#First Step" is a heading
    // without a space, and the tab in the table row parts two cells.
    const QString article =
        QStringLiteral("Feature: Hash Tables\rFast lookups\rby Tobin Quell\r\r"
                       "At a Glance\rKVX#: 00000\rStart: 10:30\r\r"
                       "It's \"simple\"---really.\r\r#First Step\r\r* one\r* two\r\rA listing:\r\r"
                       "\tcode \"kept\"\r\r<table>\rA\tB\r</table>\r");
    const QString html = converter.convert(prepMarkdown(article), true);
    // Each fragment is looked for on its own, so their order is not tested.
    for (const char* expected :
         {"<h1>Hash Tables</h1>", "<h2>Fast lookups</h2>", "<h3>by Tobin Quell</h3>", "<blockquote>",
          "<h3>At a Glance</h3>", "<strong>KVX#</strong> 00000", "<strong>Start</strong> 10:30",
          "<p>It&#8217;s &#8220;simple&#8221;&#8212;really.</p>", "<h1>First Step</h1>", "<li>one</li>",
          "<pre><code>code \"kept\"\n</code></pre>", "<td>A</td><td>B</td>"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(expected))) << expected << "\nin\n" << html.toStdString();
}

TEST(ConversionScripts, BuildAWholePreviewPage) {
    // The text goes in without prepMarkdown, yet the heading is expected without "Review: ", so
    // building the page has to include the preparation.
    const QString page =
        buildPreviewPage(QStringLiteral("Review: A Tool\rWorth a look\rby A. Reader\r\rIt's fine."));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>A Tool</h1>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p>It&#8217;s fine.</p>")));
    // Every string contains the empty one, so without this an empty style sheet would pass the
    // next check.
    ASSERT_FALSE(kvxcss().isEmpty());
    EXPECT_TRUE(page.contains(kvxcss()));
}

} // namespace
