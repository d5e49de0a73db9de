/*
 * Keeps typed settings in one dictionary and moves it between memory and an XML file in the
 * platform's configuration folder. Setters wrap their argument in a PrefValue; the typed getters
 * look the key up and convert the stored value or, for objects and arrays, ask for its exact type,
 * falling back on the caller's default. Loading builds a separate dictionary and swaps it in once
 * it is complete, so a failed load changes no setting. A load that must leave an existing file
 * alone records why, and that record blocks saving until a later load clears it.
 */
#include "prefs/prefsClass.h"

#include "platform/FileIO.h"
#include "prefs/point.h"
#include "prefs/rect.h"
#include "prefs/saveDictModule.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QStandardPaths>

#include <optional>

#include <cerrno>
#include <sys/stat.h>

// The dictionary exists from the start and is replaced by another non-null one at most, so the
// getters and setters use it without a null check.
prefsClass::prefsClass(const QString& fileName)
    : prefs(std::make_shared<PrefDictionary>()), prefsFilename(fileName) {}

QString prefsClass::prefsFilePath() const {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    if (folder.isEmpty() || prefsFilename.isEmpty())
        return QString();
    return QDir(folder).filePath(prefsFilename);
}

bool prefsClass::loadPrefs() {
    // Each load judges the file anew: once the obstacle is gone, another load lets savePrefs write
    // again.
    unreadReason.clear();
    const QString path = prefsFilePath();
    if (path.isEmpty())
        return false;
    // Opening a pipe waits for a writer and a device never ends: neither is read, nor is a file far larger
    // than any this program writes. In another user's folders (a program run as root with her folders) the
    // file is looked at and read with no more reach than hers: a file she may not read herself (a link to
    // root's own preferences) is left unread, and so nothing of it ends up in a file of hers.
    struct stat info {};
    const FileIO::Descriptor file(FileIO::openToRead(path, info));
    // This result is tested before isOpen, because the branch below takes its reason from errno
    // and would report the wrong cause.
    if (file.get() == FileIO::notRegular) {
        unreadReason = QStringLiteral("is not a regular file");
        return false;
    }
    if (!file.isOpen()) {
        // The code is copied at once, since the calls that follow may change errno.
        const int error = errno;
        // A missing file leaves the code as it was.
        if (error == ENOENT)
            return false;
        // Nor is it written over: she keeps what she put there.
        if (const std::optional<FileIO::HerFolder> hers = FileIO::herFolderHolding(path))
            unreadReason = QStringLiteral("is in the folders of another user (%1), who may not read it: %2")
                               .arg(FileIO::userName(hers->owner), FileIO::systemReason(error));
    } else if (info.st_size > maxFileSize) {
        // A file of exactly 4194304 bytes is still read; one byte more is refused here, before any
        // of its content is taken into memory.
        unreadReason = QStringLiteral("is %1, far more than preferences take")
                           .arg(QLocale::system().formattedDataSize(info.st_size, 1,
                                                                    QLocale::DataSizeTraditionalFormat));
        return false;
    }
    // A file that could not be opened, other than a missing one, also gets here: the reader fails
    // on its descriptor and sets code 1, which lastError then shows.
    std::shared_ptr<PrefDictionary> loaded = saveDictModule::loadXMLfile(file.get());
    if (!loaded)
        return false;
    // The old settings are replaced, not merged: a value set before the load and absent from the
    // file is gone.
    prefs = std::move(loaded);
    return true;
}

bool prefsClass::savePrefs() {
    // This refusal sets no error code; the reason is in leftUnread, while lastError still tells of
    // an earlier operation.
    if (!unreadReason.isEmpty())
        return false;
    const QString path = prefsFilePath();
    // On a first start the preferences folder itself may not exist yet; made in a home of another user's (a
    // program run as root with her folders), it is hers.
    if (!path.isEmpty())
        FileIO::makeFolders(QFileInfo(path).absolutePath());
    // An empty path is passed on as it is: the save then fails with code 2 and no message, which
    // lastError shows as "(2 )".
    return saveDictModule::saveXMLfile(prefs, path);
}

QString prefsClass::lastError() const {
    // The message is filled in last, so a "%1" inside it is not taken for a place to fill. Code
    // and message belong to the module, not to this object: two prefsClass objects share them.
    return QStringLiteral("(%1 %2)").arg(saveDictModule::lastError()).arg(saveDictModule::lastErrorMsg());
}

QString prefsClass::lastErrorMessage() const {
    return saveDictModule::lastErrorMsg();
}

QStringList prefsClass::getPrefList() const {
    return prefs->keys();
}

void prefsClass::setBoolean(const QString& key, bool value) {
    prefs->setValue(key, PrefValue(value));
}

bool prefsClass::getBoolean(const QString& key, bool defaultValue) const {
    const PrefValue* stored = prefs->value(key);
    // An absent key and a value that does not convert end alike in the default; the other
    // converting getters follow the same pattern.
    return stored ? stored->toBoolean().value_or(defaultValue) : defaultValue;
}

void prefsClass::setString(const QString& key, const QString& value) {
    prefs->setValue(key, PrefValue(value));
}

QString prefsClass::getString(const QString& key, const QString& defaultValue) const {
    const PrefValue* stored = prefs->value(key);
    return stored ? stored->toText().value_or(defaultValue) : defaultValue;
}

void prefsClass::setVariant(const QString& key, const PrefValue& value) {
    prefs->setValue(key, value);
}

PrefValue prefsClass::getVariant(const QString& key, const PrefValue& defaultValue) const {
    const PrefValue* stored = prefs->value(key);
    return stored ? *stored : defaultValue;
}

void prefsClass::setInteger(const QString& key, qint32 value) {
    prefs->setValue(key, PrefValue(value));
}

qint32 prefsClass::getInteger(const QString& key, qint32 defaultValue) const {
    const PrefValue* stored = prefs->value(key);
    return stored ? stored->toInteger().value_or(defaultValue) : defaultValue;
}

void prefsClass::setDouble(const QString& key, double value) {
    prefs->setValue(key, PrefValue(value));
}

double prefsClass::getDouble(const QString& key, double defaultValue) const {
    const PrefValue* stored = prefs->value(key);
    return stored ? stored->toDouble().value_or(defaultValue) : defaultValue;
}

void prefsClass::setColor(const QString& key, const QColor& value) {
    prefs->setValue(key, PrefValue(value));
}

QColor prefsClass::getColor(const QString& key, const QColor& defaultValue) const {
    const PrefValue* stored = prefs->value(key);
    return stored ? stored->toColor().value_or(defaultValue) : defaultValue;
}

void prefsClass::setArray(const QString& key, PrefTextArray value) {
    prefs->setValue(key, PrefValue(std::move(value)));
}

void prefsClass::setArray(const QString& key, PrefIntegerArray value) {
    prefs->setValue(key, PrefValue(std::move(value)));
}

// T follows from the type of the default, so the caller's overload decides what is looked for.
// Nothing is converted: a key that holds a rect gives getPoint its default.
template <typename T>
std::shared_ptr<T> prefsClass::getObject(const QString& key, std::shared_ptr<T> defaultValue) const {
    const PrefValue* stored = prefs->value(key);
    if (!stored)
        return defaultValue;
    if (const auto* object = stored->get<std::shared_ptr<T>>())
        return *object;
    return defaultValue;
}

// The type of the default picks the array form. A plain nullptr fits both and does not compile;
// pass an empty PrefIntegerArray or PrefTextArray instead.
PrefIntegerArray prefsClass::getArray(const QString& key, PrefIntegerArray defaultValue) const {
    return getObject(key, std::move(defaultValue));
}

PrefTextArray prefsClass::getArray(const QString& key, PrefTextArray defaultValue) const {
    return getObject(key, std::move(defaultValue));
}

// Nesting is not checked here but on saving: the dictionary codec drops an entry that holds itself
// or lies deeper than 64 levels, counting the store as the first.
void prefsClass::setDictionary(const QString& key, std::shared_ptr<PrefDictionary> value) {
    prefs->setValue(key, PrefValue(std::move(value)));
}

std::shared_ptr<PrefDictionary>
prefsClass::getDictionary(const QString& key, std::shared_ptr<PrefDictionary> defaultValue) const {
    return getObject(key, std::move(defaultValue));
}

void prefsClass::setDate(const QString& key, std::shared_ptr<QDateTime> value) {
    prefs->setValue(key, PrefValue(std::move(value)));
}

std::shared_ptr<QDateTime> prefsClass::getDate(const QString& key,
                                               std::shared_ptr<QDateTime> defaultValue) const {
    return getObject(key, std::move(defaultValue));
}

void prefsClass::setPoint(const QString& key, std::shared_ptr<point> value) {
    prefs->setValue(key, PrefValue(std::move(value)));
}

std::shared_ptr<point> prefsClass::getPoint(const QString& key, std::shared_ptr<point> defaultValue) const {
    return getObject(key, std::move(defaultValue));
}

// A QImage without image data can be set, but its codec has nothing to encode, so the next save
// leaves out the entry with its key.
void prefsClass::setPicture(const QString& key, std::shared_ptr<QImage> value) {
    prefs->setValue(key, PrefValue(std::move(value)));
}

std::shared_ptr<QImage> prefsClass::getPicture(const QString& key,
                                               std::shared_ptr<QImage> defaultValue) const {
    return getObject(key, std::move(defaultValue));
}

void prefsClass::setRect(const QString& key, std::shared_ptr<rect> value) {
    prefs->setValue(key, PrefValue(std::move(value)));
}

std::shared_ptr<rect> prefsClass::getRect(const QString& key, std::shared_ptr<rect> defaultValue) const {
    return getObject(key, std::move(defaultValue));
}
