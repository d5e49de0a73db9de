/*
 * Takes one download's file from open() through write() to commit() or discard(), on top of an
 * atomic writer. The writer exists only while a download is under way: a failure, a commit or a
 * discard destroys it, and later writes are then refused. Each error pointer must be valid, as it
 * is written without a check.
 */
#include "dialogs/DownloadTarget.h"

#include "dialogs/UpdateFeed.h"
#include "platform/AtomicSave.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

DownloadTarget::DownloadTarget() = default;

DownloadTarget::~DownloadTarget() = default;

// Reads the reason before the reset destroys its source. The constant false lets callers write
// "step || failed(error)".
bool DownloadTarget::failed(QString* error) {
    *error = writer ? writer->failureReason() : QString();
    writer.reset();
    return false;
}

bool DownloadTarget::open(const QString& folder, const QString& name, QString* error) {
    discard();
    saved.clear();
    if (!QFileInfo(folder).isDir()) {
        *error =
            QStringLiteral("The folder \u201c%1\u201d does not exist.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    AtomicSave::SaveOptions options;
    options.kind = AtomicSave::Kind::NewFile;
    // The name is captured by copy because the writer keeps this function after open() returns.
    options.otherName = [name](int attempt) { return UpdateRules::numberedFileName(name, attempt); };
    writer = std::make_unique<AtomicSave::Writer>(QDir(folder).absoluteFilePath(name), std::move(options));
    return writer->open() || failed(error);
}

bool DownloadTarget::isOpen() const {
    return writer && writer->isOpen();
}

bool DownloadTarget::write(const QByteArray& bytes, QString* error) {
    if (!isOpen()) {
        *error = QStringLiteral("The download file is not open.");
        return false;
    }
    return writer->write(bytes) || failed(error);
}

bool DownloadTarget::commit(QString* error) {
    if (!isOpen()) {
        *error = QStringLiteral("The download file is not open.");
        return false;
    }
    if (!writer->commit())
        return failed(error);
    // Taken from the writer, as the name used may be a numbered one.
    saved = writer->savedPath();
    writer.reset();
    return true;
}

void DownloadTarget::discard() {
    // A writer that has not committed removes its file.
    writer.reset();
}
