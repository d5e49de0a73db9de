/*
 * Saves and loads a preference store through a real file on disk and compares the outcome with
 * exact bytes or with the one-line text that describe() makes of a store. A test either lets a
 * prefsClass save or puts raw bytes in place, then a second prefsClass opened on the same file
 * name loads them, so what is checked has passed through the disk. Where the file lies follows
 * from XDG_CONFIG_HOME, which some tests point elsewhere. Error codes stay until a later call
 * changes them, so the order of calls and checks within a test matters. The tests about file
 * ownership need root and are skipped without it.
 */
#include "PrefsTestSupport.h"

#include "support/FileModes.h"
#include "support/ScopedEnv.h"

#include "prefs/prefsClass.h"
#include "prefs/saveDictModule.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using prefs_test::describe;
using prefs_test::str;

namespace {

// The helpers build their own store instead of taking the one under test, so a value that lives in
// memory but did not reach the file cannot make a comparison pass.
class PrefsFile : public prefs_test::PrefsFolderTest {
protected:
    // The whole store as describe() shows it, by loading the file into a new store.
    std::string reloaded() {
        prefsClass prefs{QLatin1String(fileName)};
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string does not allow. After a failed load the text of whatever the store
        // holds is still returned.
        EXPECT_TRUE(prefs.loadPrefs()) << str(prefs.lastError());
        return str(dictionaryOf(prefs));
    }
    // Copies the entries through the public getters in the order of getPrefList(), so a comparison
    // of the resulting text checks the order of the entries as well as their values.
    static QString dictionaryOf(const prefsClass& prefs) {
        auto dictionary = std::make_shared<PrefDictionary>();
        for (const QString& key : prefs.getPrefList())
            dictionary->setValue(key, prefs.getVariant(key, PrefValue()));
        return describe(PrefValue(dictionary));
    }
    // A load that fails is returned as text and not asserted, so the comparison in the caller
    // shows the code: bytes that are no XML would give "failed (4 )".
    std::string loadedFrom(const QByteArray& file) {
        writePrefsFile(file);
        prefsClass prefs{QLatin1String(fileName)};
        if (!prefs.loadPrefs())
            return "failed " + str(prefs.lastError());
        return str(dictionaryOf(prefs));
    }
};

// Pins the layout byte for byte: the root at the margin, its entries two blanks in, array elements
// four blanks in, entries in the order they were set, and no line break after the closing root
// tag.
TEST_F(PrefsFile, WritesOneTagPerLineIndentedByNesting) {
    prefsClass prefs{QLatin1String(fileName)};
    prefs.setInteger(QStringLiteral("textsize"), 14);
    prefs.setBoolean(QStringLiteral("showinvisibles"), true);
    prefs.setArray(QStringLiteral("recentfiles"),
                   std::make_shared<QStringList>(QStringList{QStringLiteral("L2hvbWUvYS5tZA==")}));
    ASSERT_TRUE(prefs.savePrefs()) << str(prefs.lastError());
    // The text is the code, a blank and the message in parentheses. Without a message the blank
    // remains, hence "(0 )" for success.
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(0 )"));

    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<dictionary>\n"
                                "  <key>textsize</key>\n"
                                "  <integer>14</integer>\n"
                                "  <key>showinvisibles</key>\n"
                                "  <boolean>true</boolean>\n"
                                "  <key>recentfiles</key>\n"
                                "  <array>\n"
                                "    <string>L2hvbWUvYS5tZA==</string>\n"
                                "  </array>\n"
                                "</dictionary>";
    EXPECT_EQ(readPrefsFile(), expected);
    // The bytes alone would not show that the loader understands them, so the same file is read
    // back too.
    EXPECT_EQ(reloaded(),
              "dict{textsize=int:14;showinvisibles=bool:true;recentfiles=texts:[L2hvbWUvYS5tZA==]}");
}

// Follows the indent down three levels: "outer" at two blanks, "list" inside it at four, the 7
// inside that array at six. A container with nothing in it becomes a single closed tag.
TEST_F(PrefsFile, NestedDictionariesAndArraysStepInByTwoBlanks) {
    auto inner = std::make_shared<PrefDictionary>();
    inner->setValue(QStringLiteral("list"), PrefValue(std::make_shared<QList<qint32>>(QList<qint32>{7})));
    // The empty list is written as a closed array tag, with no element in it to tell the element
    // type. After loading, describe() shows it as an empty text, while the empty dictionary "none"
    // stays a dictionary.
    inner->setValue(QStringLiteral("empty"), PrefValue(std::make_shared<QStringList>()));
    prefsClass prefs{QLatin1String(fileName)};
    prefs.setDictionary(QStringLiteral("outer"), inner);
    prefs.setDictionary(QStringLiteral("none"), std::make_shared<PrefDictionary>());
    ASSERT_TRUE(prefs.savePrefs());

    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<dictionary>\n"
                                "  <key>outer</key>\n"
                                "  <dictionary>\n"
                                "    <key>list</key>\n"
                                "    <array>\n"
                                "      <integer>7</integer>\n"
                                "    </array>\n"
                                "    <key>empty</key>\n"
                                "    <array />\n"
                                "  </dictionary>\n"
                                "  <key>none</key>\n"
                                "  <dictionary />\n"
                                "</dictionary>";
    EXPECT_EQ(readPrefsFile(), expected);
    // A list saved empty reads back as no list: the getter gives its default.
    EXPECT_EQ(reloaded(), "dict{outer=dict{list=ints:[7];empty=text:};none=dict{}}");
}

TEST_F(PrefsFile, AnEmptyStoreIsTheRootAlone) {
    prefsClass prefs{QLatin1String(fileName)};
    ASSERT_TRUE(prefs.savePrefs());
    EXPECT_EQ(readPrefsFile(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dictionary />"));
    // Loading the root alone succeeds with no entries, which keeps an empty store apart from a
    // file that could not be read.
    EXPECT_TRUE(prefs.loadPrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(0 )"));
    EXPECT_TRUE(prefs.getPrefList().isEmpty());
}

// Every value type, nested, written and read back.
TEST_F(PrefsFile, EveryTypeRoundTripsInANestedDictionary) {
    // Applied to two dictionaries, one inside the other, so each type is written and read at two
    // depths. A type added to PrefValue needs a line here to be covered.
    auto fill = [](PrefDictionary& d) {
        d.setValue(QStringLiteral("text"), PrefValue(QStringLiteral("Monaco")));
        // An empty text cannot be written as an empty string element, because the loader leaves
        // such an element out. It travels as the marker #EMPTYSTRING# instead.
        d.setValue(QStringLiteral("emptytext"), PrefValue(QString()));
        // The lowest 32-bit value, -2147483648, has no positive counterpart, so a reader that
        // parses the digits first and negates afterwards would overflow.
        d.setValue(QStringLiteral("int"), PrefValue(std::numeric_limits<qint32>::min()));
        // One third has no finite binary or decimal form, so the written text must carry enough
        // digits to give back the very same double.
        d.setValue(QStringLiteral("double"), PrefValue(-1.0 / 3.0));
        // The smallest positive double. A reader that takes underflow for an error would lose it.
        d.setValue(QStringLiteral("tiny"), PrefValue(5e-324));
        d.setValue(QStringLiteral("bool"), PrefValue(false));
        d.setValue(QStringLiteral("color"), PrefValue(QColor(1, 2, 3)));
        d.setValue(QStringLiteral("date"),
                   PrefValue(std::make_shared<QDateTime>(QDate(2013, 7, 12), QTime(12, 47, 12), Qt::UTC)));
        auto secret = std::make_shared<b64Class>();
        // The line break and the euro sign, which lies outside Latin-1, show that the text keeps
        // its characters through the encoding.
        secret->text = QStringLiteral("line one\nline two \u20ac");
        d.setValue(QStringLiteral("b64"), PrefValue(secret));
        d.setValue(QStringLiteral("picture"), PrefValue(prefs_test::samplePicture()));
        d.setValue(QStringLiteral("point"), PrefValue(std::make_shared<point>(-5, 0)));
        d.setValue(QStringLiteral("rect"), PrefValue(std::make_shared<rect>(10, 20, 300, 400)));
        // The empty element checks that the marker for empty texts works inside lists too; without
        // it the whole list would be dropped on loading.
        d.setValue(QStringLiteral("texts"),
                   PrefValue(std::make_shared<QStringList>(QStringList{QStringLiteral("a"), QString()})));
        d.setValue(QStringLiteral("ints"), PrefValue(std::make_shared<QList<qint32>>(QList<qint32>{0, -1})));
        d.setValue(QStringLiteral("doubles"),
                   PrefValue(std::make_shared<QList<double>>(QList<double>{0.1, 1e300})));
        d.setValue(QStringLiteral("bools"),
                   PrefValue(std::make_shared<QList<bool>>(QList<bool>{true, false})));
    };
    auto deepest = std::make_shared<PrefDictionary>();
    fill(*deepest);
    auto middle = std::make_shared<PrefDictionary>();
    fill(*middle);
    middle->setValue(QStringLiteral("deeper"), PrefValue(deepest));
    prefsClass prefs{QLatin1String(fileName)};
    prefs.setInteger(QStringLiteral("first"), 1);
    prefs.setDictionary(QStringLiteral("nested"), middle);
    prefs.setString(QStringLiteral("last"), QStringLiteral("z"));
    ASSERT_TRUE(prefs.savePrefs()) << str(prefs.lastError());

    prefsClass loaded{QLatin1String(fileName)};
    ASSERT_TRUE(loaded.loadPrefs());
    // Both sides are the text of describe(), so a difference which that text does not show would
    // go unnoticed here.
    EXPECT_EQ(dictionaryOf(loaded), dictionaryOf(prefs));
    // The order is that of setting, not alphabetical: "nested" stays between "first" and "last".
    EXPECT_EQ(loaded.getPrefList(),
              (QStringList{QStringLiteral("first"), QStringLiteral("nested"), QStringLiteral("last")}));
}

TEST_F(PrefsFile, TextsComeBackExactly) {
    // Each text holds something that XML would reject or alter if written plainly: markup
    // characters, a carriage return that a parser turns into a line feed, text made of blanks
    // alone, control characters that XML 1.0 forbids, and the end mark of a CDATA section.
    const QStringList texts{
        QStringLiteral("a < b && c > d"),
        QStringLiteral("first line\nsecond line\n  indented third"),
        QStringLiteral("mac\rline\r\nends"),
        QStringLiteral("  leading and trailing blanks  "),
        QStringLiteral("   "),
        QStringLiteral("\t"),
        QStringLiteral("control\x01\x1f"),
        QStringLiteral("]]> and <![CDATA[x]]>"),
        QStringLiteral("\u00e9\u4e2d\U0001F600"),
        QStringLiteral("<dictionary>"),
    };
    prefsClass prefs{QLatin1String(fileName)};
    for (qsizetype i = 0; i < texts.size(); ++i)
        prefs.setString(QStringLiteral("t%1").arg(i), texts[i]);
    ASSERT_TRUE(prefs.savePrefs());

    prefsClass loaded{QLatin1String(fileName)};
    ASSERT_TRUE(loaded.loadPrefs());
    // The default "missing" is none of the texts, so an entry that was dropped shows up as a
    // mismatch instead of passing for an empty text.
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(str(loaded.getString(QStringLiteral("t%1").arg(i), QStringLiteral("missing"))),
                  str(texts[i]));
    // The marker of the empty text reads as the empty text, in any letter case.
    EXPECT_EQ(loadedFrom("<dictionary><key>a</key><string>#EMPTYSTRING#</string></dictionary>"),
              "dict{a=text:}");
}

// Three files with the same content must give the same store: one without any white space or XML
// declaration, one with mixed capitals, tabs and CRLF line ends, one with comments.
TEST_F(PrefsFile, ReadsHandWrittenLayoutsAlike) {
    const std::string expected = "dict{textsize=int:14;list=texts:[x|y];sub=dict{on=bool:true}}";
    const QByteArray oneLine =
        "<dictionary><key>textsize</key><integer>14</integer><key>list</key><array>"
        "<string>x</string><string>y</string></array><key>sub</key><dictionary><key>on</key>"
        "<boolean>true</boolean></dictionary></dictionary>";
    EXPECT_EQ(loadedFrom(oneLine), expected);
    // Element names and the word of a boolean match in any letter case, and the line breaks and
    // tabs between elements do not count as values.
    const QByteArray capitals =
        "<?xml version=\"1.0\"?>\r\n<DICTIONARY>\r\n\t<Key>textsize</Key>\r\n"
        "\t\t<INTEGER>14</INTEGER>\r\n<KEY>list</KEY><Array>\r\n<String>x</String>\r\n"
        "<STRING>y</STRING></Array>\r\n<key>sub</key>\r\n<Dictionary>\r\n<key>on</key>\r\n"
        "<Boolean>TRUE</Boolean>\r\n</Dictionary>\r\n</DICTIONARY>\r\n";
    EXPECT_EQ(loadedFrom(capitals), expected);
    // Comments stand before a key, after a value and between two array elements. None of them
    // becomes an entry, parts a list or upsets the pairing of keys and values.
    const QByteArray commented =
        "<dictionary><!-- size --><key>textsize</key><integer>14</integer><!-- after -->"
        "<key>list</key><array><string>x</string><!-- c --><string>y</string></array>"
        "<key>sub</key><dictionary><key>on</key><boolean>true</boolean></dictionary>"
        "</dictionary>";
    EXPECT_EQ(loadedFrom(commented), expected);
}

// The entries are spliced between two good ones, so the expected text tells both what became of
// the damaged part and whether its neighbours came through.
struct DamagedCase {
    const char* entries;  // inside the root, after <key>a</key><integer>1</integer>
    const char* expected; // the loaded store
};

// The test library finds this function by the type of its argument, so it must stay in the same
// namespace as DamagedCase. Without it a case would be printed as raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << prefs_test::caseName(c.entries);
}

// Takes the file helpers from PrefsFile and adds GetParam(), so each case runs with a fixture
// object of its own.
class PrefsDamaged : public PrefsFile, public ::testing::WithParamInterface<DamagedCase> {};

// A value that does not read as its type is left out, so every getter gives its caller's default and an
// earlier value of the key is kept.
TEST_P(PrefsDamaged, KeepsEverythingThatReads) {
    const DamagedCase& c = GetParam();
    // The entry "z" after the damage is the real check: it reads as 26 only if the loader finds
    // its place again and does not pair a stray element with the wrong key.
    const QByteArray file = QByteArray("<dictionary><key>a</key><integer>1</integer>") + c.entries +
                            "<key>z</key><integer>26</integer></dictionary>";
    EXPECT_EQ(loadedFrom(file), c.expected) << c.entries;
}

// One bad element costs the whole list: with "x" and an empty string, "l" is absent. A second
// value after the same key replaces the first, so 2 then 3 gives b=3. A key "A" changes the entry
// "a" in place, which then shows as a=2 under the first spelling. A number that does not parse
// leaves an empty text under its key.
INSTANTIATE_TEST_SUITE_P(
    Values, PrefsDamaged,
    ::testing::Values(
        DamagedCase{"<key>p</key><point>7</point>", "dict{a=int:1;z=int:26}"},
        DamagedCase{"<key>p</key><point>1,2,3</point>", "dict{a=int:1;z=int:26}"},
        DamagedCase{"<key>i</key><integer/>", "dict{a=int:1;z=int:26}"},
        DamagedCase{"<key>s</key><string></string>", "dict{a=int:1;z=int:26}"},
        DamagedCase{"<key>t</key><strnig>x</strnig>", "dict{a=int:1;z=int:26}"},
        DamagedCase{"<key>l</key><array><string>x</string><string/></array>", "dict{a=int:1;z=int:26}"},
        DamagedCase{"<key>a</key><integer/>", "dict{a=int:1;z=int:26}"},
        DamagedCase{"<key>a</key><point>7</point>", "dict{a=int:1;z=int:26}"},
        DamagedCase{"stray text", "dict{a=int:1;z=int:26}"},
        DamagedCase{
            "<key>d</key><dictionary><key>x</key><bogus/><key>y</key><integer>2</integer></dictionary>",
            "dict{a=int:1;d=dict{y=int:2};z=int:26}"},
        // A value that reads as another type is kept; the typed getter then gives its default.
        DamagedCase{"<key>n</key><integer>abc</integer>", "dict{a=int:1;n=text:;z=int:26}"},
        DamagedCase{"<key>c</key><color>255-128</color>", "dict{a=int:1;c=text:;z=int:26}"},
        // Keys: the later of two spellings holds; an empty key element names the empty key.
        DamagedCase{"<key>A</key><integer>2</integer>", "dict{a=int:2;z=int:26}"},
        DamagedCase{"<key/><integer>2</integer>", "dict{a=int:1;=int:2;z=int:26}"},
        DamagedCase{"<key>b</key><integer>2</integer><integer>3</integer>",
                    "dict{a=int:1;b=int:3;z=int:26}"}));

// Looks at damaged values through the typed getters, as a caller meets them. The defaults differ
// from zero, false and the empty text, so a getter that returned a blank value would be caught.
TEST_F(PrefsFile, DamagedValuesGiveTheCallersDefault) {
    writePrefsFile(
        "<dictionary><key>defaultwindowsize</key><point>7</point><key>textsize</key><integer>abc</integer>"
        "<key>textfont</key><string/><key>showinvisibles</key><boolean></boolean>"
        "<key>tint</key><color>1-2</color><key>recentfiles</key><array><string/></array></dictionary>");
    prefsClass prefs{QLatin1String(fileName)};
    // The load succeeds although not one value in the file is usable; damage in single values is
    // not a failure of the file.
    ASSERT_TRUE(prefs.loadPrefs());
    const auto size = std::make_shared<point>(600, 400);
    // Comparing shared pointers compares addresses, so this demands the very object passed as
    // default, not an equal copy. The same holds for the list at the end.
    EXPECT_EQ(prefs.getPoint(QStringLiteral("defaultwindowsize"), size), size);
    EXPECT_EQ(prefs.getInteger(QStringLiteral("textsize"), 24), 24);
    EXPECT_EQ(prefs.getString(QStringLiteral("textfont"), QStringLiteral("Monaco")),
              QStringLiteral("Monaco"));
    EXPECT_TRUE(prefs.getBoolean(QStringLiteral("showinvisibles"), true));
    EXPECT_EQ(prefs.getColor(QStringLiteral("tint"), Qt::red), QColor(Qt::red));
    const auto recent = std::make_shared<QStringList>();
    EXPECT_EQ(prefs.getArray(QStringLiteral("recentfiles"), recent), recent);
}

// One store goes through all the failures in turn, so each check also depends on what the calls
// before it left behind.
TEST_F(PrefsFile, LoadFailuresAndTheirCodes) {
    prefsClass prefs{QLatin1String(fileName)};
    // Set before any load, this entry shows that a failed load leaves the store as it was.
    prefs.setInteger(QStringLiteral("kept"), 1);

    writePrefsFile("hello");
    EXPECT_FALSE(prefs.loadPrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(4 )"));
    EXPECT_EQ(prefs.getInteger(QStringLiteral("kept"), 0), 1);

    writePrefsFile("");
    EXPECT_FALSE(prefs.loadPrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(4 )"));

    // The root is not closed, so the file is not well-formed. It gives the same code as plain text
    // and as a file of no bytes.
    writePrefsFile("<dictionary><key>a</key>");
    EXPECT_FALSE(prefs.loadPrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(4 )"));

    // A missing file fails without touching the code.
    ASSERT_TRUE(QFile::remove(prefsPath()));
    EXPECT_FALSE(prefs.loadPrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(4 )"));
    EXPECT_EQ(prefs.getInteger(QStringLiteral("kept"), 0), 1);
    // Called directly, the module sets 1 for a missing file and for an empty path, whereas
    // prefsClass still showed 4 after failing on the same missing file.
    EXPECT_EQ(saveDictModule::loadXMLfile(prefsPath()), nullptr);
    EXPECT_EQ(saveDictModule::lastError(), 1);
    EXPECT_EQ(saveDictModule::loadXMLfile(QString()), nullptr);
    EXPECT_EQ(saveDictModule::lastError(), 1);

    // A well-formed file with another root is an empty store.
    writePrefsFile("<string>x</string>");
    // Success replaces the content here as well: "kept", which outlived the failed loads, is gone,
    // and the code returns to 0.
    EXPECT_TRUE(prefs.loadPrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(0 )"));
    EXPECT_TRUE(prefs.getPrefList().isEmpty());
}

// Loading does not merge. "between" was set after the first load and not saved, so the second load
// discards it; a caller must save before loading again.
TEST_F(PrefsFile, ASecondLoadReplacesTheWholeStore) {
    writePrefsFile("<dictionary><key>fromfile</key><integer>1</integer></dictionary>");
    prefsClass prefs{QLatin1String(fileName)};
    ASSERT_TRUE(prefs.loadPrefs());
    prefs.setInteger(QStringLiteral("between"), 2);
    ASSERT_TRUE(prefs.loadPrefs());
    EXPECT_EQ(prefs.getPrefList(), QStringList{QStringLiteral("fromfile")});
}

TEST_F(PrefsFile, SaveReplacesCreatesAndReportsFailures) {
    // Much longer than the file that replaces it, so writing over the start without cutting off
    // the rest would leave a tail of x behind.
    writePrefsFile(QByteArray(10000, 'x'));
    prefsClass prefs{QLatin1String(fileName)};
    // Content that does not parse fails the load but does not stop the following save from
    // replacing it.
    EXPECT_FALSE(prefs.loadPrefs());
    prefs.setInteger(QStringLiteral("a"), 1);
    ASSERT_TRUE(prefs.savePrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(0 )"));
    EXPECT_FALSE(readPrefsFile().contains("xxxx"));

    // The preferences folder is made when it does not exist yet.
    const QString nested = folder.filePath(QStringLiteral("fresh/config"));
    // The same store object is used after the variable changes, so the folder is looked up when
    // saving and not fixed at construction. Both "fresh" and "config" are missing, so more than
    // one level has to be made.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(nested));
    ASSERT_TRUE(prefs.savePrefs());
    EXPECT_TRUE(QFile::exists(QDir(nested).filePath(QLatin1String(fileName))));

    // A folder that cannot exist: a plain file stands in its place.
    const QString blocked = folder.filePath(QStringLiteral("blocked"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The preferences folder would now have to be a plain file. The save fails with 2, and the
    // message is the platform's own text for the reason.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocked));
    EXPECT_FALSE(prefs.savePrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(2 Not a directory)"));
    // Without a file there is no reason of the platform's to give.
    EXPECT_FALSE(saveDictModule::saveXMLfile(std::make_shared<PrefDictionary>(), QString()));
    // The code is again 2 but the message is empty, so the "Not a directory" of the failure before
    // is not carried over.
    EXPECT_EQ(saveDictModule::lastError(), 2);
    EXPECT_EQ(saveDictModule::lastErrorMsg(), QString());
}

// The file holds the author's settings and recent files: hers alone whatever the umask, and a link put in
// its place is replaced by the file, never followed to the file it points at.
TEST_F(PrefsFile, IsTheOwnersAloneAndNeverWrittenThroughALink) {
    // With this umask an ordinary new file would come out as 0644, that is 0666 without the bits
    // of 022. Finding 0600 shows that the mode is chosen by the save itself.
    const ScopedUmask usual(022);
    prefsClass prefs{QLatin1String(fileName)};
    prefs.setInteger(QStringLiteral("textsize"), 14);
    ASSERT_TRUE(prefs.savePrefs()) << str(prefs.lastError());
    EXPECT_EQ(modeOf(prefsPath()), 0600);

    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.txt"));
    {
        // The inner block closes the file at its end, so its bytes are on disk before the link to
        // it is made.
        QFile other(elsewhere);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
    }
    // The name must be free first: making a link fails when something already stands at that path.
    ASSERT_TRUE(QFile::remove(prefsPath()));
    ASSERT_TRUE(QFile::link(elsewhere, prefsPath()));
    ASSERT_TRUE(prefs.savePrefs()) << str(prefs.lastError());
    EXPECT_FALSE(QFileInfo(prefsPath()).isSymLink());
    EXPECT_EQ(modeOf(prefsPath()), 0600);
    EXPECT_EQ(reloaded(), "dict{textsize=int:14}");
    // The last half of the check: the link is gone from the preferences path, and the file it
    // pointed at still has its old bytes.
    QFile other(elsewhere);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("someone else's"));
}

// Run as root with another user's folders (as sudo -E leaves XDG_CONFIG_HOME), the program writes her
// preferences: they stay hers, and a preferences folder it has to make in her home is hers too, so that her
// next start reads them.
TEST_F(PrefsFile, WrittenInAnotherUsersFolderTheyStayHers) {
    // Giving files to another user needs root, so elsewhere the test is skipped instead of
    // failing.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root writes in another user's folders";
    const ScopedUmask usual(022);
    // Plain numbers are enough, since chown does not need an account with that id to exist.
    constexpr uid_t her = 4242;
    constexpr gid_t herGroup = 4343;
    // Uses lstat so that a link would be judged by its own owner and not by that of its target. A
    // missing path gives "nothing", which makes the comparison fail with a readable text.
    const auto ownedBy = [](const QString& path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return std::string("nothing");
        return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
    };
    const std::string hers = std::to_string(her) + ":" + std::to_string(herGroup);
    // Her home lies where she may enter it: her preferences are read back with her rights.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    for (const bool fileExists : {true, false}) {
        SCOPED_TRACE(fileExists ? "her file replaced" : "her preferences folder made");
        // The names become "home1" and "home0", so the second round starts without anything left
        // by the first.
        const QString home = folder.filePath(QStringLiteral("home%1").arg(int(fileExists)));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), her, herGroup), 0);
        const QString config = QDir(home).filePath(QStringLiteral(".config"));
        const ScopedEnv runsWith("HOME", QFile::encodeName(home));
        // Placed below the home that HOME names, so the folder counts as lying in her home. In the
        // second round it does not exist yet, and the home folder is what carries her ids.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        if (fileExists) {
            ASSERT_TRUE(QDir().mkpath(config));
            ASSERT_EQ(::chown(QFile::encodeName(config).constData(), her, herGroup), 0);
            const QString path = QDir(config).filePath(QLatin1String(fileName));
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("<dictionary><key>textsize</key><integer>12</integer></dictionary>");
            old.close();
            // The test runs as root, so the old file starts as root's and has to be handed to her
            // before it can stand for a file of hers.
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), her, herGroup), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        }
        prefsClass prefs{QLatin1String(fileName)};
        prefs.setInteger(QStringLiteral("textsize"), 18);
        ASSERT_TRUE(prefs.savePrefs()) << str(prefs.lastError());
        // Root does the saving, so without a handover both the new folder and the new file would
        // belong to 0:0.
        EXPECT_EQ(ownedBy(config), hers);
        EXPECT_EQ(ownedBy(prefs.prefsFilePath()), hers);
        EXPECT_EQ(modeOf(prefs.prefsFilePath()), 0600);
        EXPECT_EQ(reloaded(), "dict{textsize=int:18}");
    }
}

// Run as root with her folders, the program reads her preferences with no more reach than she has: a file
// she may not read herself (root's own preferences, which she linked to, or a second name of them) is left
// unread and as it is, so that nothing of root's ends up in a file she reads; her own file, and a link of
// hers to a file of hers, read as ever.
TEST_F(PrefsFile, ARootRunReadsHerFileWithNoMoreReachThanHers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root reads in another user's folders";
    const ScopedUmask usual(022);
    constexpr uid_t her = 4242;
    constexpr gid_t herGroup = 4343;
    const auto native = [](const QString& path) { return QFile::encodeName(path); };
    // The mode is set last and explicitly, so it does not depend on the umask. A failed assertion
    // in here leaves the lambda only; the test itself goes on.
    const auto put = [&](const QString& path, const QByteArray& bytes, uid_t owner, gid_t group,
                         mode_t mode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_EQ(::chown(native(path).constData(), owner, group), 0);
        ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
    };
    // "owner:group mode kind" of what stands at the path, not following a link.
    const auto standing = [&](const QString& path) {
        struct stat info {};
        if (::lstat(native(path).constData(), &info) != 0)
            return std::string("nothing");
        // Room for four octal digits and the terminating null: the mask 07777 allows no more than
        // four digits, and the format pads to four, so 0600 reads as "0600".
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " + mode +
               (S_ISLNK(info.st_mode)   ? " link"
                : S_ISREG(info.st_mode) ? " file"
                                        : " other");
    };
    const std::string herFile = std::to_string(her) + ":" + std::to_string(herGroup) + " 0600 file";
    const QByteArray rootsPrefs = "<dictionary><key>secret</key><string>root's own</string></dictionary>";
    const QByteArray herPrefs = "<dictionary><key>textsize</key><integer>12</integer></dictionary>";
    // The refusals differ in what stops her. In the private folder she cannot even reach the file;
    // in the open folder she reaches it but its mode forbids reading; the second name stands in
    // her own folder without any link to notice, so only the file's owner and mode tell.
    enum class At { RootsPrivateFolder, RootsOpenFolder, SecondName, HerDotfiles, Itself };
    struct Case {
        const char* name;
        At at;
        // Stands for both outcomes: whether the load succeeds and whether the save after it does.
        bool read;
    };
    const Case cases[] = {
        {"a link to root's own preferences in its 0700 folder", At::RootsPrivateFolder, false},
        {"a link to a file of root's she may not read", At::RootsOpenFolder, false},
        {"a second name of root's file", At::SecondName, false},
        {"a link to a file of hers", At::HerDotfiles, true},
        {"her own file", At::Itself, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the system's temporary folder, which she may enter as well.
        QTemporaryDir temp(QStringLiteral(P_tmpdir "/prefs-XXXXXX"));
        // QTemporaryDir makes its folder for the owner alone. Left so, she could not enter it, and
        // even her own files would be refused.
        ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
        const QString home = temp.filePath(QStringLiteral("her"));
        const QString config = QDir(home).filePath(QStringLiteral(".config"));
        const QString dotfiles = QDir(home).filePath(QStringLiteral("dotfiles"));
        ASSERT_TRUE(QDir().mkpath(config));
        ASSERT_TRUE(QDir().mkpath(dotfiles));
        // Root made these folders, so they are handed to her. The loop variable hides the
        // fixture's member of the same name within this loop.
        for (const QString& folder : {home, config, dotfiles})
            ASSERT_EQ(::chown(native(folder).constData(), her, herGroup), 0);
        const QString rootsPrivate = temp.filePath(QStringLiteral("root/.config"));
        const QString rootsOpen = temp.filePath(QStringLiteral("open"));
        ASSERT_TRUE(QDir().mkpath(rootsPrivate));
        ASSERT_TRUE(QDir().mkpath(rootsOpen));
        // The closed folder is the parent, so everything below it, ".config" included, is out of
        // her reach.
        ASSERT_EQ(::chmod(native(temp.filePath(QStringLiteral("root"))).constData(), 0700), 0);
        const QString rootsFile =
            QDir(c.at == At::RootsOpenFolder ? rootsOpen : rootsPrivate).filePath(QLatin1String(fileName));
        // Written in every case, also where her own file is used, because its bytes are compared
        // at the end of each round.
        put(rootsFile, rootsPrefs, 0, 0, 0600);
        const QString path = QDir(config).filePath(QLatin1String(fileName));
        switch (c.at) {
        case At::RootsPrivateFolder:
        case At::RootsOpenFolder:
            ASSERT_TRUE(QFile::link(rootsFile, path));
            break;
        case At::SecondName:
            // A hard link is the same file under another name, so it keeps root as owner and mode
            // 0600. Both names must lie on one file system, which the shared temporary folder
            // ensures.
            ASSERT_EQ(::link(native(rootsFile).constData(), native(path).constData()), 0);
            break;
        case At::HerDotfiles:
            put(QDir(dotfiles).filePath(QStringLiteral("prefs.xml")), herPrefs, her, herGroup, 0600);
            ASSERT_TRUE(QFile::link(QDir(dotfiles).filePath(QStringLiteral("prefs.xml")), path));
            break;
        case At::Itself:
            put(path, herPrefs, her, herGroup, 0600);
            break;
        }
        // Changes the owner of the link itself and not of its target. The second name is left out
        // because it is no link: changing its owner would give root's file to her.
        if (c.at != At::SecondName) {
            ASSERT_EQ(::lchown(native(path).constData(), her, herGroup), 0);
        }
        // Taken once the owners are set, so it describes exactly what the save finds.
        const std::string before = standing(path);
        const ScopedEnv runsWith("HOME", native(home));
        const ScopedEnv configHome("XDG_CONFIG_HOME", native(config));

        prefsClass prefs{QLatin1String(fileName)};
        EXPECT_EQ(prefs.loadPrefs(), c.read) << str(prefs.lastError());
        // Holds in every round: even when the load is refused, nothing of root's entries may
        // appear in the store.
        EXPECT_EQ(prefs.getString(QStringLiteral("secret"), QStringLiteral("none")), QStringLiteral("none"));
        EXPECT_EQ(prefs.getInteger(QStringLiteral("textsize"), 0), c.read ? 12 : 0);
        // A change after the load gives the save something to write, in the refused rounds too.
        prefs.setInteger(QStringLiteral("fontsize"), 18);
        // After a file was left unread the save is refused as well; otherwise it would replace
        // content that the store has not seen.
        EXPECT_EQ(prefs.savePrefs(), c.read);
        if (c.read) {
            EXPECT_EQ(prefs.leftUnread(), QString());
            // Also true where a link stood: the save puts a regular file of hers with mode 0600 in
            // its place, so "link" has turned into "file".
            EXPECT_EQ(standing(path), herFile);
            QFile now(path);
            ASSERT_TRUE(now.open(QIODevice::ReadOnly));
            const QByteArray saved = now.readAll();
            EXPECT_TRUE(saved.contains("fontsize") && !saved.contains("root's own")) << saved.toStdString();
        } else {
            // The reason names the user by number and carries the platform's text, so the message
            // tells whose rights were applied.
            EXPECT_TRUE(prefs.leftUnread().contains(QStringLiteral("another user (user 4242)")) &&
                        prefs.leftUnread().contains(QStringLiteral("Permission denied")))
                << str(prefs.leftUnread());
            // Owner, mode and kind are unchanged, so a link is still a link after the refused
            // save.
            EXPECT_EQ(standing(path), before);
        }
        QFile roots(rootsFile);
        ASSERT_TRUE(roots.open(QIODevice::ReadOnly));
        EXPECT_EQ(roots.readAll(), rootsPrefs);
    }
}

// Without a dictionary the save fails with 3, and the equal bytes show that the old file was
// neither emptied nor removed on the way.
TEST_F(PrefsFile, NothingToWriteLeavesTheOldFile) {
    writePrefsFile("<dictionary><key>old</key><integer>1</integer></dictionary>");
    const QByteArray before = readPrefsFile();
    EXPECT_FALSE(saveDictModule::saveXMLfile(nullptr, prefsPath()));
    EXPECT_EQ(saveDictModule::lastError(), 3);
    EXPECT_EQ(readPrefsFile(), before);
}

// A value that cannot be written costs its own entry, never the rest of the file.
TEST_F(PrefsFile, AnUnwritableValueIsLeftOutAlone) {
    prefsClass prefs{QLatin1String(fileName)};
    prefs.setInteger(QStringLiteral("before"), 1);
    prefs.setPicture(QStringLiteral("nullpicture"), std::make_shared<QImage>());
    prefs.setDouble(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
    // The 1.0 could be written, but the infinity beside it cannot. The list is left out as a
    // whole, not shortened to its good elements.
    prefs.setVariant(QStringLiteral("badlist"), PrefValue(std::make_shared<QList<double>>(QList<double>{
                                                    1.0, std::numeric_limits<double>::infinity()})));
    prefs.setDate(QStringLiteral("nodate"), std::make_shared<QDateTime>());
    prefs.setColor(QStringLiteral("nocolor"), QColor());
    prefs.setVariant(QStringLiteral("nothing"), PrefValue());
    // The same rule one level down: "bad" is dropped, while "good" and the dictionary around them
    // stay.
    auto sub = std::make_shared<PrefDictionary>();
    sub->setValue(QStringLiteral("bad"), PrefValue(std::make_shared<QImage>()));
    sub->setValue(QStringLiteral("good"), PrefValue(qint32(2)));
    prefs.setDictionary(QStringLiteral("sub"), sub);
    prefs.setInteger(QStringLiteral("after"), 3);
    // The save reports success although entries were left out, so true does not mean that every
    // value reached the file.
    ASSERT_TRUE(prefs.savePrefs()) << str(prefs.lastError());
    EXPECT_EQ(reloaded(), "dict{before=int:1;sub=dict{good=int:2};after=int:3}");
}

TEST_F(PrefsFile, ADictionaryThatHoldsItselfIsWrittenOnce) {
    auto loop = std::make_shared<PrefDictionary>();
    loop->setValue(QStringLiteral("value"), PrefValue(qint32(5)));
    // The dictionary now holds a shared pointer to itself. A writer that simply followed its
    // entries would not come to an end.
    loop->setValue(QStringLiteral("self"), PrefValue(loop));
    prefsClass prefs{QLatin1String(fileName)};
    prefs.setDictionary(QStringLiteral("loop"), loop);
    // The result is kept and checked after the cycle is broken. An assertion here would leave the
    // test on failure with the dictionary still owning itself, and its memory would not be freed.
    const bool saved = prefs.savePrefs();
    loop->setValue(QStringLiteral("self"), PrefValue()); // breaks the reference cycle
    ASSERT_TRUE(saved);
    // The inner reference leaves no trace, not even an empty dictionary under "self".
    EXPECT_EQ(reloaded(), "dict{loop=dict{value=int:5}}");
}

// A reader that called itself for each level without a limit could run out of stack on this file.
// The load has to succeed and drop what lies too deep.
TEST_F(PrefsFile, DeepNestingInAFileIsCutOffNotFollowed) {
    QByteArray file;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
        file += "<dictionary><key>d</key>";
    // Each level is closed again, so the file is well-formed and the depth is the one thing
    // unusual about it.
    for (int i = 0; i < depth; ++i)
        file += "</dictionary>";
    writePrefsFile(file);
    prefsClass prefs{QLatin1String(fileName)};
    ASSERT_TRUE(prefs.loadPrefs());
    int levels = 0;
    // Walks down one dictionary per pass and counts. The walk ends when "d" is absent or holds
    // something other than a dictionary, which gives a null pointer.
    for (auto d = prefs.getDictionary(QStringLiteral("d"), nullptr); d; ++levels) {
        const PrefValue* inner = d->value(QStringLiteral("d"));
        d = inner && inner->get<std::shared_ptr<PrefDictionary>>()
                ? *inner->get<std::shared_ptr<PrefDictionary>>()
                : nullptr;
    }
    // The bounds are wide on purpose of the check: more than 10 levels must survive and fewer than
    // 20000 may, so the exact limit can change without touching this test.
    EXPECT_GT(levels, 10);
    EXPECT_LT(levels, depth);
}

// A file that was read but did not parse does not block saving, unlike one left unread for lack of
// rights. The successful save then resets the 4 to 0.
TEST_F(PrefsFile, AFailedLoadThenASaveClearsTheCode) {
    writePrefsFile("not xml");
    prefsClass prefs{QLatin1String(fileName)};
    EXPECT_FALSE(prefs.loadPrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(4 )"));
    ASSERT_TRUE(prefs.savePrefs());
    EXPECT_EQ(prefs.lastError(), QStringLiteral("(0 )"));
}

// Level 3 gives six blanks. Zero and negative levels give the empty text, so a level below the
// root does no harm.
TEST(PrefsPad, TwoBlanksPerLevel) {
    EXPECT_EQ(saveDictModule::pad(0), QString());
    EXPECT_EQ(saveDictModule::pad(-3), QString());
    EXPECT_EQ(saveDictModule::pad(3), QStringLiteral("      "));
}

} // namespace
