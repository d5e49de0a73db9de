/*
 * Turns Markdown text or a Markdown file into HTML by running the scripts markdown.pl and, on
 * request, SmartyPants.pl. For text, prepare() either has the answer at once or writes the text to
 * a temporary file and sets up a run on it; finish() then makes a page or an error text from the
 * outcome. convert() waits for the run, while MarkdownConversion starts it and reports through its
 * finished signal. convertOriginal() runs the two scripts one after the other instead and adds no
 * style sheet.
 */
#include "editor/MarkdownClass.h"

#include "app/vorlLibrary.h"
#include "platform/ScratchFile.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString markdownScript = QStringLiteral("markdown.pl");
const QString smartyPantsScript = QStringLiteral("SmartyPants.pl");

QString tr(const char* text) {
    return QCoreApplication::translate("MarkdownClass", text);
}

// A file of our own for the scripts to read: made with a name nobody can foresee, readable by the user alone,
// so that no other user can put a file or a link in its place, and gone with the program whatever ends it, as
// it holds the author's text. Null when there is no temporary folder.
std::unique_ptr<QTemporaryFile> newInputFile() {
    const QString folder = SpecialFolders::temporary();
    if (folder.isEmpty())
        return nullptr;
    return std::make_unique<ScratchFile>(QDir(folder).filePath(QStringLiteral("markdowntemp-XXXXXX.txt")));
}

// Replaces the whole content of `file` with `text` in UTF-8 with the platform's line endings; on failure
// gives the reason.
bool writeInput(QTemporaryFile& file, const QString& text, QString* reason) {
    if (!file.open()) {
        *reason = file.errorString();
        return false;
    }
    const QByteArray bytes =
        vorlLibrary::convertLineEndings(text, vorlLibrary::platformLineEnding()).toUtf8();
    // The same file may be written twice, so the old content goes first: 5 bytes written over 12
    // would otherwise leave 7 old ones at the end. The flush brings a failure such as a full disk
    // to light here, before a script reads a shortened text.
    const bool written = file.resize(0) && file.write(bytes) == bytes.size() && file.flush();
    // Taken before close(), which may reset the error.
    if (!written)
        *reason = file.errorString();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// Takes the pointer from newInputFile() unchecked, so once this returns true the caller may use
// the file without a null test of its own.
bool writeInput(QTemporaryFile* file, const QString& text, QString* reason) {
    if (!file) {
        *reason = tr("there is no folder for temporary files.");
        return false;
    }
    return writeInput(*file, text, reason);
}

// Perl's "<>" opens each file name of its arguments in the two-argument form, which treats a name that ends
// in "|" as a command to run, and drops blanks at its end.
bool perlWouldMisread(const QString& path) {
    // "/a/b.md" can go to the script by name; "/a/b |", "/a/b.md " and a path with a drive letter
    // cannot.
    return path.isEmpty() || path.endsWith(u'|') || path.back().isSpace() || !path.startsWith(u'/');
}

} // namespace

QString MarkdownClass::errorText(int exitCode, const QString& output) {
    const QString lineEnding = vorlLibrary::platformLineEnding();
    // Escaped because the result is shown as HTML: "a<b" in a script's message becomes "a&lt;b"
    // instead of opening a tag.
    return QStringLiteral("Shell Error: ") + QString::number(exitCode) + lineEnding + lineEnding +
           output.toHtmlEscaped();
}

QString MarkdownClass::resourcesFolder() {
    return SpecialFolders::resources();
}

QString MarkdownClass::homeFolder() {
    return SpecialFolders::home();
}

QString MarkdownClass::getResource(const QString& name) {
    for (const QString& folder : {resourcesFolder(), homeFolder()}) {
        // An empty folder name would make the lookup relative to the working directory.
        if (folder.isEmpty())
            continue;
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

MarkdownClass::Job MarkdownClass::prepare(const QString& text, bool smartyPants) {
    Job job;
    if (useMyMarkdown) {
        job.result = myMarkdown(text);
        return job;
    }
    const QString markdown = getResource(markdownScript);
    const QString smarty = smartyPants ? getResource(smartyPantsScript) : QString();
    // Without the Markdown script the text comes back unchanged; without the SmartyPants script
    // the conversion still goes ahead, with an empty path in its place.
    if (markdown.isEmpty()) {
        job.result = text;
        return job;
    }
    // The job owns the file because the script opens it by name: it has to exist until the run is
    // over.
    job.input = newInputFile();
    QString reason;
    if (!writeInput(job.input.get(), text, &reason)) {
        job.result =
            errorText(cannotWriteInput,
                      tr("The text could not be written to a file for the conversion: %1").arg(reason));
        return job;
    }
    // From here on the job has a run; callers test this flag before they touch job.run.
    job.immediate = false;
    job.run = std::make_unique<MarkdownRun>(markdown, job.input->fileName(), smarty);
    job.run->setTimeLimit(timeLimit);
    return job;
}

QString MarkdownClass::finish(const MarkdownRun::Outcome& outcome, bool wrap) {
    const QString output = QString::fromUtf8(outcome.output);
    // A failed run gives the reason, the error output and then the normal output, and is never
    // wrapped in the style sheet, whatever `wrap` says.
    if (outcome.exitCode != 0) {
        QString captured = outcome.failureReason;
        if (!captured.isEmpty())
            captured += vorlLibrary::platformLineEnding();
        captured += QString::fromUtf8(outcome.errors) + output;
        return errorText(outcome.exitCode, captured);
    }
    return wrap ? addCSS(output) : output;
}

QString MarkdownClass::convert(const QString& text, bool smartyPants) {
    Job job = prepare(text, smartyPants);
    if (job.immediate)
        return job.result;
    job.run->waitForFinished();
    return finish(job.run->outcome(), true);
}

QString MarkdownClass::convert(const QFileInfo& file, bool smartyPants) {
    const QString markdown = getResource(markdownScript);
    if (markdown.isEmpty())
        return {};
    const QString smarty = smartyPants ? getResource(smartyPantsScript) : QString();
    const QString path = file.absoluteFilePath();
    // Such a file reaches the script as standard input, with an empty name in the arguments, so
    // Perl has no name to interpret.
    const bool throughInput = perlWouldMisread(path);
    MarkdownRun run(markdown, throughInput ? QString() : path, smarty);
    if (throughInput)
        run.setStandardInputFile(path);
    run.setTimeLimit(timeLimit);
    run.waitForFinished();
    return finish(run.outcome(), true);
}

QString MarkdownClass::convertOriginal(const QString& text, bool smartyPants) {
    const QString markdown = getResource(markdownScript);
    if (markdown.isEmpty())
        return text;
    const QString smarty = smartyPants ? getResource(smartyPantsScript) : QString();
    const std::unique_ptr<QTemporaryFile> input = newInputFile();
    QString reason;
    if (!writeInput(input.get(), text, &reason))
        return errorText(cannotWriteInput,
                         tr("The text could not be written to a file for the conversion: %1").arg(reason));

    MarkdownRun converter(markdown, input->fileName(), QString());
    converter.setTimeLimit(timeLimit);
    converter.waitForFinished();
    if (converter.outcome().exitCode != 0)
        return finish(converter.outcome(), false);
    const QString html = QString::fromUtf8(converter.outcome().output);
    // The first run has ended, so its input file can be reused for the second. From here on a
    // failure costs only the typography: the plain Markdown result is returned.
    if (smarty.isEmpty() || !writeInput(input.get(), html, &reason))
        return html;

    MarkdownRun typographer(smarty, input->fileName(), QString());
    typographer.setTimeLimit(timeLimit);
    typographer.waitForFinished();
    if (typographer.outcome().exitCode != 0)
        return html;
    return QString::fromUtf8(typographer.outcome().output);
}

QString MarkdownClass::addCSS(const QString& html) {
    // With no style sheet the scripts' HTML stays a fragment, without head or body.
    if (CSStoInsert.isEmpty())
        return html;
    QString page = QStringLiteral("<!DOCTYPE html><html><head>");
    // A style sheet that brings its own tag goes in as it is; bare rules such as "p{margin:0}" get
    // one put round them.
    if (vorlLibrary::contains(CSStoInsert, QStringLiteral("<style ")))
        page += CSStoInsert;
    else
        page += QStringLiteral("<style type='text/css'>") + CSStoInsert + QStringLiteral("</style>");
    page += vorlLibrary::platformLineEnding();
    page += QStringLiteral("</head><body>") + html + QStringLiteral("</body>");
    return page;
}

// Takes over the converter, which must not be null: start() uses it unchecked.
MarkdownConversion::MarkdownConversion(std::unique_ptr<MarkdownClass> converter, QObject* parent)
    : QObject(parent), markdown(std::move(converter)) {}

MarkdownConversion::~MarkdownConversion() = default;

void MarkdownConversion::start(const QString& text, bool smartyPants) {
    job = markdown->prepare(text, smartyPants);
    if (job.immediate) {
        // Reported from the event loop like a run of the scripts, so that callers need one path only.
        QMetaObject::invokeMethod(
            this, [this, result = job.result] { complete(result); }, Qt::QueuedConnection);
        return;
    }
    // Connected before the start, so that a run that ends at once is still reported.
    connect(job.run.get(), &MarkdownRun::finished, this,
            [this] { complete(markdown->finish(job.run->outcome(), true)); });
    job.run->start();
}

void MarkdownConversion::complete(const QString& result) {
    // State is set before the signal, so that a slot finds the conversion done and its result in
    // place.
    done = true;
    converted = result;
    emit finished(converted);
}
