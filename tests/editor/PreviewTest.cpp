// The preview page and the quick reference window, shown in a real browser engine on the offscreen platform.
// The engine is slow to start, so each test checks several things of one page.

#include "ConverterTestSupport.h"
#include "editor/HtmlView.h"
#include "editor/MarkdownPreview.h"
#include "editor/quickRefWindow.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Runs `script` in a world of our own (the page's own scripts are off) and gives its result as JSON.
QJsonObject evaluate(QWebEngineView& view, const QString& script) {
    // The result comes through a callback, so the call waits for it. The script has to return a
    // string holding a JSON object, hence the JSON.stringify in the callers; a timeout or other
    // text gives an empty object.
    QString json;
    bool done = false;
    view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& result) {
        json = result.toString();
        done = true;
    });
    if (!waitUntil([&] { return done; }))
        return {};
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The body holds the template's own placeholders, which have to come out untouched: filling {body}
// and then searching the result for {css} would put the style sheet into the article. {title}
// stays because previewPage is given no title.
TEST(PreviewPage, FillsTheTemplateOnce) {
    const QString page = previewPage(QStringLiteral("<p>{body} and {css}</p>"), QStringLiteral("h1 {}"));
    EXPECT_EQ(page, QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
                                   "<title>{title}</title>\n\n<style>\n\nh1 {}\n\n</style>\n\n\n</head>\n"
                                   "<body>\n\n<p>{body} and {css}</p>\n\n</body>\n</html>"));
}

// One text with a head, a box, straight quotes and a script. The script would leave two traces if
// it ran, the data-ran attribute and a changed title, and the test looks for both.
const char* article =
    "Feature: Hash Tables\rFast lookups for everyone\rby Tobin Quell\r\r"
    "At a Glance\rKVX#: 00000\rTarget Reader: Intermediate\r\r"
    "It's \"simple\".\r\r"
    "<script>document.body.setAttribute('data-ran', 'yes'); document.title = 'ran';</script>\r\r"
    "#Next Steps\r\rMore text.\r";

// Three requests go to one preview in turn, and loads counts the finished pages over the whole
// test, so each stage waits for the next number. A stage added in between shifts the counts after
// it.
TEST(Preview, ShowsTheArticleInTheMagazineStyleAndRunsNoScript) {
    QWebEngineView view;
    view.resize(900, 700);
    view.show();
    MarkdownPreview preview(&view);
    // Set by hand so that the state of the real keyboard cannot decide whether the page is copied.
    preview.optionKeyDown = [] { return false; };
    int loads = 0;
    bool loadedOk = false;
    QObject::connect(&preview, &MarkdownPreview::pageLoaded, [&](bool ok) {
        ++loads;
        loadedOk = ok;
    });

    bool shown = false;
    preview.show(QString::fromUtf8(article), [&] { shown = true; });
    // These checks have to come before the wait below: the conversion's result is taken up once
    // events are served, and until then the preview is busy and the callback has not run.
    EXPECT_TRUE(preview.isBusy()) << "the conversion did not go on in the background";
    // An assertion that ends the test, since the next line reads the cursor through this pointer.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_FALSE(shown);
    ASSERT_TRUE(waitUntil([&] { return loads == 1; }, 60000));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(loadedOk);
    EXPECT_FALSE(preview.isBusy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const QJsonObject page =
        evaluate(view, QStringLiteral("JSON.stringify({"
                                      "  heading: document.querySelector('h1').textContent,"
                                      "  headingColour: getComputedStyle(document.querySelector('h1')).color,"
                                      "  boxHeading: document.querySelector('blockquote h3').textContent,"
                                      "  quote: Array.from(document.querySelectorAll('p')).find(p => "
                                      "p.textContent.includes('simple')).textContent,"
                                      "  ran: document.body.getAttribute('data-ran'),"
                                      "  title: document.title})"));
    EXPECT_EQ(page.value(QLatin1String("heading")).toString(), QStringLiteral("Hash Tables"));
    // The magazine's ink blue, from kvxcss.css.
    EXPECT_EQ(page.value(QLatin1String("headingColour")).toString(), QStringLiteral("rgb(22, 50, 79)"));
    EXPECT_EQ(page.value(QLatin1String("boxHeading")).toString(), QStringLiteral("At a Glance"));
    // The straight quotes of the source come out as typographic ones.
    EXPECT_EQ(page.value(QLatin1String("quote")).toString(),
              QString::fromUtf8("It\u2019s \u201Csimple\u201D."));
    // getAttribute gives null for a missing attribute. A key missing from the object would be
    // undefined instead, for which isNull is false, so a failed evaluation does not pass here.
    EXPECT_TRUE(page.value(QLatin1String("ran")).isNull()) << "a script of the article ran";
    EXPECT_EQ(page.value(QLatin1String("title")).toString(), QStringLiteral("{title}"));
    // The script is still in the page's text, so the missing traces mean that it was not run, not
    // that it was cut out.
    EXPECT_TRUE(preview.page().contains(QStringLiteral("<script>document.body")));

    // With the Option key held, the page goes to the clipboard before it is shown, and the user is told.
    preview.optionKeyDown = [] { return true; };
    QStringList messages;
    // Collects the message in place of showing it, so the test can compare the text and does not
    // wait for a user.
    preview.showMessage = [&](QWidget*, const QString& message) { messages << message; };
    preview.show(QStringLiteral("Column: Second\rS\rby A\r"));
    ASSERT_TRUE(waitUntil([&] { return loads == 2; }, 60000));
    EXPECT_EQ(messages, QStringList{QStringLiteral("The Preview HTML has been put on the clipboard.")});
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, preview.page());
    EXPECT_TRUE(copied.contains(QStringLiteral("<h1>Second</h1>")));
    // The same colour as the heading's computed one above: 16, 32 and 4f in hexadecimal are 22, 50
    // and 79.
    EXPECT_TRUE(copied.contains(QStringLiteral("--ink: #16324f;")))
        << "the style sheet is not in the copied page";

    // A second request while the first still converts replaces it: only the newer text is shown.
    preview.optionKeyDown = [] { return false; };
    QStringList called;
    preview.show(QStringLiteral("Feature: Older\rS\rby A\r"), [&] { called << QStringLiteral("older"); });
    preview.show(QStringLiteral("Feature: Newer\rS\rby A\r"), [&] { called << QStringLiteral("newer"); });
    ASSERT_TRUE(waitUntil([&] { return loads == 3; }, 60000));
    // The condition is never met, so this serves events for the whole timeout and gives a late
    // page or callback of the older request time to show up in the checks below.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(called, QStringList{QStringLiteral("newer")});
    EXPECT_EQ(loads, 3);
    EXPECT_TRUE(preview.page().contains(QStringLiteral("<h1>Newer</h1>")));
    // Qt keeps override cursors on a stack, so none may be left over from the replaced request
    // either.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(HtmlView, DataUrlLimit) {
    // The engine percent-encodes the page into a URL of at most 2 MB: letters and digits count once, every
    // other byte three times.
    const qsizetype limit = 2 * 1024 * 1024 - 64;
    // Letters count once, so the longest page that fits has exactly limit of them.
    EXPECT_TRUE(fitsInDataUrl(QByteArray(limit, 'a')));
    EXPECT_FALSE(fitsInDataUrl(QByteArray(limit + 1, 'a')));
    // The limit is 2,097,088, a third of which rounds down to 699,029. That many < signs count
    // 2,097,087 and fit; one more makes 2,097,090.
    EXPECT_TRUE(fitsInDataUrl(QByteArray(limit / 3, '<')));
    EXPECT_FALSE(fitsInDataUrl(QByteArray(limit / 3 + 1, '<')));
}

TEST(HtmlView, LoadsAPageTooLargeForADataUrlFromAPrivateFile) {
    QWebEngineView view;
    makeSafeHtmlView(&view);
    int loads = 0;
    bool loadedOk = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        ++loads;
        loadedOk = ok;
    });

    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>");
    const QString paragraph =
        QStringLiteral("<p>Some text, with blanks &amp; \u00e9 marks that need escaping.</p>\n");
    // The text stays below 2 MB as it stands and passes the limit through escaping alone: a
    // paragraph of 64 characters counts 107 once encoded, so 1,536,000 characters come to about
    // 2.57 million.
    while (html.size() < 1500 * 1024)
        html += paragraph;
    // The heading stands last, so finding it in the loaded page shows that the text arrived to its
    // end.
    html += QStringLiteral("<h2 id=\"end\">The End</h2></body></html>");
    ASSERT_FALSE(fitsInDataUrl(html.toUtf8()));

    QString failure;
    ASSERT_TRUE(loadHtmlPage(&view, html, &failure)) << failure.toStdString();
    ASSERT_TRUE(waitUntil([&] { return loads == 1; }, 60000));
    EXPECT_TRUE(loadedOk);
    EXPECT_EQ(view.url().scheme(), QStringLiteral("file"));
    // Kept for the later check that the file's folder is gone, when the view's address has
    // changed.
    const QString file = view.url().toLocalFile();
    EXPECT_TRUE(QFileInfo::exists(file));
    // In a folder that only the user can open.
    EXPECT_EQ(
        QFile(QFileInfo(file).absolutePath()).permissions() &
            (QFileDevice::ExeOther | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());
    const QJsonObject page =
        evaluate(view, QStringLiteral("JSON.stringify({end: document.getElementById('end').textContent})"));
    EXPECT_EQ(page.value(QLatin1String("end")).toString(), QStringLiteral("The End"));

    // A small page goes in directly, and the large page's file goes.
    ASSERT_TRUE(loadHtmlPage(&view, QStringLiteral("<p>small</p>")));
    // Checked before the wait: the folder has to be gone when loadHtmlPage returns, not just after
    // the small page has loaded.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
    ASSERT_TRUE(waitUntil([&] { return loads == 2; }, 60000));
    EXPECT_EQ(view.url().scheme(), QStringLiteral("data"));
}

// Half the space left over goes before the window: (1920 - 550) / 2 = 685 and (1080 - 400) / 2 =
// 340. A screen that does not begin at 0, 0 adds its own corner. In the last case the halves are
// -25 and -50, which become 0.
TEST(QuickReference, CentredAndKeptOnTheScreen) {
    const struct {
        QRect available;
        QPoint expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1080), QPoint(685, 340)},
        {QRect(1920, 24, 1280, 1000), QPoint(1920 + 365, 24 + 300)},
        {QRect(0, 0, 500, 300), QPoint(0, 0)}, // narrower and lower than the window: its corner stays on it
    };
    for (const auto& c : cases)
        EXPECT_EQ(quickRefWindow::centredPosition(c.available, QSize(550, 400)), c.expected);
}

TEST(QuickReference, ConvertsTheReferenceAndShowsIt) {
    // A QPointer turns null when its window is destroyed, which is how the tests notice that
    // closing deleted it.
    QPointer<quickRefWindow> window = quickRefWindow::showReference();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Markdown Reference"));
    EXPECT_EQ(window->size(), QSize(550, 400));
    EXPECT_EQ(window->HTMLViewer1->geometry(), QRect(0, 0, 550, 384));
    int loads = 0;
    // A failed load adds 100, so it ends the wait at once and then fails the comparison with 1.
    // The connection relies on the page not having loaded before showReference returns.
    QObject::connect(window, &quickRefWindow::pageLoaded, [&](bool ok) { loads += ok ? 1 : 100; });
    ASSERT_TRUE(waitUntil([&] { return loads > 0; }, 60000));
    EXPECT_EQ(loads, 1);

    const QJsonObject page =
        evaluate(*window->HTMLViewer1,
                 QStringLiteral("JSON.stringify({heading: document.querySelector('h1').textContent,"
                                "  rule: getComputedStyle(document.querySelector('h1')).borderBottomStyle,"
                                "  sections: document.querySelectorAll('h2').length})"));
    EXPECT_EQ(page.value(QLatin1String("heading")).toString(), QStringLiteral("Markdown Quick Reference"));
    EXPECT_EQ(page.value(QLatin1String("rule")).toString(), QStringLiteral("solid"))
        << "its style sheet is missing";
    EXPECT_GT(page.value(QLatin1String("sections")).toInt(), 5);

    // Asked for again, the open window comes to the front with its page as it was.
    EXPECT_EQ(quickRefWindow::showReference(), window.data());
    window->resize(700, 500);
    // The viewer follows the window's size and leaves 16 rows free at the bottom, as 384 of 400
    // did before.
    EXPECT_EQ(window->HTMLViewer1->geometry(), QRect(0, 0, 700, 484));

    window->close();
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }, 5000)) << "a closed window stays";
    // With the old window gone, instance has to provide a new one. This one is not closed, so the
    // test deletes it.
    quickRefWindow* again = quickRefWindow::instance();
    EXPECT_NE(again, nullptr);
    delete again;
}

TEST(QuickReference, EscapeAndCtrlWCloseIt) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    // Each key needs a window of its own, because the one before it is destroyed by closing.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        QPointer<quickRefWindow> window = quickRefWindow::showReference();
        ASSERT_TRUE(window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The page has the focus, as after a click in it.
        window->HTMLViewer1->setFocus();
        // The focus may lie in a child widget inside the web view, so the key is sent there, as a
        // real one would be. If the focus is in no widget of this window, the window itself gets
        // the key.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window.data(), k.key, k.modifiers);
        EXPECT_TRUE(waitUntil([&] { return window.isNull(); }, 5000));
        // Does nothing when the key worked, as the pointer is then null. Otherwise it removes the
        // window, so that the next key does not start with this one.
        delete window.data();
    }
}

} // namespace
