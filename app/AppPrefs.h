#pragma once

#include <QSize>
#include <QString>

class prefsClass;

// Every preference of the program with the one default that all its readers use, the preferences dialog
// included: a setting absent from the file shows in the dialog as the value the program then acts on.
namespace AppPrefs {

struct BooleanKey {
    const char* key;
    bool defaultValue;
};
struct TextKey {
    const char* key;
    const char* defaultValue;
};
struct IntegerKey {
    const char* key;
    qint32 defaultValue;
};
struct SizeKey {
    const char* key;
    int defaultWidth;
    int defaultHeight;
};

inline constexpr BooleanKey showInvisibles{"showinvisibles", true};
inline constexpr TextKey textFont{"textfont", "Monaco"};
inline constexpr IntegerKey textSize{"textsize", 14};
inline constexpr BooleanKey liveWordCount{"livewordcount", true};
inline constexpr BooleanKey checkForUpdatesOnLaunch{"checkforupdatesonlaunch", true};
inline constexpr BooleanKey openBlankDocumentOnLaunch{"openblankdocumentonlaunch", true};
inline constexpr BooleanKey useColorSyntaxing{"usecolorsyntaxing", true};
// Stored as a point: x the width, y the height, in pixels.
inline constexpr SizeKey defaultWindowSize{"defaultwindowsize", 600, 400};
// Lists of file references in their stored text form, newest or frontmost first.
inline constexpr char recentFiles[] = "recentfiles";
inline constexpr char openFileList[] = "openfilelist";

inline QString name(const char* key) {
    return QString::fromLatin1(key);
}

bool read(const prefsClass& prefs, const BooleanKey& key);
QString read(const prefsClass& prefs, const TextKey& key);
qint32 read(const prefsClass& prefs, const IntegerKey& key);
// A stored point that holds no size (a hand-edited value, or a width or height below 1) gives the default.
QSize read(const prefsClass& prefs, const SizeKey& key);

void write(prefsClass& prefs, const BooleanKey& key, bool value);
void write(prefsClass& prefs, const TextKey& key, const QString& value);
void write(prefsClass& prefs, const IntegerKey& key, qint32 value);
void write(prefsClass& prefs, const SizeKey& key, QSize value);

// Puts the defaults of the settings that a first start needs into the store (in memory only): invisibles,
// font, size, live word count and the update check at launch.
void setDefaults(prefsClass& prefs);

} // namespace AppPrefs
