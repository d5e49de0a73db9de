/*
 * Tells the user what became of the saves that were cut off when the program ended, and gathers
 * the kept texts they ask to see. repairAndTell() gets the list of repairs from SaveJournal, has
 * message() build a box for each, and looks the answer up by its index among that box's buttons.
 * The caption found there decides what follows: give the repair up, collect its texts, or nothing.
 * offered() serves both the choice of buttons and the collecting, so the two agree on which texts
 * there are. Entries that were not trusted share one box at the end.
 */
#include "app/CutOffSaves.h"

#include "platform/MessagePresenter.h"
#include "platform/SaveJournal.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace CutOffSaves {

namespace {

// The captions also serve as the answers: repairAndTell() compares the chosen one with stopTrying
// and takes one that starts with "Open " as a wish to see the texts. A caption that is reworded
// has to keep to that.
const QString openEarlier = QStringLiteral("Open Earlier Text");
const QString openBoth = QStringLiteral("Open Both Texts");
const QString openUnsaved = QStringLiteral("Open Unsaved Text");
const QString ok = QStringLiteral("OK");
const QString stopTrying = QStringLiteral("Stop Trying");
// Past this many, the box says how many more were left alone instead of naming them.
constexpr qsizetype namedAtMost = 20;

// A phrase without a capital or a full stop, because the boxes set it in the middle of their
// sentences.
QString keptFor() {
    return QStringLiteral("for %1 days").arg(SaveJournal::keptDays);
}

// `why` stands between "cannot be used:" and the next sentence, so it has to be a whole sentence
// with its own full stop.
MessageBoxRequest noFolderMessage(const QString& why) {
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("Saves that were cut off were not looked for.");
    request.explanation =
        QStringLiteral(
            "The program finishes the saves that a crash, a kill or a power failure interrupted, and offers "
            "the unsaved texts a crash left, only from its folder, and that folder cannot be used: %1 "
            "Nothing was read from it or changed in it. No backup copy of unsaved text can be kept there "
            "either: until it can be used, only saving keeps your changes safe from a crash.")
            .arg(why);
    return request;
}

// The texts of `repair` that its box offers to open, each with the title of its window.
QList<std::pair<QString, QString>> offered(const SaveJournal::Repair& repair) {
    using Outcome = SaveJournal::Repair::Outcome;
    const QString name = QFileInfo(repair.file).fileName();
    const std::pair<QString, QString> before{repair.oldCopy,
                                             name + QStringLiteral(" (before the cut-off save)")};
    const std::pair<QString, QString> saving{repair.newCopy, name + QStringLiteral(" (the cut-off save)")};
    QList<std::pair<QString, QString>> texts;
    // The choice follows what the file itself holds. A finished save leaves only the earlier text
    // to show; one that never reached the file leaves only the new text; where the file is in
    // doubt or has changed, both are offered. A failed save offers none, since its box asks only
    // whether to go on trying.
    switch (repair.outcome) {
    case Outcome::Finished:
        texts = {before};
        break;
    case Outcome::LeftAlone:
    case Outcome::MayBeTorn:
        texts = {before, saving};
        break;
    case Outcome::NotBegun:
    case Outcome::NotPlaced:
        texts = {saving};
        break;
    case Outcome::Failed:
    case Outcome::NotTrusted:
        break;
    }
    // An empty path means that the copy is gone. With one of two copies gone, the other is still
    // offered; with both gone the list is empty, and settled() takes the buttons away.
    texts.removeIf([](const std::pair<QString, QString>& text) { return text.first.isEmpty(); });
    return texts;
}

// `request` for `repair` with the buttons it can offer.
MessageBoxRequest settled(MessageBoxRequest request, const SaveJournal::Repair& repair) {
    // Nothing to open: the box only tells.
    if (offered(repair).isEmpty() && repair.outcome != SaveJournal::Repair::Outcome::Failed)
        request.buttons.clear();
    // With fewer than two buttons there is nothing to cancel, so the index is cleared. Otherwise
    // an index still negative becomes 0, which is where OK stands in the boxes that set none; the
    // boxes that put OK second set 1 themselves.
    if (request.buttons.size() < 2)
        request.cancelButton = -1;
    else if (request.cancelButton < 0)
        request.cancelButton = 0;
    return request;
}

// The names `repair` knows of the file the save was writing besides its own, quoted for a box.
QString otherNamesOf(const SaveJournal::Repair& repair) {
    // Two names come out as "/a/x", "/b/y" with their quotes. No names give the empty text, which
    // elsewhereMessage() tests for to speak of another folder instead.
    QStringList quoted;
    for (const QString& name : repair.otherNames)
        quoted.append(u'"' + QDir::toNativeSeparators(name) + u'"');
    return quoted.join(QStringLiteral(", "));
}

// The box for a save whose file's name leads to another file now (or to none), while the file the save was
// writing lives on under other names: what became of it there, and where both texts are kept.
MessageBoxRequest elsewhereMessage(const SaveJournal::Repair& repair, const QString& cut,
                                   const QString& oldCopy, const QString& newCopy) {
    using Elsewhere = SaveJournal::Repair::Elsewhere;
    const QString name = QFileInfo(repair.file).fileName();
    const QString others = otherNamesOf(repair);
    // Stands in for the path of a copy that is gone, so that the sentence still reads as one.
    const QString removed = QStringLiteral("(nowhere: it was removed)");
    const QString kept =
        QStringLiteral(
            " The text that save was writing is kept in \"%1\", and the text the file held before it "
            "in \"%2\", %3; %4 shows them in windows.")
            .arg(newCopy.isEmpty() ? removed : newCopy, oldCopy.isEmpty() ? removed : oldCopy, keptFor(),
                 openBoth);
    // The reason follows `cut` as a sentence of its own, so it has to bring its full stop. The
    // warning to look at the file is added only for MayBeTorn, where the file at the old name may
    // itself be half written.
    const QString atName = cut + u' ' + repair.reason +
                           QStringLiteral(" What stands at \"%1\" now was left as it is%2.")
                               .arg(QDir::toNativeSeparators(repair.file),
                                    repair.outcome == SaveJournal::Repair::Outcome::MayBeTorn
                                        ? QStringLiteral(": look at it before you work on")
                                        : QString());
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    // `elsewhere` tells about the file under its other names, while `outcome` tells about what
    // stands at the old name now. The two can differ: the save may be finished there although the
    // old name was left alone.
    switch (repair.elsewhere) {
    case Elsewhere::Finished:
        request.message =
            others.isEmpty()
                ? QStringLiteral("The save of \"%1\" that was cut off has been finished under another name "
                                 "of the file.")
                      .arg(name)
                : QStringLiteral("The save of \"%1\" that was cut off has been finished under its other name "
                                 "%2.")
                      .arg(name, others);
        request.explanation =
            atName +
            (others.isEmpty()
                 ? QStringLiteral(" The file that save was writing lives on under another name, in another "
                                  "folder, and holds the whole text you saved now.")
                 : QStringLiteral(" The file that save was writing lives on as %1, and holds the whole text "
                                  "you saved now.")
                       .arg(others)) +
            kept;
        // The file is whole under its other name, so OK comes first and the texts are only an
        // extra.
        request.buttons = {ok, openBoth};
        break;
    case Elsewhere::LeftAlone: {
        using Holds = SaveJournal::Repair::Holds;
        request.message =
            (others.isEmpty()
                 ? QStringLiteral("\"%1\" lives on under another name, and was left as it is there.")
                       .arg(name)
                 : QStringLiteral("\"%1\" lives on as %2, and was left as it is there.").arg(name, others));
        // Any other value of elsewhereHolds adds no sentence, so the box claims nothing about the
        // contents. The leading spaces matter, as the pieces are joined without any.
        const QString holds = repair.elsewhereHolds == Holds::OldText
                                  ? QStringLiteral(" It holds the text it held before that save, whole.")
                              : repair.elsewhereHolds == Holds::PartsOfBoth
                                  ? QStringLiteral(" It holds part of the old text and part of the new one: "
                                                   "look at it before you work on.")
                                  : QString();
        request.explanation =
            atName +
            QStringLiteral(
                " The file that save was writing lives on as %1, and was left as it is there too. %2")
                .arg(others.isEmpty() ? QStringLiteral("another name, in another folder") : others,
                     repair.elsewhereReason) +
            holds + kept;
        // Here the user has something to look at, so opening comes first. cancelButton is an index
        // into this list and has to follow OK if the order changes.
        request.buttons = {openBoth, ok};
        request.cancelButton = 1;
        break;
    }
    case Elsewhere::Unreached:
        request.message =
            others.isEmpty()
                ? QStringLiteral("\"%1\" had other names, where it may live on with half of the old text and "
                                 "half of the new one.")
                      .arg(name)
                : QStringLiteral("\"%1\" had other names (%2), where it may live on with half of the old "
                                 "text and half of the new one.")
                      .arg(name, others);
        // The names go in with their own leading space and brackets, giving: had other names
        // ("/a/x"), and the program could not reach it. Without known names the same place reads:
        // had other names in other folders, and so on.
        request.explanation =
            atName +
            QStringLiteral(
                " The file that save was writing had other names%1, and the program could not reach "
                "it under any of them to finish the save. Under those names, or where they were "
                "moved, it may live on, holding part of the old text and part of the new one: look "
                "at it before you work on.")
                .arg(others.isEmpty() ? QStringLiteral(" in other folders")
                                      : QStringLiteral(" (%1)").arg(others)) +
            kept;
        request.buttons = {openBoth, ok};
        request.cancelButton = 1;
        break;
    // message() comes here only when `elsewhere` is not None, so this case just completes the
    // switch.
    case Elsewhere::None:
        break;
    }
    return request;
}

} // namespace

// Builds the box for one repair: heading, explanation and buttons by outcome, then settled() to
// fit the buttons to the copies that still exist. The caller has to look an answer up in the
// returned buttons, not in a fixed order, since the order differs between outcomes and the list
// may be empty.
MessageBoxRequest message(const SaveJournal::Repair& repair) {
    using Outcome = SaveJournal::Repair::Outcome;
    const QString name = QFileInfo(repair.file).fileName();
    const QString file = QDir::toNativeSeparators(repair.file);
    const QString oldCopy = QDir::toNativeSeparators(repair.oldCopy);
    const QString newCopy = QDir::toNativeSeparators(repair.newCopy);
    // `cut` is put in front of the other texts after their arg() calls, never passed through one.
    // A file name with "%1" in it is therefore not taken for a place to fill in.
    const QString cut =
        QStringLiteral("The program ended (a crash, a kill or a power cut) while it was saving "
                       "\"%1\".")
            .arg(file);
    const QString removed = QStringLiteral("(nowhere: it was removed)");
    // The file the save was writing lives on under other names: the box tells what became of it there.
    if (repair.elsewhere != SaveJournal::Repair::Elsewhere::None &&
        (repair.outcome == Outcome::LeftAlone || repair.outcome == Outcome::MayBeTorn))
        return settled(elsewhereMessage(repair, cut, oldCopy, newCopy), repair);
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    switch (repair.outcome) {
    case Outcome::Finished:
        request.message = QStringLiteral("The save of \"%1\" that was cut off has been finished.").arg(name);
        request.explanation =
            cut + QStringLiteral(" The file now holds the whole text you saved. The text it held before that "
                                 "save is kept in \"%1\" %2, should you need it; %3 shows it in a window.")
                      .arg(oldCopy, keptFor(), openEarlier);
        // The file already holds the new text, so only the earlier one is worth a window.
        request.buttons = {ok, openEarlier};
        break;
    case Outcome::LeftAlone:
        // Only OldText gives the first heading; any other value of fileHolds is told as a change
        // made since the save.
        request.message =
            (repair.fileHolds == SaveJournal::Repair::Holds::OldText
                 ? QStringLiteral("A save of \"%1\" was cut off, and the file holds the text from before it.")
                 : QStringLiteral("A save of \"%1\" was cut off, and the file has changed since."))
                .arg(name);
        request.explanation =
            cut + u' ' + repair.reason +
            QStringLiteral(
                " The file was left as it is. The text that save was writing is kept in \"%1\", and "
                "the text the file held before it in \"%2\", %3.")
                .arg(newCopy.isEmpty() ? removed : newCopy, oldCopy.isEmpty() ? removed : oldCopy, keptFor());
        request.buttons = {ok, openBoth};
        break;
    case Outcome::MayBeTorn:
        request.message =
            QStringLiteral("\"%1\" may hold half of the old text and half of the new one.").arg(name);
        request.explanation =
            cut + u' ' + repair.reason +
            QStringLiteral(
                " The program cannot tell whether the save was cut off in it, so it was left as it "
                "is: look at it before you work on. The whole text that save was writing is kept in "
                "\"%1\", and the whole text the file held before it in \"%2\", %3; %4 shows them in "
                "windows beside it.")
                .arg(newCopy, oldCopy, keptFor(), openBoth);
        // The file needs a look before work goes on, so opening both texts comes first and OK, at
        // index 1, is the cancel button.
        request.buttons = {openBoth, ok};
        request.cancelButton = 1;
        break;
    case Outcome::NotBegun:
        request.message = QStringLiteral("A save of \"%1\" was cut off before it began.").arg(name);
        request.explanation =
            cut +
            QStringLiteral(" The save had not begun to write into the file, which holds the text it held "
                           "before, whole. The text that save was writing is kept in \"%1\" %2; %3 shows "
                           "it in a window, from where you can save it.")
                .arg(newCopy, keptFor(), openUnsaved);
        // The file still holds the old text, so the unsaved one is the only text to offer. It is
        // shown in a window and not written to the file, which leaves the decision to save it with
        // the user.
        request.buttons = {openUnsaved, ok};
        request.cancelButton = 1;
        break;
    case Outcome::NotPlaced:
        request.message =
            QStringLiteral("A save of \"%1\" was cut off before its text took the file's place.").arg(name);
        // Unlike NotBegun, this save wrote its text to a separate file that was to take the
        // document's place. That file may have been cut short, so without newWhole the box says
        // that the text is perhaps not all there.
        request.explanation =
            cut +
            QStringLiteral(" The save had not put its text in place: the file is as the save found it. %1 is "
                           "kept in \"%2\" %3; %4 shows it in a window, from where you can save it. The "
                           "unfinished file that the save had made beside the document was removed.")
                .arg(repair.newWhole
                         ? QStringLiteral("The text that save was writing")
                         : QStringLiteral("What the save had written of its text (perhaps not all "
                                          "of it)"),
                     newCopy, keptFor(), openUnsaved);
        request.buttons = {openUnsaved, ok};
        request.cancelButton = 1;
        break;
    case Outcome::Failed: {
        request.icon = MessageBoxRequest::Icon::Critical;
        // Only OldText proves that the save had not touched the file. It changes the heading and
        // the first statement of the explanation, while the advice and the buttons stay the same.
        const bool untouched = repair.fileHolds == SaveJournal::Repair::Holds::OldText;
        request.message =
            (untouched
                 ? QStringLiteral("A save of \"%1\" was cut off before it changed the file, and could not "
                                  "be finished.")
                 : QStringLiteral("A save of \"%1\" was cut off and could not be finished."))
                .arg(name);
        // Whatever is neither OldText nor PartsOfBoth gets the careful "may hold". The phrases
        // have no full stop, because the explanation goes on with a comma.
        const QString holds =
            untouched ? QStringLiteral("The file holds the text it held before that save, whole")
            : repair.fileHolds == SaveJournal::Repair::Holds::PartsOfBoth
                ? QStringLiteral("The file holds part of the old text and part of the new one")
                : QStringLiteral("The file may hold part of the old text and part of the new one");
        // The reason stands in brackets here, so it has to read as a phrase and not as a sentence,
        // unlike in LeftAlone and MayBeTorn. The last folder named is the one that holds the
        // repair's entry.
        request.explanation =
            cut + u' ' + holds +
            QStringLiteral(
                ", and could not be written now (%1). The text that save was writing is kept in "
                "\"%2\", and the text the file held before it in \"%3\". The program tries again at "
                "its next start. %4 leaves the file as it is for good and keeps both texts in "
                "\"%5\" %6.")
                .arg(repair.reason, newCopy, oldCopy, stopTrying,
                     QDir::toNativeSeparators(QFileInfo(repair.entry).absolutePath()), keptFor());
        // OK leaves the entry for another try at the next start. These buttons stay although
        // offered() is empty for Failed, because settled() makes an exception for this outcome.
        request.buttons = {ok, stopTrying};
        break;
    }
    case Outcome::NotTrusted:
        // repairAndTell() sorts these out before it asks for a message, so this serves a direct
        // call. The list of one gives the singular heading.
        return leftAloneMessage(QFileInfo(repair.file).absolutePath(), {repair});
    }
    return settled(request, repair);
}

// Expects at least one entry: an empty list would get the plural heading with nothing named under
// it.
MessageBoxRequest leftAloneMessage(const QString& folder, const QList<SaveJournal::Repair>& leftAlone) {
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = leftAlone.size() == 1
                          ? QStringLiteral("Something that is not yours alone was left as it is.")
                          : QStringLiteral("Things that are not yours alone were left as they are.");
    QStringList named;
    for (qsizetype i = 0; i < leftAlone.size() && i < namedAtMost; ++i)
        named.append(QStringLiteral("\"%1\": %2")
                         .arg(QDir::toNativeSeparators(leftAlone.at(i).file), leftAlone.at(i).reason));
    // With 25 entries the box names 20 and ends with "and 5 more."; with exactly 20 it names them
    // all and this line is left out.
    if (leftAlone.size() > namedAtMost)
        named.append(QStringLiteral("and %1 more.").arg(leftAlone.size() - namedAtMost));
    // Both values go in through one arg() call, so a "%2" in the folder's name is not replaced by
    // the list.
    request.explanation =
        QStringLiteral(
            "At each start the program finishes the saves that a crash, a kill or a power failure "
            "interrupted, from what it keeps in \"%1\". It reads only what is yours alone there: a folder "
            "or a file of yours that no other user may change, no symbolic link, with no second name. This "
            "was not, and was neither read, changed nor removed:\n\n%2\n\nIf you did not put it there, "
            "someone else may have: look at it before you remove it.")
            .arg(QDir::toNativeSeparators(folder), named.join(u'\n'));
    return request;
}

// Returns how many repairs had a box of their own, whatever their outcome: three repairs of which
// one is NotTrusted give 2. `toOpen` may be null, and then no texts are collected; otherwise texts
// are added behind what it already holds.
int repairAndTell(const QString& folder, const QString& whyNoFolder, QList<KeptText>* toOpen, QWidget* over) {
    // The request is taken by value, so setting its window leaves the caller's copy as it was, and
    // the answer can still be looked up in that copy's buttons.
    const auto tell = [over](MessageBoxRequest request) {
        request.window = over;
        return MessagePresenter::current().present(request);
    };
    // Without a folder nothing is repaired. The user hears of it only when a reason is given; with
    // both texts empty the call ends in silence.
    if (folder.isEmpty()) {
        if (!whyNoFolder.isEmpty())
            tell(noFolderMessage(whyNoFolder));
        return 0;
    }
    // The whole list is back before the first box appears, so no repair in it waits for an answer.
    const QList<SaveJournal::Repair> repairs = SaveJournal::repairCutOffSaves(folder);
    QList<SaveJournal::Repair> leftAlone;
    int found = 0;
    for (const SaveJournal::Repair& repair : repairs) {
        if (repair.outcome == SaveJournal::Repair::Outcome::NotTrusted) {
            leftAlone.append(repair);
            continue;
        }
        ++found;
        const MessageBoxRequest request = message(repair);
        const int answer = tell(request);
        // An index outside the list, as for a box without buttons, gives the empty text. That
        // matches neither test below, so nothing is given up and nothing is opened.
        const QString chosen =
            answer >= 0 && answer < request.buttons.size() ? request.buttons.at(answer) : QString();
        // The bare name is the caption; SaveJournal::stopTrying() is the call that gives the save
        // up.
        if (chosen == stopTrying) {
            // Where a start or a save is at the entry now, it stays, and the next start asks again.
            if (!SaveJournal::stopTrying(repair))
                qWarning("The cut-off save of %s was not given up: its entry is in use or has changed.",
                         qPrintable(repair.file));
            continue;
        }
        // The three captions for opening share this prefix. Which texts they mean comes from the
        // repair's outcome through offered(), not from the caption.
        const bool open = chosen.startsWith(QStringLiteral("Open "));
        if (!open || !toOpen)
            continue;
        // A copy for which keptContent() returns nothing is passed over, so one answer adds at
        // most two texts and may add none. The bytes are stored with the title, so the window can
        // be filled without reading the copy again.
        for (const auto& [copy, title] : offered(repair)) {
            // Read as the repair reads the folder: only a copy of the author's alone.
            if (const std::optional<QByteArray> bytes = SaveJournal::keptContent(copy))
                toOpen->append(KeptText{title, *bytes});
        }
    }
    // These are told together after the other boxes, so that a folder full of them costs the user
    // one box instead of one each.
    if (!leftAlone.isEmpty())
        tell(leftAloneMessage(QFileInfo(folder).absoluteFilePath(), leftAlone));
    return found;
}

} // namespace CutOffSaves
