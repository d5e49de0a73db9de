#pragma once

#include "editor/MarkdownRun.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QFileInfo;
class QTemporaryFile;

// Turns Markdown into HTML with the system's `perl` running the scripts "markdown.pl" and, for typographic
// quotes and dashes, "SmartyPants.pl", looked up in the program's resources folder and then in the user's
// home folder. A small built-in converter (myMarkdown) serves instead when useMyMarkdown is set.
//
// Made anew for each conversion. A failure never throws: it comes back as the text "Shell Error: ", the exit
// code, two line ends and the scripts' output with its HTML special characters escaped.
class MarkdownClass {
public:
    // The exit code reported when the article cannot be written to a file for the scripts (as sysexits.h
    // names an input/output error).
    static constexpr int cannotWriteInput = 74;

    MarkdownClass() = default;
    virtual ~MarkdownClass() = default;
    MarkdownClass(const MarkdownClass&) = delete;
    MarkdownClass& operator=(const MarkdownClass&) = delete;

    // A style sheet: when set, a successful conversion comes back as a page that carries it (addCSS).
    QString CSStoInsert;
    // Converts texts with the built-in converter instead of the scripts.
    bool useMyMarkdown = false;

    // Converts `text`: the built-in converter when useMyMarkdown is set; otherwise the text itself when
    // "markdown.pl" is missing; otherwise the scripts' output, piped through "SmartyPants.pl" when asked for
    // and present, wrapped by addCSS. Waits for the scripts (at most timeLimit).
    virtual QString convert(const QString& text, bool smartyPants);
    // The same for an existing text file; the empty text when "markdown.pl" is missing.
    virtual QString convert(const QFileInfo& file, bool smartyPants);
    // Runs the two scripts one after the other on a file instead of through a pipe; never wraps the result
    // in a page and never uses the built-in converter.
    virtual QString convertOriginal(const QString& text, bool smartyPants);
    // "<!DOCTYPE html><html><head>", the style sheet, a line end, "</head><body>", `html`, "</body>"; `html`
    // unchanged while CSStoInsert is empty.
    virtual QString addCSS(const QString& html);
    // The absolute path of the file called `name` in the resources folder, else in the home folder; empty
    // when neither holds it.
    virtual QString getResource(const QString& name);
    // The built-in converter: emphasis, code spans, headings, lists and paragraphs.
    virtual QString myMarkdown(const QString& text);

    std::chrono::milliseconds timeLimit = std::chrono::seconds(60);

protected:
    // Wraps every span that starts with `mark` directly followed by a word character and ends with the next
    // `mark` on its line in the two tags, the marks removed.
    virtual QString simpleWordPattern(const QString& text, const QString& mark, const QString& openingTag,
                                      const QString& closingTag);
    // Lines that begin with `hashes` (and maybe more "#") become headings of the run's length.
    virtual QString headings(const QString& text, const QString& hashes);
    virtual bool isListItem(const QString& line);

    // Where getResource looks, first to last.
    virtual QString resourcesFolder();
    virtual QString homeFolder();

private:
    friend class MarkdownConversion;

    // What a conversion of a text needs: either its result at once, or a run of the scripts on the file that
    // holds the text.
    struct Job {
        bool immediate = true;
        QString result;
        std::unique_ptr<QTemporaryFile> input;
        std::unique_ptr<MarkdownRun> run;
    };
    Job prepare(const QString& text, bool smartyPants);
    // The result of a finished run: the output wrapped by addCSS, or the error text.
    QString finish(const MarkdownRun::Outcome& outcome, bool wrap);
    static QString errorText(int exitCode, const QString& output);
};

// A conversion that goes on while the event loop runs, so that a window stays responsive: start() returns at
// once and finished() follows with what MarkdownClass::convert would have returned. Destroying the object
// stops the scripts.
class MarkdownConversion : public QObject {
    Q_OBJECT
public:
    explicit MarkdownConversion(std::unique_ptr<MarkdownClass> converter = std::make_unique<MarkdownClass>(),
                                QObject* parent = nullptr);
    ~MarkdownConversion() override;

    // Set CSStoInsert, useMyMarkdown or the time limit here before start().
    MarkdownClass& converter() { return *markdown; }

    void start(const QString& text, bool smartyPants);
    bool isFinished() const { return done; }
    const QString& result() const { return converted; }

signals:
    void finished(const QString& result);

private:
    void complete(const QString& result);

    std::unique_ptr<MarkdownClass> markdown;
    MarkdownClass::Job job;
    bool done = false;
    QString converted;
};
