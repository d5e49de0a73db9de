/*
 * Exercises the file side of vorlLibrary on real files in a temporary folder. Many tests put raw
 * bytes on disk, call a reading or writing method and compare text, bytes or counts; some also
 * hand the format that readText reports to writeText, which shows what a file turns into when it
 * is opened and saved. Failures come back as a false or empty result, an exception, a reason
 * string or the last error, which later calls overwrite. The remaining tests cover folder
 * listings, the choice of backup names and file references stored as text.
 */
#include "app/vorlLibrary.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "support/FaultInjection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileUtilities : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with an empty folder and
    // can reuse names such as "file.md"; the folder goes when the fixture is destroyed.
    QTemporaryDir temp;

    QString path(const QString& name) const { return temp.filePath(name); }

    // The file has to be open for setFileTime to work, and ReadWrite opens it without cutting its
    // content. A failed ASSERT here leaves only this helper, and the calling test goes on.
    static void setModified(const QString& file, const QDateTime& when) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
};

TEST_F(FileUtilities, ReadTextTurnsEveryLineEndingIntoThePlatformOne) {
    // A CR LF pair counts as one line end, so the two pairs after "d" give one empty line;
    // counting each character would give three.
    putBytes(path("mixed.md"), "a\r\nb\rc\nd\r\n\r\ne");
    bool ok = false;
    EXPECT_EQ(vorlLibrary::readText(path("mixed.md"), nullptr, &ok), QStringLiteral("a\nb\nc\nd\n\ne"));
    EXPECT_TRUE(ok);
}

TEST_F(FileUtilities, WriteTextWritesTheChosenLineEndingAndNothingMore) {
    // The text mixes all three line ends, and each must come out as a single "\n" on disk. No line
    // end is added after the last "d".
    const QString text = QStringLiteral("a\r\nb\rc\nd");
    ASSERT_TRUE(vorlLibrary::writeText(path("unix.md"), text, nullptr, true));
    EXPECT_EQ(bytesOf(path("unix.md")), QByteArray("a\nb\nc\nd"));

    // Paragraphs joined with carriage returns, as the editor gives its text, become platform lines.
    ASSERT_TRUE(vorlLibrary::writeText(path("platform.md"), QStringLiteral("a\r\rb \u00e9"), nullptr, false));
    EXPECT_EQ(bytesOf(path("platform.md")), QByteArray("a\n\nb \xc3\xa9"));
}

TEST_F(FileUtilities, WriteTextReplacesTheWholeFileAndClearsTheError) {
    putBytes(path("old.md"), "a much longer old content that must not survive");
    // This failure comes first on purpose: it leaves -1 as the last error, so the 0 checked after
    // the next write proves that a successful write resets it.
    ASSERT_FALSE(vorlLibrary::writeText(path("missing-folder/x.md"), QStringLiteral("x")));
    ASSERT_EQ(vorlLibrary::lastError(), -1);

    ASSERT_TRUE(vorlLibrary::writeText(path("old.md"), QStringLiteral("new")));
    EXPECT_EQ(bytesOf(path("old.md")), QByteArray("new"));
    EXPECT_EQ(vorlLibrary::lastError(), 0);
    EXPECT_TRUE(vorlLibrary::lastErrorMessage().isEmpty());
}

TEST_F(FileUtilities, TextThatIsNotUtf8SurvivesOpeningAndSaving) {
    // Windows Latin 1 bytes, including the five it leaves undefined, and a truncated UTF-8 sequence.
    const QByteArray original("caf\xe9 \x80 5\x81\x8d\x8f\x90\x9d na\xefve \xc3");
    putBytes(path("latin.md"), original);

    // Each byte that is not UTF-8 becomes one character: 0x80 the euro sign, the five undefined
    // bytes the control characters of the same number, and the cut-off 0xc3 at the end U+00C3. No
    // byte turns into a replacement character, which could not be turned back.
    const QString text = vorlLibrary::readText(path("latin.md"));
    EXPECT_EQ(text, QStringLiteral("caf\u00e9 \u20ac 5\u0081\u008d\u008f\u0090\u009d na\u00efve \u00c3"));

    ASSERT_TRUE(vorlLibrary::writeText(path("saved.md"), text));
    EXPECT_EQ(vorlLibrary::readText(path("saved.md")), text);
    // Every byte of the original can be recovered from what was saved.
    QStringEncoder toWindowsLatin1("windows-1252");
    // This works only because the reading gave every byte a character of its own, so encoding the
    // text as windows-1252 maps each one back to the byte it came from.
    EXPECT_EQ(QByteArray(toWindowsLatin1.encode(vorlLibrary::readText(path("saved.md")))), original);
}

TEST_F(FileUtilities, StrayBytesInAUtf8FileAreReadAloneAndSaid) {
    // Each file is read, then written back in the format it was read in: every UTF-8 letter comes back as it
    // was, and each stray byte as the UTF-8 of its Windows Latin 1 character.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
        // Counts bytes, not broken sequences. In "broken sequences among letters" the cut-off
        // sequence gives 2, the lone continuation byte 1, the overlong form 2 and the surrogate 3,
        // which makes 8.
        qsizetype bytesNotUtf8;
        // What the file holds after one reading and one writing. It differs from the original only
        // at the stray bytes, which become longer: 0xe9 is saved as 0xc3 0xa9.
        QByteArray saved;
    } cases[] = {
        {"UTF-8 throughout", "caf\xc3\xa9 \xe2\x82\xac", QStringLiteral("caf\u00e9 \u20ac"), 0,
         "caf\xc3\xa9 \xe2\x82\xac"},
        {"one stray byte", "caf\xc3\xa9 and one stray \xe9 byte",
         QStringLiteral("caf\u00e9 and one stray \u00e9 byte"), 1, "caf\xc3\xa9 and one stray \xc3\xa9 byte"},
        // Curly quotes from an older file outnumber the article's own accented letters.
        {"an accent and two curly quotes", "Caf\xc3\xa9 society, \x93quoted\x94 text\n",
         QStringLiteral("Caf\u00e9 society, \u201cquoted\u201d text\n"), 2,
         "Caf\xc3\xa9 society, \xe2\x80\x9cquoted\xe2\x80\x9d text\n"},
        {"an accent and two stray letters", "\xc3\xa9t\xe9 \xe0 la",
         QStringLiteral("\u00e9t\u00e9 \u00e0 la"), 2, "\xc3\xa9t\xc3\xa9 \xc3\xa0 la"},
        {"three letters and four curly quotes",
         "\x93\xc3\xbc"
         "ber\x94 \x91na\xc3\xafve\x92 \xc3\xa9t\xc3\xa9",
         QStringLiteral("\u201c\u00fc"
                        "ber\u201d \u2018na\u00efve\u2019 \u00e9t\u00e9"),
         4,
         "\xe2\x80\x9c\xc3\xbc"
         "ber\xe2\x80\x9d \xe2\x80\x98na\xc3\xafve\xe2\x80\x99 \xc3\xa9t\xc3\xa9"},
        {"an emoji and two stray bytes", "\xf0\x9f\x98\x80 \x96 caf\xe9",
         QStringLiteral("\U0001F600 \u2013 caf\u00e9"), 2, "\xf0\x9f\x98\x80 \xe2\x80\x93 caf\xc3\xa9"},
        // A sequence cut short, a lone continuation byte, an overlong form and a surrogate are no UTF-8:
        // each of their bytes is read alone, the letters around them as UTF-8.
        {"broken sequences among letters",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \xe2\x82| \x80 \xc0\xaf \xed\xa0\x80 "
         "\xf0\x9f\x98\x80",
         QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9 \u00e2\u201a| \u20ac \u00c0\u00af "
                        "\u00ed\u00a0\u20ac \U0001F600"),
         8,
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa2\xe2\x80\x9a| \xe2\x82\xac "
         "\xc3\x80\xc2\xaf \xc3\xad\xc2\xa0\xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a UTF-8 mark says UTF-8 whatever follows", "\xef\xbb\xbfna\xefve \xe9t\xe9",
         QStringLiteral("na\u00efve \u00e9t\u00e9"), 3, "\xef\xbb\xbfna\xc3\xafve \xc3\xa9t\xc3\xa9"},
        // A file in Windows Latin 1 without a well-formed sequence reads as it would read whole in it.
        {"Windows Latin 1 throughout", "\xc9t\xe9 caf\xe9 na\xefve \x93\x85\x94",
         QStringLiteral("\u00c9t\u00e9 caf\u00e9 na\u00efve \u201c\u2026\u201d"), 7,
         "\xc3\x89t\xc3\xa9 caf\xc3\xa9 na\xc3\xafve \xe2\x80\x9c\xe2\x80\xa6\xe2\x80\x9d"},
        // Its chance pairs are UTF-8 ("\xc9\x94" is U+0254), as they would be in any article.
        {"a chance pair in Windows Latin 1", "\xc9T\xc9\x94 caf\xe9",
         QStringLiteral("\u00c9T\u0254 caf\u00e9"), 2, "\xc3\x89T\xc9\x94 caf\xc3\xa9"},
        {"Windows line ends", "caf\xc3\xa9\r\n\x93quoted\x94\r\n",
         QStringLiteral("caf\u00e9\n\u201cquoted\u201d\n"), 2,
         "caf\xc3\xa9\r\n\xe2\x80\x9cquoted\xe2\x80\x9d\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putBytes(path("file.md"), c.bytes);
        vorlLibrary::TextDecoding decoding;
        // No reading can give -1, so the 0 expected of the first case must have been set by
        // readText and cannot be left over.
        decoding.bytesNotUtf8 = -1;
        const QString text = vorlLibrary::readText(path("file.md"), nullptr, nullptr, &decoding);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(decoding.bytesNotUtf8, c.bytesNotUtf8);
        // The text itself holds "\n" and no mark. The CR LF and the UTF-8 mark reach the saved
        // file through the format, so dropping that argument would lose them.
        ASSERT_TRUE(vorlLibrary::writeText(path("saved.md"), text, {decoding.format}));
        EXPECT_EQ(bytesOf(path("saved.md")), c.saved);
    }
}

TEST_F(FileUtilities, ReadTextTellsTheFormatThatWritesTheFileBack) {
    using vorlLibrary::LineEnding;
    // Builds a UTF-16 file: the byte order mark first, then two bytes for each unit in the chosen
    // order. The loop stops at the terminating zero unit, so the text cannot contain a NUL.
    const auto utf16 = [](const char16_t* text, bool bigEndian) {
        QByteArray bytes = bigEndian ? QByteArray("\xfe\xff") : QByteArray("\xff\xfe");
        for (const char16_t* c = text; *c; ++c) {
            // For U+00E9 the high byte is 0x00 and the low byte 0xe9, which gives e9 00 in
            // little-endian order and 00 e9 in big-endian order.
            const char high = char(*c >> 8);
            const char low = char(*c & 0xff);
            // The explicit length of 1 keeps a zero byte; an array made from a plain C string
            // would end at it.
            bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                               : QByteArray{&low, 1} + QByteArray{&high, 1};
        }
        return bytes;
    };
    // The length is given because the mark ends in two zero bytes. Each character below becomes
    // its own byte and three zeros, little-endian UTF-32, which holds for ASCII only: 'a' becomes
    // 61 00 00 00.
    QByteArray utf32("\xff\xfe\0\0", 4);
    for (const char c : QByteArray("a\r\nb\r\n"))
        utf32 += QByteArray(1, c) + QByteArray(3, '\0');
    // In the case "CR LF across looks" the CRs stand at indexes 7 and 23 and their LFs at 8 and
    // 24, so both pairs straddle a multiple of eight. If such a pair were taken for two line ends,
    // both the chosen ending and the count would change.
    const struct {
        const char* name;
        QByteArray bytes;
        LineEnding ending;
        bool mark;
        // The number of line ends that differ from the chosen kind, and so change on saving.
        // "mostly LF" has three LF, one CR LF and one CR: LF wins and 2 are left over.
        qsizetype otherLineEnds;
        // Names the encoding when the file was UTF-16 or UTF-32, and is empty for UTF-8. Such
        // files come back in UTF-8, so their saved bytes differ from the original even where the
        // text is the same.
        QString otherUnicode;
        QByteArray saved; // what writing the text in that format gives
    } cases[] = {
        {"LF", "a\nb\n", LineEnding::LF, false, 0, {}, "a\nb\n"},
        {"CR LF", "a\r\n\r\nb", LineEnding::CRLF, false, 0, {}, "a\r\n\r\nb"},
        {"CR", "a\rb\r", LineEnding::CR, false, 0, {}, "a\rb\r"},
        {"no line end", "a", vorlLibrary::platformLineEnd, false, 0, {}, "a"},
        {"UTF-8 mark and CR LF",
         "\xef\xbb\xbf# T\xc3\xadtulo\r\ntext\r\n",
         LineEnding::CRLF,
         true,
         0,
         {},
         "\xef\xbb\xbf# T\xc3\xadtulo\r\ntext\r\n"},
        {"a UTF-8 mark alone", "\xef\xbb\xbf", vorlLibrary::platformLineEnd, true, 0, {}, "\xef\xbb\xbf"},
        // Lines that end in more than one way end as most of them do, the first kind on a tie.
        {"mostly CR LF", "a\r\nb\nc\r\nd\r\n", LineEnding::CRLF, false, 1, {}, "a\r\nb\r\nc\r\nd\r\n"},
        {"mostly LF", "a\r\nb\nc\rd\ne\n", LineEnding::LF, false, 2, {}, "a\nb\nc\nd\ne\n"},
        {"a tie", "a\nb\r\nc", LineEnding::LF, false, 1, {}, "a\nb\nc"},
        {"a tie the other way", "a\r\nb\nc", LineEnding::CRLF, false, 1, {}, "a\r\nb\r\nc"},
        // Long lines are looked through several characters at a time: a CR LF split between two looks.
        {"CR LF across looks",
         "abcdefg\r\nabcdefghijklmn\r\nxyz\n",
         LineEnding::CRLF,
         false,
         1,
         {},
         "abcdefg\r\nabcdefghijklmn\r\nxyz\r\n"},
        // A UTF-16 or UTF-32 file is written back in UTF-8, marked as Unicode still.
        {"UTF-16 little-endian", utf16(u"\u00e9t\u00e9\r\nx\r\n", false), LineEnding::CRLF, true, 0,
         QStringLiteral("UTF-16"), "\xef\xbb\xbf\xc3\xa9t\xc3\xa9\r\nx\r\n"},
        {"UTF-16 big-endian", utf16(u"a\nb", true), LineEnding::LF, true, 0, QStringLiteral("UTF-16"),
         "\xef\xbb\xbf"
         "a\nb"},
        {"UTF-32", utf32, LineEnding::CRLF, true, 0, QStringLiteral("UTF-32"),
         "\xef\xbb\xbf"
         "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putBytes(path("file.md"), c.bytes);
        vorlLibrary::TextDecoding decoding;
        const QString text = vorlLibrary::readText(path("file.md"), nullptr, nullptr, &decoding);
        // Line ends and the mark are reported in the format only. A CR or U+FEFF left in the text
        // would be written a second time or turn up in the middle of a document.
        EXPECT_FALSE(text.contains(u'\r'));
        EXPECT_FALSE(text.contains(QChar(0xfeff)));
        EXPECT_EQ(decoding.format.lineEnding, c.ending);
        EXPECT_EQ(decoding.format.utf8Mark, c.mark);
        EXPECT_EQ(decoding.otherLineEnds, c.otherLineEnds);
        EXPECT_EQ(decoding.otherUnicode, c.otherUnicode);
        EXPECT_EQ(decoding.bytesNotUtf8, 0);
        // Writing uses one line ending throughout, so a file with mixed ends is evened out here,
        // while one with a single kind comes back byte for byte if it was UTF-8.
        ASSERT_TRUE(vorlLibrary::writeText(path("saved.md"), text, {decoding.format}));
        EXPECT_EQ(bytesOf(path("saved.md")), c.saved);
    }
}

TEST_F(FileUtilities, ReadTextHonoursByteOrderMarks) {
    putBytes(path("bom8.md"), "\xef\xbb\xbf\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(vorlLibrary::readText(path("bom8.md")), QStringLiteral("\u00e9t\u00e9"));

    // The mark takes 2 bytes and the four units 8, hence the length of 10. The literal is split
    // after \xfe because the letter "a" is a hex digit and would be read as part of the escape.
    // The pair CR LF, here two 16-bit units, still becomes one "\n".
    putBytes(path("bom16.md"), QByteArray("\xff\xfe"
                                          "a\0\r\0\n\0\xe9\0",
                                          10));
    EXPECT_EQ(vorlLibrary::readText(path("bom16.md")), QStringLiteral("a\n\u00e9"));
}

TEST_F(FileUtilities, DamagedUtf16AndUtf32AreReadAsReplacementCharactersAndCounted) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
        // One for each replacement character put in the text. In the UTF-32 case the units after
        // "a" are 0x110000, which is past the last code point, the surrogate 0xD800, a valid
        // U+1F600, and two bytes of a unit that needs four: 3 pieces. Of two high halves before a
        // low one, only the first is lone, as the second forms U+10000 with the low half.
        qsizetype pieces;
    } cases[] = {
        {"a pair whole",
         QByteArray("\xff\xfe"
                    "a\0\x3d\xd8\x00\xde",
                    8),
         QStringLiteral("a\U0001F600"), 0},
        {"a lone high half",
         QByteArray("\xff\xfe"
                    "a\0\x00\xd8"
                    "b\0",
                    8),
         QStringLiteral("a\uFFFDb"), 1},
        {"a lone low half",
         QByteArray("\xff\xfe"
                    "a\0\x00\xdc"
                    "b\0",
                    8),
         QStringLiteral("a\uFFFDb"), 1},
        {"a high half last",
         QByteArray("\xff\xfe"
                    "a\0\x00\xd8",
                    6),
         QStringLiteral("a\uFFFD"), 1},
        {"two high halves before a low one", QByteArray("\xff\xfe\x00\xd8\x00\xd8\x00\xdc", 8),
         QStringLiteral("\uFFFD\U00010000"), 1},
        {"an odd last byte",
         QByteArray("\xff\xfe"
                    "a\0b",
                    5),
         QStringLiteral("a\uFFFD"), 1},
        {"big-endian, a lone half and an odd byte", QByteArray("\xfe\xff\0a\xd8\x00\0b\0", 9),
         QStringLiteral("a\uFFFDb\uFFFD"), 2},
        {"UTF-32 beyond U+10FFFF, a surrogate and a cut unit",
         QByteArray("\xff\xfe\0\0"
                    "a\0\0\0"
                    "\0\0\x11\0"
                    "\x00\xd8\0\0"
                    "\x00\xf6\x01\0"
                    "b\0",
                    22),
         QStringLiteral("a\uFFFD\uFFFD\U0001F600\uFFFD"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putBytes(path("file.md"), c.bytes);
        vorlLibrary::TextDecoding decoding;
        EXPECT_EQ(vorlLibrary::readText(path("file.md"), nullptr, nullptr, &decoding), c.text);
        EXPECT_EQ(decoding.piecesNotUnicode, c.pieces);
    }
}

TEST_F(FileUtilities, AGlanceAtAFileTakesItsSizeAndFirstBytesOnly) {
    // A pipe that nobody writes to: a glance that opened it and waited for data would hang the
    // test, so its kind has to be known before anything is read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.md")).constData(), 0600), 0);
    putBytes(path("text.md"), "# notes\n");
    putBytes(path("utf16.md"), QByteArray("\xff\xfe"
                                          "a\0b\0",
                                          6));
    putBytes(path("binary"), QByteArray("\x7f"
                                        "ELF\x02\0\0",
                                        7));
    // A NUL past the bytes looked at is for the reading to find.
    putBytes(path("late.md"), QByteArray(64 * 1024, 'a') + QByteArray(1, '\0'));
    // Sparse: 4 GB of NUL bytes on no disk, which a read of the whole would never get through.
    putBytes(path("disk.img"), QByteArray());
    // The cast comes first so that the product is worked out in 64 bits; 4294967296 does not fit
    // in an int. Growing the file this way writes no data.
    ASSERT_TRUE(QFile::resize(path("disk.img"), qint64(4) * 1024 * 1024 * 1024));
    const struct {
        const char* name;
        bool regular;
        // The size in bytes, or -1 for what is absent or no regular file, so that an empty file
        // with size 0 stays distinct from both.
        qint64 size;
        // Whether a NUL byte was found among the first bytes. utf16.md contains zero bytes and
        // still expects false, since under its mark they are halves of letters. late.md has its
        // only NUL at offset 65536, just outside the part that is looked at.
        bool nulBytes;
    } cases[] = {
        {"text.md", true, 8, false},
        {"utf16.md", true, 6, false},
        {"binary", true, 7, true},
        {"late.md", true, 64 * 1024 + 1, false},
        {"disk.img", true, qint64(4) * 1024 * 1024 * 1024, true},
        {"pipe.md", false, -1, false},
        {"absent.md", false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vorlLibrary::FileGlance glance = vorlLibrary::glanceAt(path(QString::fromLatin1(c.name)));
        EXPECT_EQ(glance.regular, c.regular);
        EXPECT_EQ(glance.size, c.size);
        EXPECT_EQ(glance.nulBytes, c.nulBytes);
    }
    EXPECT_FALSE(vorlLibrary::glanceAt(temp.path()).regular);
}

TEST_F(FileUtilities, ReadTextOfWhatIsNoReadableFileIsEmptyAndSaysSo) {
    // Starts as true, and is set to true again before the folder is read, so that each false below
    // has to come from readText itself.
    bool ok = true;
    EXPECT_TRUE(vorlLibrary::readText(path("absent.md"), nullptr, &ok).isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(vorlLibrary::readText(temp.path(), nullptr, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(vorlLibrary::readText(QString()).isEmpty());
    // A pipe without a writer would block the reader for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.md")).constData(), 0600), 0);
    EXPECT_TRUE(vorlLibrary::readText(path("pipe.md"), nullptr, &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST_F(FileUtilities, ReadTextTakesAGivenEncodingAsIs) {
    // With an encoding given, no guessing takes place: as windows-1252 the same two bytes would be
    // a capital Z with caron and a capital O with grave. An unknown encoding name throws when
    // reading, while writeText answers the same name with false.
    putBytes(path("roman.txt"), "\x8e\xd2");
    EXPECT_EQ(vorlLibrary::readText(path("roman.txt"), "macintosh"), QStringLiteral("\u00e9\u201c"));
    EXPECT_THROW(vorlLibrary::readText(path("roman.txt"), "no-such-encoding"), std::invalid_argument);
}

// Tried without root's privileges, which ignore folder permissions.
TEST_F(FileUtilities, FailedWriteToReadOnlyFolderIsReportedAndKeepsTheOldFile) {
    putBytes(path("doc.md"), "precious");
    // Mode 0555 takes away the right to add, replace or remove names in the folder, even for its
    // owner. The mode of doc.md itself is left alone.
    chmod(QFile::encodeName(temp.path()).constData(), 0555);
    // The checks stay outside the lambda, and its outcome comes back as one string: either the
    // skip mark with a reason, or the reason, the last error and its message joined by " / ".
    const std::string report = faults::runInChild([&]() -> std::string {
        if (!faults::dropPrivileges())
            return faults::skipMark + "root's privileges cannot be given up";
        QString reason;
        if (vorlLibrary::writeText(path("doc.md"), QStringLiteral("replacement"), nullptr, false, &reason))
            return "written";
        return reason.toStdString() + " / " + QString::number(vorlLibrary::lastError()).toStdString() + " / " +
               vorlLibrary::lastErrorMessage().toStdString();
    });
    // The rights come back before anything below can leave the test, as GTEST_SKIP does; without
    // them the temporary folder could not be emptied and removed.
    chmod(QFile::encodeName(temp.path()).constData(), 0700);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the report begins with the mark.
    if (report.rfind(faults::skipMark, 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "Permission denied / -1 / Unknown Exception. File not saved.");
    EXPECT_EQ(bytesOf(path("doc.md")), QByteArray("precious"));
}

// A write that fails (here by the process's file-size limit, as on a full disk) must leave the old file whole,
// even for a user whom folder permissions do not stop, and say why. A text smaller than one write buffer used
// to fail only at the end, where the cut-off file still replaced the old one and the save counted as done.
TEST_F(FileUtilities, WriteFailingOnAFullDiskKeepsTheOldFileAndSaysWhy) {
    putBytes(path("doc.md"), "precious");
    // Both lengths pass the limit of 4096 bytes set below: 5000 is the small text that fails only
    // at the end, and 262144 fails while the text is still being written.
    for (const qsizetype length : {5000, 256 * 1024}) {
        SCOPED_TRACE(length);
        const QString text(length, u'x');
        QString reason;
        bool written = false;
        {
            // The limit lasts as long as this object. The inner block ends it before the checks,
            // which may have to write output of their own.
            const faults::FileSizeLimit limit(4096);
            written = vorlLibrary::writeText(path("doc.md"), text, nullptr, false, &reason);
        }

        EXPECT_FALSE(written);
        EXPECT_EQ(reason, QStringLiteral("File too large"));
        EXPECT_EQ(vorlLibrary::lastError(), -1);
        EXPECT_EQ(bytesOf(path("doc.md")), QByteArray("precious"));
        // Hidden files are listed too, so a half-written file left beside the old one under a
        // dotted name would also fail the test.
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("doc.md")});
    }
}

TEST_F(FileUtilities, TextTheEncodingCannotHoldIsNotSavedHalfLost) {
    putBytes(path("doc.txt"), "precious");
    // U+4E2D has no byte in windows-1252. Writing a substitute would lose the character without a
    // word, so the call fails and the old file stays as it was.
    EXPECT_FALSE(vorlLibrary::writeText(path("doc.txt"), QStringLiteral("\u4e2d"), "windows-1252"));
    EXPECT_EQ(bytesOf(path("doc.txt")), QByteArray("precious"));
    EXPECT_FALSE(vorlLibrary::writeText(path("doc.txt"), QStringLiteral("x"), "no-such-encoding"));
    EXPECT_EQ(bytesOf(path("doc.txt")), QByteArray("precious"));

    // The counterpart of the two failures: U+00E9 does fit and is saved as the single byte 0xe9,
    // not as the two bytes of UTF-8.
    ASSERT_TRUE(vorlLibrary::writeText(path("doc.txt"), QStringLiteral("\u00e9"), "windows-1252"));
    EXPECT_EQ(bytesOf(path("doc.txt")), QByteArray("\xe9"));
}

TEST_F(FileUtilities, GetLinesSplitsAtLineEndings) {
    // Three line ends split the text into four items, the last one empty because nothing follows
    // the final "\n". A file without any bytes gives an empty list instead of one empty line, just
    // as an absent file does.
    putBytes(path("words.txt"), "alpha\r\nbeta\rgamma\n");
    EXPECT_EQ(
        vorlLibrary::getLines(path("words.txt")),
        (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma"), QString()}));
    putBytes(path("empty.txt"), "");
    EXPECT_TRUE(vorlLibrary::getLines(path("empty.txt")).isEmpty());
    EXPECT_TRUE(vorlLibrary::getLines(path("absent.txt")).isEmpty());
}

TEST_F(FileUtilities, ContentsFiltersBySuffixFoldersAndVisibility) {
    for (const char* name : {"Notes.MD", "a.txt", "page.html", ".hidden.md"})
        putBytes(path(QString::fromLatin1(name)), "x");
    ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("sub")));

    // Cuts the absolute paths that contents returns down to file names. value() throws if there is
    // no list at all, so a missing result cannot pass for an empty one.
    const auto names = [](const std::optional<QStringList>& items) {
        QStringList result;
        for (const QString& item : items.value())
            result.append(QFileInfo(item).fileName());
        return result;
    };
    // The comparison includes the order, in which the capital "N" comes before the small "a".
    // Notes.MD also shows that the suffix ".md" matches whatever its letter case.
    const QStringList wanted{QStringLiteral("Notes.MD"), QStringLiteral("a.txt"), QStringLiteral("sub")};
    EXPECT_EQ(names(vorlLibrary::contents(temp.path(), QStringLiteral(".md .txt #FOLDER#"), true)), wanted);
    // With false as the last argument hidden names are included. The folder "sub" is missing
    // because the filter does not contain #FOLDER#.
    EXPECT_EQ(names(vorlLibrary::contents(temp.path(), QStringLiteral(".md"), false)),
              (QStringList{QStringLiteral(".hidden.md"), QStringLiteral("Notes.MD")}));
    // An empty filter lets everything visible through, folders included: three files and "sub"
    // make 4, with .hidden.md left out.
    EXPECT_EQ(names(vorlLibrary::contents(temp.path(), QString(), true)).size(), 4);
    // Two blanks in a row make an empty suffix, which every name ends with.
    EXPECT_EQ(names(vorlLibrary::contents(temp.path(), QStringLiteral(".md  .txt"), true)).size(), 4);

    const auto item = vorlLibrary::contents(temp.path(), QStringLiteral(".txt"), true);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(0), QFileInfo(path("a.txt")).absoluteFilePath());

    // No list at all is the answer for an absent folder, for a plain file and for an empty path. A
    // folder that merely holds nothing suitable is a different case.
    EXPECT_FALSE(vorlLibrary::contents(path("absent"), QString(), true));
    EXPECT_FALSE(vorlLibrary::contents(path("a.txt"), QString(), true));
    EXPECT_FALSE(vorlLibrary::contents(QString(), QString(), true));
}

TEST_F(FileUtilities, BackupFileTakesTheFirstFreeNumber) {
    // Number 001 is taken, so 002 is the first free one within the limit of 3 passed below.
    putBytes(path("notes 001.md"), "x");
    EXPECT_EQ(vorlLibrary::returnBackupFile(temp.path(), QStringLiteral("notes.md"), 3),
              path("notes 002.md"));
    EXPECT_FALSE(QFileInfo::exists(path("notes 002.md"))) << "the file is named, not created";

    // A name without a dot counts wholly as the suffix. The part before the number is then empty,
    // and the result starts with a blank: " 001." followed by "abc".
    EXPECT_EQ(vorlLibrary::returnBackupFile(temp.path(), QStringLiteral("abc"), 1), path(" 001.abc"));
    // Everything before the last dot names the document, so these two keep their backups apart.
    EXPECT_EQ(vorlLibrary::returnBackupFile(temp.path(), QStringLiteral("draft.notes.md"), 1),
              path("draft.notes 001.md"));

    // A missing folder is created by the call, although the backup file in it is only named.
    const QString fresh = path("Backups");
    EXPECT_EQ(vorlLibrary::returnBackupFile(fresh, QStringLiteral("abc"), 1),
              fresh + QStringLiteral("/ 001.abc"));
    EXPECT_TRUE(QFileInfo(fresh).isDir());
}

TEST_F(FileUtilities, BackupFileReusesTheOldestOfItsOwnFiles) {
    const QDateTime now = QDateTime::currentDateTime();
    putBytes(path("notes 001.md"), "1");
    putBytes(path("notes 002.md"), "2");
    putBytes(path("notes 003.md"), "3");
    putBytes(path("other 001.md"), "someone else's");
    // All three numbers allowed by the limit are in use, so the file changed longest ago is
    // reused: 002, at 300 seconds. "other 001.md" is far older at 9000 seconds but belongs to
    // another document and must not be picked.
    setModified(path("notes 001.md"), now.addSecs(-100));
    setModified(path("notes 002.md"), now.addSecs(-300));
    setModified(path("notes 003.md"), now.addSecs(-200));
    setModified(path("other 001.md"), now.addSecs(-9000));

    EXPECT_EQ(vorlLibrary::returnBackupFile(temp.path(), QStringLiteral("notes.md"), 3),
              path("notes 002.md"));
}

// Every window keeps one backup, " 001." + its name, in the one shared Backups folder: a window whose own
// file is still there gets that file back, never another window's older one.
TEST_F(FileUtilities, BackupFileNeverHandsOutAnotherDocumentsBackup) {
    const QDateTime now = QDateTime::currentDateTime();
    putBytes(path(" 001.aaaaaaaaaaaaaaaaaaaa"), "window A's work");
    putBytes(path(" 001.bbbbbbbbbbbbbbbbbbbb"), "window B's work");
    // A's file is an hour old and B's only 30 seconds. Choosing the oldest file in the folder
    // would give B the name of A's backup, and B's next save would overwrite A's work.
    setModified(path(" 001.aaaaaaaaaaaaaaaaaaaa"), now.addSecs(-3600));
    setModified(path(" 001.bbbbbbbbbbbbbbbbbbbb"), now.addSecs(-30));

    EXPECT_EQ(vorlLibrary::returnBackupFile(temp.path(), QStringLiteral("bbbbbbbbbbbbbbbbbbbb"), 1),
              path(" 001.bbbbbbbbbbbbbbbbbbbb"));
    EXPECT_EQ(vorlLibrary::returnBackupFile(temp.path(), QStringLiteral("cccccccccccccccccccc"), 1),
              path(" 001.cccccccccccccccccccc"));
    // With its own file written just now (not before the present moment) there is nothing to hand out.
    setModified(path(" 001.bbbbbbbbbbbbbbbbbbbb"), now.addSecs(60));
    EXPECT_TRUE(
        vorlLibrary::returnBackupFile(temp.path(), QStringLiteral("bbbbbbbbbbbbbbbbbbbb"), 1).isEmpty());
    // A limit of 0 leaves no number to use, so the result is empty even though an old file of this
    // name exists.
    EXPECT_TRUE(
        vorlLibrary::returnBackupFile(temp.path(), QStringLiteral("aaaaaaaaaaaaaaaaaaaa"), 0).isEmpty());
}

TEST_F(FileUtilities, BackupFileWithoutAFolderToWorkInIsNone) {
    putBytes(path("plain"), "x");
    EXPECT_TRUE(vorlLibrary::returnBackupFile(path("plain"), QStringLiteral("abc"), 1).isEmpty());
    EXPECT_TRUE(vorlLibrary::returnBackupFile(QString(), QStringLiteral("abc"), 1).isEmpty());
    // A name with a path in it is refused, because joined to the folder it would point to a file
    // outside it.
    EXPECT_TRUE(vorlLibrary::returnBackupFile(temp.path(), QStringLiteral("../escape.md"), 1).isEmpty());
}

TEST_F(FileUtilities, FileReferenceTextRoundTrips) {
    // Long enough for the stored text to need more than one line, and with accented letters so
    // that the path's encoding has to survive the round trip as well.
    const QString deep = path(QStringLiteral("a folder with a rather long name/n\u00f6tes \u00e9t\u00e9.md"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(deep).path()));
    putBytes(deep, "x");

    const QString stored = vorlLibrary::asString(deep);
    const QStringList lines = stored.split(u'\n');
    // With a single line the loop below would not test the wrapping at all, so the test stops here
    // in that case.
    ASSERT_GT(lines.size(), 1);
    // Compares two truth values: a line has exactly 76 characters if and only if another line
    // follows it. In Base64 that is 57 bytes of the path for each full line.
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].size() == 76, i + 1 < lines.size())
            << "line " << i << " of " << stored.toStdString();
    EXPECT_EQ(vorlLibrary::fromString(stored), QFileInfo(deep).absoluteFilePath());

    // The preferences file may re-indent continuation lines and change their line breaks.
    QString reindented = stored;
    // Blanks, tabs of indentation and line breaks around or between the lines carry no meaning, so
    // fromString has to pass over them and find the same path.
    reindented.replace(u'\n', QStringLiteral("\r\n      "));
    EXPECT_EQ(vorlLibrary::fromString(QStringLiteral("  ") + reindented + QStringLiteral("\n")),
              QFileInfo(deep).absoluteFilePath());

    // Only an existing file can be turned into a reference; for an absent one and for an empty
    // path the text is empty.
    EXPECT_TRUE(vorlLibrary::asString(path("absent.md")).isEmpty());
    EXPECT_TRUE(vorlLibrary::asString(QString()).isEmpty());
}

TEST(FileReferenceText, BadTextResolvesToNothing) {
    // Apart from the blank texts and the two with unusable bytes, these contain a character
    // outside the Base64 alphabet, or padding in the middle or on its own. Qt's decoder skips such
    // characters by default, which could produce a wrong path, so the whole text has to be
    // rejected.
    const QString cases[] = {
        QString(),
        QStringLiteral("   \n"),
        QStringLiteral("!!!!"),
        QStringLiteral("/w=="), // 0xff: not UTF-8
        QStringLiteral("AA=="), // a NUL byte
        QStringLiteral("L3Rtc\u00e9"),
        QStringLiteral("L3R=tcA=="),
        QStringLiteral("==="),
    };
    for (const QString& text : cases)
        EXPECT_TRUE(vorlLibrary::fromString(text).isEmpty()) << text.toStdString();
}

TEST(FileReferenceText, RelativeDataResolvesAgainstTheCurrentFolder) {
    // The stored data is a bare file name, so the folder it resolves to depends on where the
    // process runs. Nothing here creates notes.md; only the path is compared.
    const QString stored = QString::fromLatin1(QByteArray("notes.md").toBase64());
    EXPECT_EQ(vorlLibrary::fromString(stored), QDir::current().absoluteFilePath(QStringLiteral("notes.md")));
}

} // namespace
