#pragma once

#include "prefs/PrefValue.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>

class QDateTime;
class QImage;
class point;
class rect;

// The program's preferences: named, typed values in one dictionary in memory, loaded from and saved to one
// XML file in the user's preferences folder. Keys ignore letter case. Every getter takes its default from
// the caller and returns it when the key is absent or holds a value that does not read as the getter's type,
// so a damaged or hand-edited file never leaves a caller without a setting.
//
// Arrays and objects are held by reference: the store keeps the caller's object, and a getter hands out
// the stored one itself. Setting a null object stores nothing under the key.
class prefsClass {
public:
    explicit prefsClass(const QString& fileName);

    // The largest preferences file that is read. Settings, lists and a few small pictures take far less; a
    // larger file was not written by this program, and reading it would take a great deal of memory and time.
    static constexpr qint64 maxFileSize = qint64(4) * 1024 * 1024;

    // True when the dictionary was replaced by the file's. A missing file leaves the store and the error
    // code as they were; an unreadable one leaves the store and sets the code. A file that is no regular file
    // (a pipe, a device, a link to one) or is larger than maxFileSize is not read: see leftUnread.
    bool loadPrefs();
    // Why the last load left a preferences file that exists unread ("is not a regular file"), or empty.
    // Such a file is left as it is: savePrefs writes nothing over it.
    QString leftUnread() const { return unreadReason; }
    // True when the file was written. It is replaced atomically; on failure the old file stays whole.
    bool savePrefs();
    // The last file operation's code and message in parentheses, as "(4 )" or, after a save the disk
    // refused, "(2 No space left on device)".
    QString lastError() const;
    // After a save that could not write the file, the platform's reason ("Permission denied"); empty
    // otherwise.
    QString lastErrorMessage() const;
    // The full path of the preferences file, or empty when the platform names no preferences folder.
    QString prefsFilePath() const;
    // Every key, in the dictionary's order; a new list.
    QStringList getPrefList() const;

    void setBoolean(const QString& key, bool value);
    bool getBoolean(const QString& key, bool defaultValue) const;
    void setString(const QString& key, const QString& value);
    QString getString(const QString& key, const QString& defaultValue) const;
    void setVariant(const QString& key, const PrefValue& value);
    // The stored value unconverted, also nothing; the default only when the key is absent.
    PrefValue getVariant(const QString& key, const PrefValue& defaultValue) const;
    void setInteger(const QString& key, qint32 value);
    qint32 getInteger(const QString& key, qint32 defaultValue) const;
    void setDouble(const QString& key, double value);
    double getDouble(const QString& key, double defaultValue) const;
    void setColor(const QString& key, const QColor& value);
    QColor getColor(const QString& key, const QColor& defaultValue) const;

    // The two array forms check the element type exactly: an array of integers never answers the text form.
    void setArray(const QString& key, PrefTextArray value);
    void setArray(const QString& key, PrefIntegerArray value);
    PrefIntegerArray getArray(const QString& key, PrefIntegerArray defaultValue) const;
    PrefTextArray getArray(const QString& key, PrefTextArray defaultValue) const;

    void setDictionary(const QString& key, std::shared_ptr<PrefDictionary> value);
    std::shared_ptr<PrefDictionary> getDictionary(const QString& key,
                                                  std::shared_ptr<PrefDictionary> defaultValue) const;
    void setDate(const QString& key, std::shared_ptr<QDateTime> value);
    std::shared_ptr<QDateTime> getDate(const QString& key, std::shared_ptr<QDateTime> defaultValue) const;
    void setPoint(const QString& key, std::shared_ptr<point> value);
    std::shared_ptr<point> getPoint(const QString& key, std::shared_ptr<point> defaultValue) const;
    void setPicture(const QString& key, std::shared_ptr<QImage> value);
    std::shared_ptr<QImage> getPicture(const QString& key, std::shared_ptr<QImage> defaultValue) const;
    void setRect(const QString& key, std::shared_ptr<rect> value);
    std::shared_ptr<rect> getRect(const QString& key, std::shared_ptr<rect> defaultValue) const;

private:
    template <typename T>
    std::shared_ptr<T> getObject(const QString& key, std::shared_ptr<T> defaultValue) const;

    std::shared_ptr<PrefDictionary> prefs;
    QString prefsFilename;
    QString unreadReason;
};
