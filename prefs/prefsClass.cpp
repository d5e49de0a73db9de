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

prefsClass::prefsClass(const QString& fileName)
    : prefs(std::make_shared<PrefDictionary>()), prefsFilename(fileName) {}

QString prefsClass::prefsFilePath() const {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    if (folder.isEmpty() || prefsFilename.isEmpty())
        return QString();
    return QDir(folder).filePath(prefsFilename);
}

bool prefsClass::loadPrefs() {
    unreadReason.clear();
    const QString path = prefsFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // Opening a pipe waits for a writer and a device never ends: neither is read, nor is a file far larger
    // than any this program writes.
    const QFileInfo info(path);
    if (!info.isFile()) {
        unreadReason = QStringLiteral("is not a regular file");
        return false;
    }
    if (info.size() > maxFileSize) {
        unreadReason =
            QStringLiteral("is %1, far more than preferences take")
                .arg(QLocale::system().formattedDataSize(info.size(), 1, QLocale::DataSizeTraditionalFormat));
        return false;
    }
    std::shared_ptr<PrefDictionary> loaded = saveDictModule::loadXMLfile(path);
    if (!loaded)
        return false;
    prefs = std::move(loaded);
    return true;
}

bool prefsClass::savePrefs() {
    if (!unreadReason.isEmpty())
        return false;
    const QString path = prefsFilePath();
    // On a first start the preferences folder itself may not exist yet; made in a home of another user's (a
    // program run as root with her folders), it is hers.
    if (!path.isEmpty())
        FileIO::makeFolders(QFileInfo(path).absolutePath());
    return saveDictModule::saveXMLfile(prefs, path);
}

QString prefsClass::lastError() const {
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

template <typename T>
std::shared_ptr<T> prefsClass::getObject(const QString& key, std::shared_ptr<T> defaultValue) const {
    const PrefValue* stored = prefs->value(key);
    if (!stored)
        return defaultValue;
    if (const auto* object = stored->get<std::shared_ptr<T>>())
        return *object;
    return defaultValue;
}

PrefIntegerArray prefsClass::getArray(const QString& key, PrefIntegerArray defaultValue) const {
    return getObject(key, std::move(defaultValue));
}

PrefTextArray prefsClass::getArray(const QString& key, PrefTextArray defaultValue) const {
    return getObject(key, std::move(defaultValue));
}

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
