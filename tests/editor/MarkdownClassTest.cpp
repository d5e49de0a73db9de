/*
 * Checks how Markdown text or files become HTML, either by running two perl scripts or through a
 * built-in converter. Most tests put a small shell script named perl first on PATH; its bracketed
 * output shows which script handled the text and in what order, and its log shows the arguments of
 * each call. Environment variables make it fail or hang, which exercises the error texts, exit
 * codes and time limit. Further tests run a conversion in the background and wait for its result
 * in the event loop. The last two need no fixture: they cover the page put around the HTML and the
 * built-in converter.
 */
#include "ConverterTestSupport.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A `perl` of our own, first on PATH: it writes its arguments to a log, one per line, each call ended by
// "--", and answers for the two scripts by name: "MD[" + input + "]" and "SP[" + input + "]". Environment
// variables make it fail or hang. Each call's record goes to the log in one write: the two scripts of a
// pipe run at once, and records written piecemeal could interleave.
const char* fakePerl = R"sh(#!/bin/sh
printf '%s\n' "$@" -- >> "$FAKE_PERL_LOG"
case "$(basename "$1")" in
markdown.pl)
    [ -n "$FAKE_PERL_HANG" ] && exec sleep 30
    if [ -n "$FAKE_MARKDOWN_FAIL" ]; then printf '%s' "$FAKE_MARKDOWN_FAIL" >&2; exit 2; fi
    printf 'MD['; cat "${2:--}"; printf ']' ;;
SmartyPants.pl)
    if [ -n "$FAKE_SMARTY_FAIL" ]; then printf '%s' "$FAKE_SMARTY_FAIL"; exit 3; fi
    printf 'SP['; cat "${2:--}"; printf ']' ;;
esac
)sh";

// Gives each test its own folder tree, fake perl and empty log, so calls counted in one test
// cannot come from another. The folder is declared first and the environment overrides last, so
// the overrides are destroyed while the folder still exists.
class FakePerlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        bin = root.filePath(QStringLiteral("bin"));
        // Blanks and both kinds of quotes, which a shell command line would have to escape.
        resources = root.filePath(QStringLiteral("it's a \"Resources\" folder"));
        home = root.filePath(QStringLiteral("home folder"));
        ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(resources) && QDir().mkpath(home));
        QFile perl(QDir(bin).filePath(QStringLiteral("perl")));
        ASSERT_TRUE(perl.open(QIODevice::WriteOnly));
        perl.write(fakePerl);
        perl.close();
        // Without the execute permission the file could not be started as a program from PATH.
        perl.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        putScript(resources, "markdown.pl");
        putScript(resources, "SmartyPants.pl");
        log = root.filePath(QStringLiteral("perl.log"));
        // The system folders stay on PATH behind the fake because its shell script itself needs
        // basename, cat and sleep.
        path = std::make_unique<ScopedEnvironment>("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
        logVariable = std::make_unique<ScopedEnvironment>("FAKE_PERL_LOG", QFile::encodeName(log));
    }

    // The content plays no part: the fake perl looks at the file's name alone, and the converter
    // needs the file to be there.
    static void putScript(const QString& folder, const char* name) {
        QFile script(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("# stands in for the real script\n");
    }

    // The calls of `perl` so far, each as its list of arguments.
    QList<QStringList> calls() const {
        QFile file(log);
        QList<QStringList> result;
        // The log is created by the first call, so a missing file means that perl has not run yet.
        if (!file.open(QIODevice::ReadOnly))
            return result;
        QStringList call;
        // A record "markdown.pl", "in.md", "--" becomes one list of two arguments. Skipping empty
        // parts drops the piece after the last line break, but would also drop an empty argument.
        // Arguments after the last "--" are not returned.
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            if (line == QLatin1String("--")) {
                result.append(call);
                call.clear();
            } else {
                call.append(line);
            }
        }
        return result;
    }

    // The calls that ran the script called `name`, in the order in which they were made; the two scripts of
    // one pipe start together, so their calls may come in either order.
    QList<QStringList> callsOf(const char* name) const {
        QList<QStringList> result;
        for (const QStringList& call : calls()) {
            // For a call without arguments value(0) gives an empty string, which matches no script
            // name, where an index would be out of range.
            if (QFileInfo(call.value(0)).fileName() == QLatin1String(name))
                result.append(call);
        }
        return result;
    }

    QString script(const char* name) const { return QDir(resources).filePath(QString::fromLatin1(name)); }

    QTemporaryDir root;
    QString bin, resources, home, log;
    std::unique_ptr<ScopedEnvironment> path, logVariable;
};

TEST_F(FakePerlTest, PipesTheConverterIntoSmartyPants) {
    FolderConverter converter(resources, home);
    // The CR that separates paragraphs in the editor's text reaches the script as a line feed.
    EXPECT_EQ(converter.convert(QStringLiteral("Hello\rworld"), true),
              QStringLiteral("SP[MD[Hello\nworld]]"));

    ASSERT_EQ(calls().size(), 2);
    const QList<QStringList> markdownCalls = callsOf("markdown.pl");
    ASSERT_EQ(markdownCalls.size(), 1);
    // The converter script gets the input file as its second argument. SmartyPants gets no file,
    // so the fake falls back to "-" and reads the pipe.
    ASSERT_EQ(markdownCalls[0].size(), 2);
    EXPECT_EQ(markdownCalls[0][0], script("markdown.pl"));
    const QFileInfo input(markdownCalls[0][1]);
    EXPECT_TRUE(input.fileName().startsWith(QLatin1String("markdowntemp-")))
        << input.fileName().toStdString();
    EXPECT_EQ(input.absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // The temporary input is gone by the time convert returns; the log preserves its name, which
    // is how the test can still look for it.
    EXPECT_FALSE(input.exists()) << "the input file outlived the conversion";
    EXPECT_EQ(callsOf("SmartyPants.pl"), QList<QStringList>{QStringList{script("SmartyPants.pl")}});
}

TEST_F(FakePerlTest, RunsTheConverterAloneWithoutSmartyPants) {
    FolderConverter converter(resources, home);
    EXPECT_EQ(converter.convert(QStringLiteral("Hello"), false), QStringLiteral("MD[Hello]"));
    EXPECT_EQ(calls().size(), 1);

    // A missing SmartyPants script is no error: the pipe is left out even though it was asked for.
    // The log goes on from the first conversion, hence two calls in total.
    QFile::remove(script("SmartyPants.pl"));
    EXPECT_EQ(converter.convert(QStringLiteral("Hello"), true), QStringLiteral("MD[Hello]"));
    EXPECT_EQ(calls().size(), 2);
}

TEST_F(FakePerlTest, WrapsTheOutputInAPageWithTheStyleSheet) {
    FolderConverter converter(resources, home);
    // Bare rules, without a style element around them, get one when the page is built.
    converter.CSStoInsert = QStringLiteral("h1 { color: red; }");
    EXPECT_EQ(converter.convert(QStringLiteral("x"), true),
              QStringLiteral("<!DOCTYPE html><html><head><style type='text/css'>h1 { color: red; }</style>\n"
                             "</head><body>SP[MD[x]]</body>"));
}

TEST_F(FakePerlTest, ReportsEveryFailureWithItsCodeAndEscapedOutput) {
    FolderConverter converter(resources, home);
    {
        // The converter fails inside the pipe; the typographer after it succeeds on the empty rest.
        ScopedEnvironment fail("FAKE_MARKDOWN_FAIL", "<b>Bad</b> & \"worse\"");
        // The exit code is that of the failed first stage, although the last stage of the pipe
        // ended with 0. The report holds the escaped error output, followed by what the second
        // stage wrote for its empty input.
        EXPECT_EQ(converter.convert(QStringLiteral("x"), true),
                  QStringLiteral("Shell Error: 2\n\n&lt;b&gt;Bad&lt;/b&gt; &amp; &quot;worse&quot;SP[]"));
    }
    {
        ScopedEnvironment fail("FAKE_SMARTY_FAIL", "a<b");
        // The fake writes this message to standard output and not to standard error, so the report
        // has to include both streams.
        EXPECT_EQ(converter.convert(QStringLiteral("x"), true), QStringLiteral("Shell Error: 3\n\na&lt;b"));
    }
    {
        converter.CSStoInsert = QStringLiteral("p {}"); // an error never gets a page around it
        ScopedEnvironment fail("FAKE_MARKDOWN_FAIL", "oops");
        EXPECT_EQ(converter.convert(QStringLiteral("x"), false), QStringLiteral("Shell Error: 2\n\noops"));
    }
}

TEST_F(FakePerlTest, ReportsAMissingPerl) {
    const QTemporaryDir empty;
    // This replaces the fixture's PATH with one empty folder, so neither the fake nor an installed
    // perl can be found. The loop covers both the pipe and the single script.
    ScopedEnvironment noPerl("PATH", QFile::encodeName(empty.path()));
    FolderConverter converter(resources, home);
    for (const bool smartyPants : {true, false}) {
        const QString result = converter.convert(QStringLiteral("x"), smartyPants);
        EXPECT_TRUE(result.startsWith(QLatin1String("Shell Error: 127\n\nperl could not be started")))
            << result.toStdString();
    }
}

TEST_F(FakePerlTest, StopsAHangingScriptAtTheTimeLimit) {
    // The fake replaces its shell with a 30 second sleep through exec, so stopping that one
    // process leaves no sleeping child behind.
    ScopedEnvironment hang("FAKE_PERL_HANG", "1");
    FolderConverter converter(resources, home);
    converter.timeLimit = std::chrono::milliseconds(300);
    QElapsedTimer clock;
    clock.start();
    const QString result = converter.convert(QStringLiteral("x"), true);
    EXPECT_TRUE(
        result.startsWith(QLatin1String("Shell Error: 124\n\nThe conversion was stopped after 0.3 seconds.")))
        << result.toStdString();
    // Generous for a slow machine, yet well below the 30 seconds of the sleep, so simply waiting
    // for the script to end would fail here.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(FakePerlTest, ReportsAnInputFileThatCannotBeWritten) {
    // Temporary files go to the folder named by TMPDIR. As this one does not exist, creating the
    // input file fails before a script can start.
    ScopedEnvironment noTemporaryFolder("TMPDIR",
                                        QFile::encodeName(root.filePath(QStringLiteral("missing"))));
    FolderConverter converter(resources, home);
    const QString result = converter.convert(QStringLiteral("x"), true);
    EXPECT_TRUE(result.startsWith(QLatin1String("Shell Error: 74\n\n"))) << result.toStdString();
    EXPECT_TRUE(calls().isEmpty()) << "perl ran on a file that was never written";
}

TEST_F(FakePerlTest, FindsTheScriptsInTheResourcesFolderFirstThenInTheHomeFolder) {
    FolderConverter converter(resources, home);
    EXPECT_EQ(converter.getResource(QStringLiteral("markdown.pl")), script("markdown.pl"));
    // With the script in both folders the resources folder still wins; the home folder is used
    // once the first copy has been removed.
    putScript(home, "markdown.pl");
    EXPECT_EQ(converter.getResource(QStringLiteral("markdown.pl")), script("markdown.pl"));
    QFile::remove(script("markdown.pl"));
    EXPECT_EQ(converter.getResource(QStringLiteral("markdown.pl")),
              QDir(home).filePath(QStringLiteral("markdown.pl")));
    EXPECT_EQ(converter.convert(QStringLiteral("x"), false), QStringLiteral("MD[x]"));
    EXPECT_EQ(calls().value(0).value(0), QDir(home).filePath(QStringLiteral("markdown.pl")));

    QFile::remove(QDir(home).filePath(QStringLiteral("markdown.pl")));
    EXPECT_EQ(converter.getResource(QStringLiteral("markdown.pl")), QString());
    // Without the converter script the text comes back as it was, and a file gives nothing.
    converter.CSStoInsert = QStringLiteral("p {}");
    // The text comes back untouched: its CR is not turned into a line feed, and no page is put
    // around it despite the style sheet.
    EXPECT_EQ(converter.convert(QStringLiteral("*x*\r"), true), QStringLiteral("*x*\r"));
    EXPECT_EQ(converter.convert(QFileInfo(log), true), QString());
    // The one call is the conversion with the script from the home folder; the two without a
    // script started no perl.
    EXPECT_EQ(calls().size(), 1);
}

TEST_F(FakePerlTest, ConvertsAFileInPlace) {
    FolderConverter converter(resources, home);
    const QString plain = root.filePath(QStringLiteral("my article.md"));
    // A name that perl's "<>" would take as a command to run: it goes in on standard input instead.
    const QString piped = root.filePath(QStringLiteral("touch pwned |"));
    for (const QString& name : {plain, piped}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
    }
    EXPECT_EQ(converter.convert(QFileInfo(plain), true), QStringLiteral("SP[MD[text]]"));
    // An ordinary file is handed over by its own path, blanks included, without a temporary copy.
    EXPECT_EQ(callsOf("markdown.pl").value(0), (QStringList{script("markdown.pl"), plain}));
    EXPECT_EQ(converter.convert(QFileInfo(piped), false), QStringLiteral("MD[text]"));
    // The logged call holds the script and no file name, while the output shows that the file's
    // text arrived all the same.
    EXPECT_EQ(callsOf("markdown.pl").value(1), QStringList{script("markdown.pl")});
}

TEST_F(FakePerlTest, ConvertsStepByStepInTheOriginalWay) {
    FolderConverter converter(resources, home);
    converter.CSStoInsert = QStringLiteral("p {}"); // never a page in this variant
    // The two steps run one after the other and not as a pipe, so the order of the log is fixed.
    // Both name the same file, yet the second reads "MD[Hi]": the first step's output has replaced
    // the input in it.
    EXPECT_EQ(converter.convertOriginal(QStringLiteral("Hi"), true), QStringLiteral("SP[MD[Hi]]"));
    const QList<QStringList> made = calls();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].value(0), script("markdown.pl"));
    EXPECT_EQ(made[1].value(0), script("SmartyPants.pl"));
    EXPECT_EQ(made[1].value(1), made[0].value(1)) << "both steps read the same file";

    {
        ScopedEnvironment fail("FAKE_SMARTY_FAIL", "x");
        // Unlike convert, this variant drops a failed SmartyPants step and returns the first
        // step's HTML. A failure of the converter script itself is still reported as an error.
        EXPECT_EQ(converter.convertOriginal(QStringLiteral("Hi"), true), QStringLiteral("MD[Hi]"));
    }
    ScopedEnvironment fail("FAKE_MARKDOWN_FAIL", "<no>");
    EXPECT_EQ(converter.convertOriginal(QStringLiteral("Hi"), true),
              QStringLiteral("Shell Error: 2\n\n&lt;no&gt;"));
}

TEST_F(FakePerlTest, ConvertsInTheBackground) {
    auto converter = std::make_unique<FolderConverter>(resources, home);
    converter->CSStoInsert = QStringLiteral("p {}");
    // The conversion takes ownership of the converter, so its options are set before the move.
    MarkdownConversion conversion(std::move(converter));
    QStringList reported;
    QObject::connect(&conversion, &MarkdownConversion::finished,
                     [&](const QString& html) { reported << html; });
    conversion.start(QStringLiteral("x"), true);
    // No events have been processed since start, so the result must still be pending even if the
    // scripts are quick.
    EXPECT_FALSE(conversion.isFinished()) << "the conversion did not go on in the background";
    ASSERT_TRUE(waitUntil([&] { return !reported.isEmpty(); }));
    // Comparing the whole list also checks that the signal has come just once by now.
    EXPECT_EQ(reported, QStringList{conversion.result()});
    EXPECT_EQ(conversion.result(),
              QStringLiteral("<!DOCTYPE html><html><head><style type='text/css'>p {}</style>\n</head><body>"
                             "SP[MD[x]]</body>"));

    // A conversion that needs no script reports from the event loop too.
    auto builtIn = std::make_unique<FolderConverter>(resources, home);
    builtIn->useMyMarkdown = true;
    MarkdownConversion immediate(std::move(builtIn));
    immediate.start(QStringLiteral("x"), true);
    // Even without a process to wait for, start must return before the conversion finishes, so a
    // caller may connect to the signal after starting.
    EXPECT_FALSE(immediate.isFinished());
    ASSERT_TRUE(waitUntil([&] { return immediate.isFinished(); }));
    EXPECT_EQ(immediate.result(), QStringLiteral("<p>x</p>"));
}

TEST_F(FakePerlTest, DestroyingABackgroundConversionStopsTheScripts) {
    ScopedEnvironment hang("FAKE_PERL_HANG", "1");
    QElapsedTimer clock;
    clock.start();
    {
        MarkdownConversion conversion(std::make_unique<FolderConverter>(resources, home));
        conversion.start(QStringLiteral("x"), true);
        // This wait is expected to run out after 200 ms: the script hangs, so leaving the block
        // destroys a conversion that is still running.
        EXPECT_FALSE(waitUntil([&] { return conversion.isFinished(); }, 200));
    }
    // Had the destructor waited for the script, the sleep alone would have taken 30 seconds.
    EXPECT_LT(clock.elapsed(), 10000);

    // Left alone, it ends at the time limit.
    MarkdownConversion conversion(std::make_unique<FolderConverter>(resources, home));
    // The limit is changed through the conversion, which owns the converter by now, and before
    // start.
    conversion.converter().timeLimit = std::chrono::milliseconds(300);
    conversion.start(QStringLiteral("x"), true);
    ASSERT_TRUE(waitUntil([&] { return conversion.isFinished(); }, 10000));
    EXPECT_TRUE(conversion.result().startsWith(QLatin1String("Shell Error: 124\n\n")))
        << conversion.result().toStdString();
}

TEST(MarkdownClass, AddCSS) {
    MarkdownClass converter;
    EXPECT_EQ(converter.addCSS(QStringLiteral("<p>x</p>")), QStringLiteral("<p>x</p>"));
    // A style sheet that already has its style element goes into the head as it is and is not
    // wrapped a second time.
    converter.CSStoInsert = QStringLiteral("<STYLE type='text/css'>p {}</STYLE>");
    EXPECT_EQ(
        converter.addCSS(QStringLiteral("<p>x</p>")),
        QStringLiteral("<!DOCTYPE html><html><head><STYLE type='text/css'>p {}</STYLE>\n</head><body><p>x</p>"
                       "</body>"));
}

TEST(MarkdownClass, BuiltInConverter) {
    // The cases fix some habits of this converter. A line that opens with emphasis gets no
    // paragraph element, while one that opens with text does. List markers stay inside the items,
    // and asterisks with blanks on both sides stay as typed. CR and LF both end a line. Of the two
    // blank lines between "a" and "b" one disappears and the other becomes an empty paragraph.
    const TextCase cases[] = {
        {"**bold** *it*", "<b>bold</b> <i>it</i>"},
        {"a * b * c", "<p>a * b * c</p>"},
        {"x __under__ and ___both___ and `code`",
         "<p>x <b>under</b> and <b><i>both</i></b> and <code>code</code></p>"},
        {"### Title", "<h3> Title</h3>"},
        {"#Top\r\r##Next", "<h1>Top</h1>\n<h2>Next</h2>"},
        {"1. one\n2. two\n3. three", "<ol><li>1. one</li>\n<li>2. two</li>\n<li>3. three</li></ol>"},
        {"* a\n- b\ntext", "<ul><li>* a</li>\n<li>- b</li></ul>\n<p>text</p>"},
        {"a\n\n\nb", "<p>a</p>\n<p></p>\n<p>b</p>"},
    };
    MarkdownClass converter;
    for (const TextCase& c : cases)
        EXPECT_EQ(converter.myMarkdown(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;

    // The switch sends convert to it and runs no script.
    converter.useMyMarkdown = true;
    converter.CSStoInsert = QStringLiteral("p {}");
    // Neither the style sheet nor the request for SmartyPants has an effect on this path: the bare
    // HTML comes back.
    EXPECT_EQ(converter.convert(QStringLiteral("*x*"), true), QStringLiteral("<i>x</i>"));
}

} // namespace
