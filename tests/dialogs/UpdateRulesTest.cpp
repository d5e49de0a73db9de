#include "dialogs/UpdateFeed.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    const char* older;
    const char* newer;
};

TEST(UpdateVersions, ComparePartByPartAsNumbers) {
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
    for (const auto& [older, newer] : cases) {
        const QString a = QString::fromLatin1(older);
        const QString b = QString::fromLatin1(newer);
        EXPECT_LT(UpdateRules::compareVersions(a, b), 0) << older << " < " << newer;
        EXPECT_GT(UpdateRules::compareVersions(b, a), 0) << newer << " > " << older;
    }
}

TEST(UpdateVersions, EqualVersions) {
    const VersionCase cases[] = {
        {"2.1.0", "2.1.0"}, {"2.1.0b", "2.1.0"}, // the stage letter is not a number: the numbers decide
        {"2.1", "2.1.0"},   {"02.01.00", "2.1.0"}, {" 2.1.0\n", "2.1.0"}, {"abc", "0.0"}, {"1.x.3", "1.0.3"},
    };
    for (const auto& [a, b] : cases)
        EXPECT_EQ(UpdateRules::compareVersions(QString::fromLatin1(a), QString::fromLatin1(b)), 0)
            << a << " = " << b;
}

TEST(UpdateFeedText, ElementsAreFoundIgnoringCaseAndFirstOnly) {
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

    EXPECT_FALSE(UpdateFeed::read(QStringLiteral("<Free>No</Free>")).free);
    EXPECT_FALSE(UpdateFeed::read(QString()).free);
    // A missing tag, or an opening tag without a closing one after it, gives the empty text.
    EXPECT_EQ(UpdateFeed::elementText(QStringLiteral("<A>1"), QStringLiteral("A")), QString());
    EXPECT_EQ(UpdateFeed::elementText(QStringLiteral("</A><A>1"), QStringLiteral("A")), QString());
    EXPECT_EQ(UpdateFeed::elementText(QStringLiteral("<B>1</B>"), QStringLiteral("A")), QString());
    EXPECT_EQ(UpdateFeed::elementText(QStringLiteral("<A></A>"), QStringLiteral("A")), QString());
}

TEST(UpdateDownloads, FileNameIsTheLastPathSegmentWhenSafe) {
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
        // Letters of any script, and visible marks, are a name's own.
        {"https://h.org/files/%D7%A2%D7%93%D7%9B%D7%95%D7%9F.zip", "\u05E2\u05D3\u05DB\u05D5\u05DF.zip"},
        {"https://h.org/files/caf%C3%A9-%F0%9F%93%9D.zip", "caf\u00E9-\U0001F4DD.zip"},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(UpdateRules::downloadFileName(QUrl(QString::fromUtf8(url))), QString::fromUtf8(name))
            << url;
}

TEST(UpdateDownloads, PlainHttpOnlyFromAPlainHttpFeedsOwnHost) {
    const QUrl httpFeed(QStringLiteral("http://www.quorvel.test/updates/author.xml"));
    const QUrl httpsFeed(QStringLiteral("https://www.quorvel.test/updates/author.xml"));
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
    EXPECT_EQ(numberedFileName(QStringLiteral("a.zip"), 1), QStringLiteral("a.zip"));
    EXPECT_EQ(numberedFileName(QStringLiteral("a.zip"), 2), QStringLiteral("a (2).zip"));
    EXPECT_EQ(numberedFileName(QStringLiteral("Author-2.2.0.tar.gz"), 3),
              QStringLiteral("Author-2.2.0 (3).tar.gz"));
    EXPECT_EQ(numberedFileName(QStringLiteral("Author-2.2.0.dmg"), 2),
              QStringLiteral("Author-2.2.0 (2).dmg"));
    EXPECT_EQ(numberedFileName(QStringLiteral("README"), 2), QStringLiteral("README (2)"));
}

TEST(UpdateDownloads, KilobytesShowNoDigitForZeroAndGroupThousands) {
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
