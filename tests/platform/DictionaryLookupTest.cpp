#include "platform/DictionaryLookup.h"

#include <gtest/gtest.h>

// The dictionary program is found at run time: with none the lookup is not offered and starts nothing,
// with one it is started on the word, which travels inside the look-up option's own argument.

namespace {

struct Started {
    QString program;
    QStringList arguments;
};

// A search path holding the named programs under /usr/bin; every start is recorded and answers `starts`.
DictionaryLookup lookupWith(const QStringList& installed, QList<Started>& started, bool starts = true) {
    // The starter keeps a reference to `started`, so the list must outlive the returned lookup;
    // the tests declare it first. `installed` is copied, so a temporary list will do.
    return DictionaryLookup(
        [installed](const QString& name) {
            // A null path stands for "not installed".
            return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        },
        [&started, starts](const QString& program, const QStringList& arguments) {
            started.append({program, arguments});
            return starts;
        });
}

} // namespace

TEST(DictionaryLookup, WithoutADictionaryProgramNothingIsOfferedOrStarted) {
    QList<Started> started;
    // Programs are installed here, but neither counts as a dictionary.
    const DictionaryLookup none = lookupWith({QStringLiteral("dict"), QStringLiteral("xdg-open")}, started);
    EXPECT_FALSE(none.available());
    EXPECT_FALSE(none.lookUp(QStringLiteral("hello")));
    EXPECT_TRUE(started.isEmpty());
}

TEST(DictionaryLookup, TheProgramFoundIsStartedOnTheWord) {
    struct Case {
        const char* what;
        QStringList installed;
        QString word;
        QString program;
        QStringList arguments;
    };
    // In "the first of two" mate-dictionary is listed first and gnome-dictionary is still
    // expected: the lookup's own preference decides, not the order of `installed`.
    const Case cases[] = {
        {"the desktop's dictionary",
         {"gnome-dictionary"},
         "hello",
         "/usr/bin/gnome-dictionary",
         {"--look-up=hello"}},
        {"another desktop's", {"mate-dictionary"}, "world", "/usr/bin/mate-dictionary", {"--look-up=world"}},
        {"the first of two",
         {"mate-dictionary", "gnome-dictionary"},
         "word",
         "/usr/bin/gnome-dictionary",
         {"--look-up=word"}},
        {"a word like an option stays the option's argument",
         {"gnome-dictionary"},
         "--help",
         "/usr/bin/gnome-dictionary",
         {"--look-up=--help"}},
        {"blanks and quotes reach no shell",
         {"gnome-dictionary"},
         "it's; rm",
         "/usr/bin/gnome-dictionary",
         {"--look-up=it's; rm"}},
    };
    for (const Case& c : cases) {
        QList<Started> started;
        const DictionaryLookup lookup = lookupWith(c.installed, started);
        EXPECT_TRUE(lookup.available()) << c.what;
        EXPECT_TRUE(lookup.lookUp(c.word)) << c.what;
        // Stops the test before `started[0]` is read from an empty list.
        ASSERT_EQ(started.size(), 1) << c.what;
        EXPECT_EQ(started[0].program, c.program) << c.what;
        EXPECT_EQ(started[0].arguments, c.arguments) << c.what;
    }
}

TEST(DictionaryLookup, AProgramThatDoesNotStartIsReported) {
    QList<Started> started;
    const DictionaryLookup failing = lookupWith({QStringLiteral("gnome-dictionary")}, started, false);
    EXPECT_TRUE(failing.available());
    EXPECT_FALSE(failing.lookUp(QStringLiteral("hello")));
    // The attempt is recorded before the starter answers false, so one failed start counts as 1,
    // with no second try.
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(failing.lookUp(QString())) << "an empty word is never looked up";
    // This starter answers false to everything, so the count staying at 1 is what shows the empty
    // word never reached it.
    EXPECT_EQ(started.size(), 1);
}
