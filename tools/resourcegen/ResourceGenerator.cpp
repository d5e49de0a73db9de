// Makes the shipped files that are generated at build time:
//   quorvel_resourcegen pictures <folder>       the three pictures, as PNG files
//   quorvel_resourcegen guide <markdown> <pdf>  the markup style guide, converted by the program's own
//                                               converter and set as a PDF document
// Runs on the offscreen platform: no display is needed.

#include "app/vorlLibrary.h"
#include "editor/MarkdownClass.h"
#include "tools/resourcegen/Artwork.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

// Gives back the exit status 1, so that a caller can report and leave in a single return
// statement.
int fail(const QString& message) {
    std::fprintf(stderr, "quorvel_resourcegen: %s\n", qPrintable(message));
    return 1;
}

int writePictures(const QString& folder) {
    const QDir dir(folder);
    // Making "." creates the folder itself along with any missing parents, and succeeds when it is
    // already there.
    if (!dir.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot make %1").arg(folder));
    // The pictures are all drawn here, before the first is saved.
    const struct {
        const char* name;
        QImage picture;
    } pictures[] = {
        {"devira zedo512.png", Artwork::applicationIcon(512)},
        {"quorvel-logo-trans-large.png", Artwork::magazineLogo()},
        {"quorvel-author-logo.png", Artwork::authorLogo()},
    };
    for (const auto& picture : pictures) {
        const QString file = dir.filePath(QString::fromLatin1(picture.name));
        // The first failure ends the run; pictures saved before it stay in the folder.
        if (!picture.picture.save(file, "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(file));
    }
    return 0;
}

// The guide's style: what the rich-text engine understands of CSS.
const char* guideStyle = R"(
body { font-family: "Liberation Serif", "DejaVu Serif", serif; font-size: 11pt; color: #24272b; }
h1 { font-family: "DejaVu Sans", "Liberation Sans", sans-serif; font-size: 20pt; color: #16324f; margin-top: 0; margin-bottom: 6pt; }
h2 { font-family: "DejaVu Sans", "Liberation Sans", sans-serif; font-size: 13pt; color: #16324f; margin-top: 16pt; margin-bottom: 4pt; }
h3 { font-family: "DejaVu Sans", "Liberation Sans", sans-serif; font-size: 10.5pt; color: #c8553d; margin-top: 10pt; margin-bottom: 2pt; }
p { margin-top: 0; margin-bottom: 6pt; }
code { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 9pt; color: #6b2a1c; }
pre { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 9pt; background-color: #f5f3ee; margin-left: 12pt; margin-top: 4pt; margin-bottom: 8pt; }
blockquote { margin-left: 18pt; color: #46505c; }
li { margin-bottom: 2pt; }
a { color: #c8553d; text-decoration: none; }
)";

// Takes the guide from Markdown through HTML and a styled text document to PDF pages, leaving with
// status 1 at the first step that fails.
int writeGuide(const QString& source, const QString& target) {
    bool ok = false;
    const QString markdown = vorlLibrary::readText(source, nullptr, &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read %1").arg(source));

    MarkdownClass converter;
    // Checked before converting, so that a missing script is reported as such.
    if (converter.getResource(QStringLiteral("markdown.pl")).isEmpty() ||
        converter.getResource(QStringLiteral("SmartyPants.pl")).isEmpty())
        return fail(QStringLiteral("the Markdown scripts are not in the resources folder"));
    const QString html = converter.convert(markdown, true);
    // A failed conversion is recognised by how the returned text begins; without this test the
    // error message would be typeset as the guide.
    if (html.startsWith(QStringLiteral("Shell Error: ")))
        return fail(html);

    QTextDocument document;
    // Must come before setHtml: a default style sheet applies only to HTML inserted after it is
    // set.
    document.setDefaultStyleSheet(QString::fromLatin1(guideStyle));
    document.setHtml(QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>"));
    document.setMetaInformation(QTextDocument::DocumentTitle,
                                QStringLiteral("Quorvel Magazine Markup Guide"));

    QPdfWriter pdf(target);
    pdf.setTitle(QStringLiteral("Quorvel Magazine Markup Guide"));
    pdf.setCreator(QStringLiteral("Quorvel Author"));
    // Pixels per inch, set before anything is painted: a 12 mm margin becomes 12 / 25.4 * 300,
    // about 142 pixels.
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                                  QPageLayout::Millimeter));
    // The document has no page size of its own, so print breaks a copy into pages to fit the
    // writer's, adding its own margin and page numbers.
    document.print(&pdf);
    // print returns no result, so success is judged by the file; one that does not exist has size
    // 0 and counts as a failure.
    return QFileInfo(target).size() > 0 ? 0 : fail(QStringLiteral("cannot write %1").arg(target));
}

} // namespace

int main(int argc, char** argv) {
    // Has to precede the application object, which picks its platform when constructed. A platform
    // already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Read from the application rather than argv, since Qt takes out the options it handles
    // itself. The program's name is counted: "pictures" and a folder make 3.
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("pictures"))
        return writePictures(arguments[2]);
    if (arguments.size() == 4 && arguments[1] == QLatin1String("guide"))
        return writeGuide(arguments[2], arguments[3]);
    // An unknown command or a wrong number of arguments ends here, with status 1.
    return fail(QStringLiteral("usage: quorvel_resourcegen pictures <folder> | guide <markdown> <pdf>"));
}
