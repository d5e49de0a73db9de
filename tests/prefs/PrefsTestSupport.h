/*
 * Gives the preference tests their common tools: a text form for tagged values, short names for
 * parameterised cases, a sample picture and a fixture with a preferences folder of its own. The
 * fixture redirects XDG_CONFIG_HOME before the test body runs and restores it afterwards, so a
 * store created inside a test resolves its file in the temporary folder. The helpers that read and
 * write raw bytes use the same path, which lets a test compare the file itself with what a store
 * makes of it.
 */
#pragma once

#include "prefs/PrefValue.h"
#include "prefs/b64Class.h"
#include "prefs/point.h"
#include "prefs/rect.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace prefs_test {

// A readable, comparable form of a tagged value, nested dictionaries included.
inline QString describe(const PrefValue& value) {
    if (value.isNothing())
        return QStringLiteral("nothing");
    if (const bool* b = value.get<bool>())
        return *b ? QStringLiteral("bool:true") : QStringLiteral("bool:false");
    if (const qint32* i = value.get<qint32>())
        return QStringLiteral("int:%1").arg(*i);
    // Seventeen significant digits tell any two different doubles apart, so a value changed by
    // rounding shows in the comparison.
    if (const double* d = value.get<double>())
        return QStringLiteral("double:%1").arg(*d, 0, 'g', 17);
    if (const QColor* c = value.get<QColor>())
        return QStringLiteral("color:%1-%2-%3-a%4")
            .arg(c->red())
            .arg(c->green())
            .arg(c->blue())
            .arg(c->alpha());
    if (const QString* s = value.get<QString>())
        return QStringLiteral("text:") + *s;
    if (const auto* a = value.get<PrefTextArray>())
        return QStringLiteral("texts:[") + (*a)->join(u'|') + u']';
    if (const auto* a = value.get<PrefIntegerArray>()) {
        QStringList items;
        for (qint32 i : **a)
            items << QString::number(i);
        return QStringLiteral("ints:[") + items.join(u'|') + u']';
    }
    if (const auto* a = value.get<PrefDoubleArray>()) {
        QStringList items;
        for (double d : **a)
            items << QString::number(d, 'g', 17);
        return QStringLiteral("doubles:[") + items.join(u'|') + u']';
    }
    if (const auto* a = value.get<PrefBooleanArray>()) {
        QStringList items;
        for (bool b : **a)
            items << (b ? QStringLiteral("true") : QStringLiteral("false"));
        return QStringLiteral("bools:[") + items.join(u'|') + u']';
    }
    // Converting to UTC first gives one instant the same text whatever time zone the object
    // carries.
    if (const auto* d = value.get<std::shared_ptr<QDateTime>>())
        return QStringLiteral("date:") + (*d)->toUTC().toString(Qt::ISODateWithMs);
    if (const auto* p = value.get<std::shared_ptr<point>>())
        return QStringLiteral("point:%1,%2").arg((*p)->x).arg((*p)->y);
    if (const auto* r = value.get<std::shared_ptr<rect>>())
        return QStringLiteral("rect:%1,%2,%3,%4")
            .arg((*r)->left())
            .arg((*r)->top())
            .arg((*r)->width())
            .arg((*r)->height());
    if (const auto* b = value.get<std::shared_ptr<b64Class>>())
        return QStringLiteral("b64:") + (*b)->text;
    if (const auto* image = value.get<std::shared_ptr<QImage>>()) {
        // One fixed pixel format makes pictures comparable even if they were decoded into
        // different ones. The 64 hex digits kept below are 32 bytes, that is the first eight
        // pixels at four bytes each.
        const QImage argb = (*image)->convertToFormat(QImage::Format_ARGB32);
        const QByteArray pixels(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes());
        return QStringLiteral("picture:%1x%2:%3")
            .arg(argb.width())
            .arg(argb.height())
            .arg(QString::fromLatin1(pixels.toHex().left(64)));
    }
    if (const auto* d = value.get<std::shared_ptr<PrefDictionary>>()) {
        QStringList entries;
        // Entries are listed in the order the dictionary gives them, so a changed order counts as
        // a difference. Nested dictionaries are handled by the recursive call.
        for (const PrefDictionary::Entry& entry : (*d)->entries())
            entries << entry.key + u'=' + describe(entry.value);
        return QStringLiteral("dict{") + entries.join(u';') + u'}';
    }
    return QStringLiteral("?");
}

inline std::string str(const QString& text) {
    return text.toStdString();
}

// A test-name-safe short form of an XML snippet, for parameterised tests.
inline std::string caseName(const char* xml) {
    std::string name;
    // The name stops at 48 characters, so snippets of one parameterised test must differ within
    // that length. The cast is needed because isalnum is undefined for negative char values.
    for (const char* c = xml; *c && name.size() < 48; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// A small picture whose every pixel differs, so that a changed pixel shows.
inline std::shared_ptr<QImage> samplePicture() {
    auto image = std::make_shared<QImage>(5, 3, QImage::Format_ARGB32);
    // Red tells the column and green the row. The largest values, 160, 160 and 42 at pixel (4, 2),
    // stay within a colour channel's range.
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            image->setPixel(x, y, qRgba(40 * x, 80 * y, 7 * (x + y), 255));
    return image;
}

// Points the user's preferences folder at a fresh temporary folder for the length of a test.
class PrefsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // qgetenv returns an empty array for both an unset and an empty variable, so whether it
        // was set is remembered separately for TearDown.
        hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        configHome = folder.filePath(QStringLiteral("config"));
        ASSERT_TRUE(QDir().mkpath(configHome));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    }
    void TearDown() override {
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", oldConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    static constexpr char fileName[] = "quorvelauthorprefs.xml";
    QString prefsPath() const { return QDir(configHome).filePath(QLatin1String(fileName)); }

    void writePrefsFile(const QByteArray& bytes) const {
        // WriteOnly truncates, so the bytes replace the earlier content. A failed ASSERT leaves
        // only this helper, not the calling test.
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A missing file and an empty one both give an empty array.
    QByteArray readPrefsFile() const {
        QFile file(prefsPath());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    QTemporaryDir folder;
    QString configHome;

private:
    bool hadConfigHome = false;
    QByteArray oldConfigHome;
};

} // namespace prefs_test
