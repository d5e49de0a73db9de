/*
 * Pins down the rules an update check applies to text from the network, with tables of inputs and
 * expected results and no window or download. UpdateFeed picks the version, description, free flag
 * and download address out of a page. UpdateRules then orders versions, decides whether an address
 * may be fetched and which file name it yields, numbers a name and formats a size. An empty string
 * from downloadFileName means the name is refused, so a caller has to check for it before using
 * the result.
 */
#include "dialogs/UpdateFeed.h"

#include <gtest/gtest.h>

namespace {

// Shared by both version tests. The field names hold only for the ordering test; in the equality
// test the two texts count as the same version.
struct VersionCase {
    const char* older;
    const char* newer;
};

TEST(UpdateVersions, ComparePartByPartAsNumbers) {
    // Comparing as text would put "1.10.0" before "1.9.9", as '1' sorts before '9'; by parts, 10
    // beats 9. The 20-digit part exceeds what 64 bits hold, and 4294967296 is one more than 32
    // unsigned bits hold, so converting parts to a fixed-width integer would break these pairs.
    const VersionCase cases[] = {
        {"1.0.9", "1.1.0"},
        {"1.9.9", "1.10.0"},
        {"1.10.0", "2.0.0"},  // joined digits: 1100 > 200
        {"2.1", "2.1.1"},     // a missing part counts as 0
        {"garbage", "0.0.1"}, // no digits: version 0
        {"", "1"},
        {"2.1.0", "2.1.0.1"},
        {"99999999999999999999.0", "100000000000000000000"}, // beyond any integer type
        {"4294967295.1", "4294967296"},
        {"1.2.3", "1.2.10"},
    };
    // Each pair is compared both ways round, so that the sign must flip with the arguments. Only
    // the sign is checked, not the size of the result.
    for (const auto& [older, newer] : cases) {
        const QString a = QString::fromLatin1(older);
        const QString b = QString::fromLatin1(newer);
        EXPECT_LT(UpdateRules::compareVersions(a, b), 0) << older << " < " << newer;
        EXPECT_GT(UpdateRules::compareVersions(b, a), 0) << newer << " > " << older;
    }
}

TEST(UpdateVersions, EqualVersions) {
    // Leading zeros, outer white space and missing parts at the end make no difference. A part
    // without digits counts as 0 but keeps its place: "1.x.3" is 1.0.3, not 1.3.
    const VersionCase cases[] = {
        {"2.1.0", "2.1.0"}, {"2.1.0b", "2.1.0"}, // the stage letter is not a number: the numbers decide
        {"2.1", "2.1.0"},   {"02.01.00", "2.1.0"}, {" 2.1.0\n", "2.1.0"}, {"abc", "0.0"}, {"1.x.3", "1.0.3"},
    };
    for (const auto& [a, b] : cases)
        EXPECT_EQ(UpdateRules::compareVersions(QString::fromLatin1(a), QString::fromLatin1(b)), 0)
            << a << " = " << b;
}

TEST(UpdateFeedText, ElementsAreFoundIgnoringCaseAndFirstOnly) {
    // The closing tag differs in case from its opening tag, which a strict XML parser would
    // reject, so the feed has to be searched as text. The address sits on a line of its own, and
    // the white space around it must go before it becomes a URL.
    const QString page =
        QStringLiteral("<?xml version=\"1.0\"?>\n<update>\n  <currentversion> 2.2.0 </CURRENTVERSION>\n"
                       "  <Description>Faster &amp; safer.</Description>\n  <Free>yes</Free>\n"
                       "  <DownloadURLOSX>\n    https://downloads.example.org/a/QuorvelAuthor-2.2.0.tar.gz\n "
                       " </DownloadURLOSX>\n"
                       "  <Description>second</Description>\n</update>\n");
    const UpdateFeed feed = UpdateFeed::read(page);
    EXPECT_EQ(feed.currentVersion, QStringLiteral("2.2.0"));
    EXPECT_EQ(feed.description, QStringLiteral("Faster &amp; safer.")); // used as it stands
    EXPECT_TRUE(feed.free);
    EXPECT_EQ(feed.downloadUrl,
              QUrl(QStringLiteral("https://downloads.example.org/a/QuorvelAuthor-2.2.0.tar.gz")));

    // A "No" and an absent element both read as not free, so an empty page never claims a free
    // update.
    EXPECT_FALSE(UpdateFeed::read(QStringLiteral("<Free>No</Free>")).free);
    EXPECT_FALSE(UpdateFeed::read(QString()).free);
    // A missing tag, or an opening tag without a closing one after it, gives the empty text.
    EXPECT_EQ(UpdateFeed::elementText(QStringLiteral("<A>1"), QStringLiteral("A")), QString());
    // The closing tag is looked for only after the opening one; the earlier one here does not
    // count.
    EXPECT_EQ(UpdateFeed::elementText(QStringLiteral("</A><A>1"), QStringLiteral("A")), QString());
    EXPECT_EQ(UpdateFeed::elementText(QStringLiteral("<B>1</B>"), QStringLiteral("A")), QString());
    // QString compares null and empty as equal, so these checks do not tell an empty element from
    // a missing one.
    EXPECT_EQ(UpdateFeed::elementText(QStringLiteral("<A></A>"), QStringLiteral("A")), QString());
}

TEST(UpdateDownloads, FileNameIsTheLastPathSegmentWhenSafe) {
    // A name is refused whole, not repaired: "..%2Fevil.zip" gives nothing rather than "evil.zip".
    // The rules apply to the decoded segment, since %2F, %5C and %00 look harmless until decoded.
    // Query and fragment are dropped first, so the slashes in "?token=a/b#c/d" do not move the
    // last segment away from "setup.zip".
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://h.org/files/QuorvelAuthor-2.2.0.tar.gz", "QuorvelAuthor-2.2.0.tar.gz"},
        {"https://h.org/files/setup.zip?token=a/b#c/d", "setup.zip"},
        {"https://h.org/files/My%20Update.zip", "My Update.zip"},
        {"https://h.org/a/../setup.zip", "setup.zip"},
        {"https://h.org/files/", ""},
        {"https://h.org", ""},
        {"https://h.org/files/..", ""},
        {"https://h.org/files/.bashrc", ""},
        {"https://h.org/files/..%2F..%2F.bashrc", ""},
        {"https://h.org/files/..%2Fevil.zip", ""},
        {"https://h.org/files/a%5Cb.zip", ""},
        {"https://h.org/files/a%00b.zip", ""},
        {"https://h.org/files/a%0Ab.zip", ""},
        {"https://h.org/files/a%C2%85b.zip", ""}, // a control character beyond ASCII (next line)
        // Characters that change how a name reads without showing themselves.
        {"https://h.org/files/photo%E2%80%AEgpj.exe", ""}, // right-to-left override: "photoexe.jpg"
        {"https://h.org/files/photo\u202Egpj.exe", ""},    // the same, not percent-encoded in the feed
        {"https://h.org/files/a%E2%80%AAb.zip", ""},       // left-to-right embedding
        {"https://h.org/files/a%E2%80%ABb.zip", ""},       // right-to-left embedding
        {"https://h.org/files/a%E2%80%ACb.zip", ""},       // pop directional formatting
        {"https://h.org/files/a%E2%80%ADb.zip", ""},       // left-to-right override
        {"https://h.org/files/a%E2%81%A6b.zip", ""},       // left-to-right isolate
        {"https://h.org/files/a%E2%81%A7b.zip", ""},       // right-to-left isolate
        {"https://h.org/files/a%E2%81%A8b.zip", ""},       // first strong isolate
        {"https://h.org/files/a%E2%81%A9b.zip", ""},       // pop directional isolate
        {"https://h.org/files/a%E2%80%8Eb.zip", ""},       // left-to-right mark
        {"https://h.org/files/a%E2%80%8Fb.zip", ""},       // right-to-left mark
        {"https://h.org/files/a%E2%80%8Bb.zip", ""},       // zero-width space
        {"https://h.org/files/a%E2%80%8Cb.zip", ""},       // zero-width non-joiner
        {"https://h.org/files/a%E2%80%8Db.zip", ""},       // zero-width joiner
        {"https://h.org/files/a%E2%81%A0b.zip", ""},       // word joiner
        {"https://h.org/files/a%EF%BB%BFb.zip", ""},       // zero-width no-break space
        {"https://h.org/files/a%C2%ADb.zip", ""},          // soft hyphen
        {"https://h.org/files/a%F3%A0%80%81b.zip", ""},    // a format character beyond the first plane
        {"https://h.org/files/a%E2%80%A8b.zip", ""},       // line separator
        {"https://h.org/files/a%E2%80%A9b.zip", ""},       // paragraph separator
        // Letters of any script are a name's own, whether written in the feed encoded or not.
        {"https://h.org/files/%D7%A2%D7%93%D7%9B%D7%95%D7%9F.zip", "\u05E2\u05D3\u05DB\u05D5\u05DF.zip"},
        {"https://h.org/files/caf\u00E9-2.zip", "caf\u00E9-2.zip"},
    };
    // Both texts are read as UTF-8 because some rows hold characters beyond ASCII. The row ending
    // in %81b.zip decodes to U+E0001, which takes two UTF-16 units in a QString; a check of single
    // units would see only surrogates there.
    for (const auto& [url, name] : cases)
        EXPECT_EQ(UpdateRules::downloadFileName(QUrl(QString::fromUtf8(url))), QString::fromUtf8(name))
            << url;
}

// The file takes its name after the whole download: a name no folder could hold is refused before. The name's
// bytes count, with room left for the number a name already taken gets (" (1000)").
TEST(UpdateDownloads, ANameTooLongForTheFileSystemIsRefused) {
    // The limit of 248 leaves 7 bytes for " (1000)" within the 255 that common file systems allow
    // for a name. The extension counts too: 244 letters and the 4 bytes of ".zip" just fit.
    const struct {
        const char* what;
        QString name;
        bool taken;
    } cases[] = {
        {"248 bytes", QString(244, u'a') + QStringLiteral(".zip"), true},
        {"249 bytes", QString(245, u'a') + QStringLiteral(".zip"), false},
        {"255 bytes", QString(251, u'a') + QStringLiteral(".zip"), false},
        {"3,000 bytes", QString(2996, u'a') + QStringLiteral(".zip"), false},
        // Two bytes each in UTF-8: a name of 126 characters is 248 bytes, one of 127 is 250.
        {"248 bytes in 126 characters", QString(122, u'\u00E9') + QStringLiteral(".zip"), true},
        {"250 bytes in 127 characters", QString(123, u'\u00E9') + QStringLiteral(".zip"), false},
        {"204 characters", QString(200, u'\u00E9') + QStringLiteral(".zip"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit must be measured on the decoded name. Percent-encoded, each of the 122
        // accented letters takes six characters, so the segment grows to 736 characters although
        // the name is still 248 bytes and accepted.
        for (const bool encoded : {false, true}) {
            const QString segment = encoded ? QString::fromLatin1(QUrl::toPercentEncoding(c.name)) : c.name;
            EXPECT_EQ(UpdateRules::downloadFileName(QUrl(QStringLiteral("https://h.org/files/") + segment)),
                      c.taken ? c.name : QString());
        }
    }
}

TEST(UpdateDownloads, NamesShowEveryPartOfThemselves) {
    // The rows follow one idea: what a person reads must be what the file is called. With blank
    // letters or spaces after "update.pdf", the real ".exe" may be pushed out of sight. Marks are
    // allowed only on a letter and in limited number: the Tibetan name stacks three on one letter
    // and passes, while five accents on an "a" do not. A lower limit than three would refuse
    // ordinary names in that script.
    const struct {
        const char* what;
        const char16_t* name;
        bool accepted;
    } cases[] = {
        {"the usual", u"QuorvelAuthor-2.2.0.tar.gz", true},
        {"a single space, a plus, an underscore", u"My Update_2+fonts.zip", true},
        {"an extension of digits", u"backup.7z", true},
        {"Hebrew", u"\u05E2\u05D3\u05DB\u05D5\u05DF.zip", true},
        {"Cyrillic", u"\u043E\u0431\u043D\u043E\u0432\u043B\u0435\u043D\u0438\u0435_2.zip", true},
        {"Greek extension", u"\u03B5\u03BD\u03B7\u03BC\u03AD\u03C1\u03C9\u03C3\u03B7.\u03B1\u03C1\u03C7",
         true},
        {"Chinese", u"\u66F4\u65B0.zip", true},
        {"Japanese", u"\u30A2\u30C3\u30D7\u30C7\u30FC\u30C8.dmg", true},
        {"Korean syllables", u"\uC5C5\uB370\uC774\uD2B8.zip", true},
        {"Arabic with Arabic-Indic digits", u"\u062A\u062D\u062F\u064A\u062B-\u0662.zip", true},
        {"Devanagari vowel signs", u"\u0905\u092A\u0921\u0947\u091F.zip", true},
        {"Thai vowel and tone marks", u"\u0E2D\u0E31\u0E1B\u0E40\u0E14\u0E15.zip", true},
        {"Tibetan stacked letters", u"\u0F56\u0F66\u0F92\u0FB2\u0F74\u0F56\u0F66.zip", true},
        {"an accent written apart", u"cafe\u0301.zip", true},

        // Blank letters: of the same category as any Hangul syllable, yet they draw nothing.
        {"six Hangul fillers", u"update.pdf\u3164\u3164\u3164\u3164\u3164\u3164.exe", false},
        {"a Hangul choseong filler", u"update.pdf\u115F.exe", false},
        {"a Hangul jungseong filler", u"update.pdf\u1160.exe", false},
        {"a halfwidth Hangul filler", u"update.pdf\uFFA0.exe", false},
        {"a combining grapheme joiner", u"update\u034F.zip", false},
        {"a variation selector", u"update\uFE0F.zip", false},
        {"a variation selector beyond the first plane", u"update\U000E0100.zip", false},
        {"a Mongolian variation selector", u"update\u180B.zip", false},
        {"a Braille blank", u"update.pdf\u2800\u2800.exe", false},
        {"a run of spaces", u"update.pdf      .exe", false},
        {"two spaces", u"my  update.zip", false},
        {"a leading space", u" update.zip", false},
        {"a trailing space", u"update.zip ", false},
        {"a space in the extension", u"update. exe", false},
        {"a no-break space", u"update.pdf\u00A0.exe", false},
        {"an ideographic space", u"update.pdf\u3000.exe", false},
        {"an em space", u"update.pdf\u2003.exe", false},
        {"a tab", u"update.pdf\t.exe", false},
        {"a zero-width joiner", u"up\u200Ddate.zip", false},
        {"a right-to-left override", u"photo\u202Egpj.exe", false},

        // What else is not a letter, digit or the few signs.
        {"a pictograph", u"update-\U0001F4DD.zip", false},
        {"a replacement character from bytes that are not UTF-8", u"update\uFFFD.zip", false},
        {"a one-dot leader that reads as a dot", u"update.pdf\u2024exe", false},
        {"a fraction slash", u"a\u2044b.zip", false},
        {"a colon", u"a:b.zip", false},
        {"a mark with no letter", u"\u0301update.zip", false},
        {"a mark after a digit", u"2\u0301.zip", false},
        {"a tower of marks", u"a\u0301\u0301\u0301\u0301\u0301.zip", false},
        {"no extension", u"update", false},
        {"an empty extension", u"update.", false},
        {"a leading dot", u".update.zip", false},
    };
    for (const auto& [what, name, accepted] : cases) {
        const QString text = QString::fromUtf16(name);
        // Encoding the name first keeps its characters from being taken as URL syntax or altered
        // by the parser, so the rule under test sees them exactly as listed.
        const QUrl url(QStringLiteral("https://h.org/files/") +
                       QString::fromLatin1(QUrl::toPercentEncoding(text)));
        // The description is printed on failure, since many of these names would look blank or
        // misleading in the output.
        EXPECT_EQ(UpdateRules::downloadFileName(url), accepted ? text : QString()) << what;
    }
}

TEST(UpdateDownloads, PlainHttpOnlyFromAPlainHttpFeedsOwnHost) {
    const QUrl httpFeed(QStringLiteral("http://www.quorvel.test/updates/author.xml"));
    const QUrl httpsFeed(QStringLiteral("https://www.quorvel.test/updates/author.xml"));
    // Plain HTTP needs both a plain HTTP feed and that feed's own host, compared without regard to
    // case; the path does not matter. HTTPS is allowed from any host. Addresses without a scheme
    // are refused and not resolved against the feed, so "u.zip" fails even though it could be read
    // as a file beside it.
    const struct {
        const char* download;
        bool fromHttpFeed;
        bool fromHttpsFeed;
    } cases[] = {
        {"https://cdn.elsewhere.test/u.zip", true, true},
        {"http://WWW.Quorvel.test/u.zip", true, false}, // an HTTPS feed vouches for HTTPS files only
        {"http://cdn.elsewhere.test/u.zip", false, false},
        {"ftp://www.quorvel.test/u.zip", false, false},
        {"file:///etc/passwd", false, false},
        {"", false, false},
        {"u.zip", false, false},
    };
    for (const auto& [download, fromHttp, fromHttps] : cases) {
        const QUrl url(QString::fromLatin1(download));
        EXPECT_EQ(UpdateRules::isPermittedDownload(url, httpFeed), fromHttp) << download;
        EXPECT_EQ(UpdateRules::isPermittedDownload(url, httpsFeed), fromHttps) << download;
    }
}

TEST(UpdateDownloads, NumberedNamesKeepTheExtension) {
    using UpdateRules::numberedFileName;
    // Number 1 stands for the first try and leaves the name alone; the suffix starts at 2.
    EXPECT_EQ(numberedFileName(QStringLiteral("a.zip"), 1), QStringLiteral("a.zip"));
    EXPECT_EQ(numberedFileName(QStringLiteral("a.zip"), 2), QStringLiteral("a (2).zip"));
    // The number goes before the whole ".tar.gz". Cutting at the last dot would give
    // "Author-2.2.0.tar (3).gz", and cutting at the first would split the version: "Author-2
    // (3).2.0.tar.gz".
    EXPECT_EQ(numberedFileName(QStringLiteral("Author-2.2.0.tar.gz"), 3),
              QStringLiteral("Author-2.2.0 (3).tar.gz"));
    EXPECT_EQ(numberedFileName(QStringLiteral("Author-2.2.0.dmg"), 2),
              QStringLiteral("Author-2.2.0 (2).dmg"));
    // Without a dot there is no extension to keep, so the number goes at the end.
    EXPECT_EQ(numberedFileName(QStringLiteral("README"), 2), QStringLiteral("README (2)"));
}

TEST(UpdateDownloads, KilobytesShowNoDigitForZeroAndGroupThousands) {
    // The locale is passed in, which keeps the expected separators independent of the machine's
    // settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(UpdateRules::kilobytesText(0, english), QString());
    EXPECT_EQ(UpdateRules::kilobytesText(7, english), QStringLiteral("7"));
    EXPECT_EQ(UpdateRules::kilobytesText(1234, english), QStringLiteral("1,234"));
    EXPECT_EQ(UpdateRules::kilobytesText(12345678, english), QStringLiteral("12,345,678"));
    EXPECT_EQ(UpdateRules::kilobytesText(1234, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("1.234"));
    // The C locale leaves out grouping unless asked; the pattern groups in every locale.
    EXPECT_EQ(UpdateRules::kilobytesText(1234, QLocale::c()), QStringLiteral("1,234"));
}

} // namespace
