#include "dialogs/DownloadTarget.h"

#include "dialogs/UpdateFeed.h"
#include "platform/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Enough for any folder a person keeps; past it something is wrong and looping on would not help.
constexpr int maxAttempts = 1000;
} // namespace

DownloadTarget::DownloadTarget() = default;

DownloadTarget::~DownloadTarget() {
    discard();
}

bool DownloadTarget::open(const QString& folder, const QString& name, QString* error) {
    discard();
    committed = false;
    reserved.clear();
    const QDir dir(folder);
    if (!dir.exists()) {
        *error =
            QStringLiteral("The folder \u201c%1\u201d does not exist.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString candidate = dir.filePath(UpdateRules::numberedFileName(name, attempt));
        // Creating the file exclusively claims the name even against another program saving at once.
        QFile claim(candidate);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            claim.close();
            reserved = candidate;
            break;
        }
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) {
            *error = claim.errorString();
            return false;
        }
    }
    if (reserved.isEmpty()) {
        *error = QStringLiteral("Too many files named \u201c%1\u201d already.").arg(name);
        return false;
    }
    file = std::make_unique<AtomicSave::Writer>(reserved);
    if (!file->open()) {
        *error = file->failureReason();
        discard();
        return false;
    }
    return true;
}

bool DownloadTarget::write(const QByteArray& bytes, QString* error) {
    if (!file) {
        *error = QStringLiteral("The download file is not open.");
        return false;
    }
    if (!file->write(bytes)) {
        *error = file->failureReason();
        discard();
        return false;
    }
    return true;
}

bool DownloadTarget::commit(QString* error) {
    if (!file) {
        *error = QStringLiteral("The download file is not open.");
        return false;
    }
    if (!file->commit()) {
        *error = file->failureReason();
        file.reset();
        discard();
        return false;
    }
    file.reset();
    committed = true;
    return true;
}

void DownloadTarget::discard() {
    if (committed)
        return;
    if (file) {
        file->cancel();
        file.reset();
    }
    if (!reserved.isEmpty()) {
        QFile::remove(reserved);
        reserved.clear();
    }
}
