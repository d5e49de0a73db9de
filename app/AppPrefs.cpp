/*
 * Reads and writes single settings in the preferences store. The type of the key picks the
 * overload, and with it the stored form: boolean, text, integer or point. A read hands the key's
 * own default to the store or falls back to it, so callers never name one.
 */
#include "app/AppPrefs.h"

#include "prefs/point.h"
#include "prefs/prefsClass.h"

namespace AppPrefs {

bool read(const prefsClass& prefs, const BooleanKey& key) {
    return prefs.getBoolean(name(key.key), key.defaultValue);
}

QString read(const prefsClass& prefs, const TextKey& key) {
    return prefs.getString(name(key.key), QString::fromLatin1(key.defaultValue));
}

qint32 read(const prefsClass& prefs, const IntegerKey& key) {
    return prefs.getInteger(name(key.key), key.defaultValue);
}

QSize read(const prefsClass& prefs, const SizeKey& key) {
    const QSize fallback(key.defaultWidth, key.defaultHeight);
    const std::shared_ptr<point> stored = prefs.getPoint(name(key.key), nullptr);
    // The default replaces both sides together: with a default of 600 by 400, a stored 800 by 0
    // reads as 600 by 400, not as 800 by 400.
    if (!stored || stored->x < 1 || stored->y < 1)
        return fallback;
    return QSize(stored->x, stored->y);
}

void write(prefsClass& prefs, const BooleanKey& key, bool value) {
    prefs.setBoolean(name(key.key), value);
}

void write(prefsClass& prefs, const TextKey& key, const QString& value) {
    prefs.setString(name(key.key), value);
}

void write(prefsClass& prefs, const IntegerKey& key, qint32 value) {
    prefs.setInteger(name(key.key), value);
}

void write(prefsClass& prefs, const SizeKey& key, QSize value) {
    prefs.setPoint(name(key.key), std::make_shared<point>(value.width(), value.height()));
}

// Keys left out here still read as their defaults while the store holds no value for them.
void setDefaults(prefsClass& prefs) {
    write(prefs, showInvisibles, showInvisibles.defaultValue);
    write(prefs, textFont, QString::fromLatin1(textFont.defaultValue));
    write(prefs, textSize, textSize.defaultValue);
    write(prefs, liveWordCount, liveWordCount.defaultValue);
    write(prefs, checkForUpdatesOnLaunch, checkForUpdatesOnLaunch.defaultValue);
}

} // namespace AppPrefs
