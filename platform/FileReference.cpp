#include "platform/FileReference.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringDecoder>

namespace FileReference {

QByteArray persistentData(const QString& path) {
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir::current().absoluteFilePath(path)).toUtf8();
}

QString resolve(const QByteArray& data, const QString& baseFolder) {
    if (data.isEmpty())
        return {};
    // Stateless, so that a truncated sequence at the end counts as an error rather than vanishing.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString path = decoder.decode(data);
    if (decoder.hasError() || path.isEmpty() || path.contains(QChar(u'\0')))
        return {};
    const QDir base(baseFolder.isEmpty() ? QDir::currentPath() : baseFolder);
    return QDir::cleanPath(base.absoluteFilePath(path));
}

} // namespace FileReference
