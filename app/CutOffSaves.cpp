#include "app/CutOffSaves.h"

#include "platform/MessagePresenter.h"
#include "platform/SaveJournal.h"

#include <QDir>
#include <QFileInfo>

namespace CutOffSaves {

MessageBoxRequest message(const SaveJournal::Repair& repair) {
    using Outcome = SaveJournal::Repair::Outcome;
    const QString name = QFileInfo(repair.file).fileName();
    const QString file = QDir::toNativeSeparators(repair.file);
    const QString oldCopy = QDir::toNativeSeparators(repair.oldCopy);
    const QString newCopy = QDir::toNativeSeparators(repair.newCopy);
    const QString cut =
        QStringLiteral("The program ended (a crash, a kill or a power cut) while it was saving "
                       "\"%1\".")
            .arg(file);
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    switch (repair.outcome) {
    case Outcome::Finished:
        request.message = QStringLiteral("The save of \"%1\" that was cut off has been finished.").arg(name);
        request.explanation =
            cut + QStringLiteral(" The file now holds the whole text you saved. The text it held before that "
                                 "save is kept in \"%1\", should you need it.")
                      .arg(oldCopy);
        break;
    case Outcome::LeftAlone:
        request.message =
            QStringLiteral("A save of \"%1\" was cut off, and the file has changed since.").arg(name);
        request.explanation =
            cut + u' ' + repair.reason +
            QStringLiteral(
                " The file was left as it is. The text that save was writing is kept in \"%1\", and "
                "the text the file held before it in \"%2\".")
                .arg(newCopy.isEmpty() ? QStringLiteral("(nowhere: it was removed)") : newCopy,
                     oldCopy.isEmpty() ? QStringLiteral("(nowhere: it was removed)") : oldCopy);
        break;
    case Outcome::Failed:
        request.icon = MessageBoxRequest::Icon::Critical;
        request.message = QStringLiteral("A save of \"%1\" was cut off and could not be finished.").arg(name);
        request.explanation =
            cut + QStringLiteral(
                      " The file may hold part of the old text and part of the new one, and could not be "
                      "written now (%1). The text that save was writing is kept in \"%2\", and the text "
                      "the file held before it in \"%3\". The program tries again at its next start.")
                      .arg(repair.reason, newCopy, oldCopy);
        break;
    }
    return request;
}

int repairAndTell(const QString& folder) {
    const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(folder);
    for (const SaveJournal::Repair& repair : repairs)
        MessagePresenter::current().present(message(repair));
    return int(repairs.size());
}

} // namespace CutOffSaves
