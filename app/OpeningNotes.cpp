/*
 * Turns the facts gathered while decoding a file into questions and notices for the author. For a
 * large or binary-looking file, mayRead asks on the strength of a short glance, before the whole
 * is read; once the text is there, of() counts the control characters that will be dropped, and
 * mayOpen and tell work from that record. mayOpen deals with texts that hold NUL characters and
 * tell with the other changes, so one file does not bring both. Both take their details from the
 * same explanation.
 */
#include "app/OpeningNotes.h"

#include "engine/foundation/FTUtilities.h"
#include "platform/MessagePresenter.h"

#include <QLocale>
#include <QStringList>

namespace {

// The control characters an author may meet in a text file, by the names editors give them.
struct ControlName {
    // Used as an index into the 32 counts, so it must stay below 0x20.
    char16_t code;
    const char* one;
    const char* many;
};
constexpr ControlName controlNames[] = {
    {0x00, "null character (NUL)", "null characters (NUL)"},
    {0x07, "bell character", "bell characters"},
    {0x08, "backspace", "backspaces"},
    {0x0B, "vertical tab", "vertical tabs"},
    {0x0C, "form feed (page break)", "form feeds (page breaks)"},
    {0x1B, "escape character (ESC)", "escape characters (ESC)"},
};

// "2 form feeds (page breaks), 1 escape character (ESC) and 7 other control characters": the named ones
// each on its own, the rest together, so that a binary file does not give a list of thirty.
QString removedList(const std::array<qsizetype, 32>& removed) {
    QStringList kinds;
    qsizetype others = 0;
    // Sums every count first; the loop below subtracts the named ones, leaving the rest. With 2
    // form feeds, 1 escape and 7 of various unnamed codes, the total of 10 goes down to 7.
    for (const qsizetype count : removed)
        others += count;
    for (const ControlName& name : controlNames) {
        const qsizetype count = removed[name.code];
        if (count > 0)
            kinds << QStringLiteral("%1 %2").arg(count).arg(
                QLatin1StringView(count == 1 ? name.one : name.many));
        others -= count;
    }
    if (others > 0) {
        // "other" makes sense only after a named kind: 3 unnamed characters alone read "3 control
        // characters".
        kinds << QStringLiteral("%1 %2control %3")
                     .arg(others)
                     .arg(kinds.isEmpty() ? QString() : QStringLiteral("other "))
                     .arg(others == 1 ? QStringLiteral("character") : QStringLiteral("characters"));
    }
    // Nothing removed gives an empty string, by which explanation knows to leave its sentence out.
    if (kinds.size() < 2)
        return kinds.join(QString());
    const QString last = kinds.takeLast();
    return kinds.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

// The text must still contain its control characters: counted after their removal, they would all
// come out as zero.
OpeningNotes OpeningNotes::of(const QString& text, const vorlLibrary::TextDecoding& decoding) {
    OpeningNotes notes;
    notes.decoding = decoding;
    notes.removed = FTUtilities::countRemovedControlCharacters(text);
    return notes;
}

bool OpeningNotes::changeTheFile() const {
    return changeTheCharacters() || !decoding.otherUnicode.isEmpty() || decoding.otherLineEnds > 0;
}

// A different Unicode encoding or mixed line ends do not count here: they alter the bytes a save
// writes, not the characters shown.
bool OpeningNotes::changeTheCharacters() const {
    if (decoding.bytesNotUtf8 > 0 || decoding.piecesNotUnicode > 0)
        return true;
    for (const qsizetype count : removed) {
        if (count > 0)
            return true;
    }
    return false;
}

// Empty when there is nothing to report. The order is encoding, misread bytes or pieces, dropped
// characters, then line ends.
QString OpeningNotes::explanation() const {
    QStringList sentences;
    if (!decoding.otherUnicode.isEmpty()) {
        sentences << QStringLiteral("It is in %1, which this program does not write: saving writes the text "
                                    "in UTF-8, marked as UTF-8 at its start.")
                         .arg(decoding.otherUnicode);
    }
    if (decoding.bytesNotUtf8 == 1) {
        sentences << QStringLiteral(
            "One byte is not UTF-8 text; it was read as a Windows Latin 1 character.");
    } else if (decoding.bytesNotUtf8 > 1) {
        sentences << QStringLiteral(
                         "%1 bytes are not UTF-8 text; they were read as Windows Latin 1 characters.")
                         .arg(decoding.bytesNotUtf8);
    }
    if (decoding.piecesNotUnicode == 1) {
        sentences << QStringLiteral("One piece is not %1 text; it was read as a replacement character (%2).")
                         .arg(decoding.otherUnicode, QChar(QChar::ReplacementCharacter));
    } else if (decoding.piecesNotUnicode > 1) {
        // The number fills %1 first; the call with two arguments then fills %2 and %3 together.
        sentences << QStringLiteral(
                         "%1 pieces are not %2 text; they were read as replacement characters (%3).")
                         .arg(decoding.piecesNotUnicode)
                         .arg(decoding.otherUnicode, QChar(QChar::ReplacementCharacter));
    }
    const QString removedCharacters = removedList(removed);
    if (!removedCharacters.isEmpty())
        sentences << QStringLiteral("Left out, as the editor cannot hold them: %1.").arg(removedCharacters);
    // Left out for a file in another Unicode encoding, where the first sentence has already said
    // that saving writes UTF-8.
    if (changeTheCharacters() && decoding.otherUnicode.isEmpty())
        sentences << QStringLiteral("Saving writes the text as it is shown, in UTF-8.");
    if (decoding.otherLineEnds > 0) {
        // Stands for LF and for any value not tested below.
        const char* style = "Unix style, LF";
        if (decoding.format.lineEnding == vorlLibrary::LineEnding::CRLF)
            style = "Windows style, CR LF";
        else if (decoding.format.lineEnding == vorlLibrary::LineEnding::CR)
            style = "old Mac style, CR";
        const QString lines =
            decoding.otherLineEnds == 1
                ? QStringLiteral("the one line that ends otherwise")
                : QStringLiteral("the %1 lines that end otherwise").arg(decoding.otherLineEnds);
        sentences << QStringLiteral(
                         "Its lines do not all end alike: saving ends %1 as most of them end (%2).")
                         .arg(lines, QLatin1StringView(style));
    }
    return sentences.join(u' ');
}

// Button 0 is Open, so only that answer lets the file through. Without NUL characters no box is
// shown.
bool OpeningNotes::mayOpen(const QString& fileName, QWidget* window) const {
    if (!looksLikeNoText())
        return true;
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("\"%1\" does not look like a text file. Open it anyway?").arg(fileName);
    request.explanation = explanation();
    request.buttons = {QStringLiteral("Open"), QStringLiteral("Cancel")};
    request.cancelButton = 1;
    request.window = window;
    return MessagePresenter::current().present(request) == 0;
}

bool OpeningNotes::mayRead(const QString& fileName, const vorlLibrary::FileGlance& glance, QWidget* window,
                           bool* askedAboutText) {
    // Set before the early return, so the caller's flag has a value on every path.
    if (askedAboutText)
        *askedAboutText = false;
    // The limits differ at the edge: exactly 64 MiB is already large, while a file of exactly 1
    // MiB with NUL bytes is still read without a question here and left to mayOpen.
    const bool large = glance.size >= largeFile;
    const bool noText = glance.nulBytes && glance.size > cheapFile;
    if (!noText && !large)
        return true;
    // Traditional format counts in steps of 1024 but writes the short units, so 64 MiB appears as
    // 64.0 MB in an English locale.
    const QString size =
        QLocale::system().formattedDataSize(glance.size, 1, QLocale::DataSizeTraditionalFormat);
    const QString memory = QStringLiteral("Opening a file this large takes several times its size in memory, "
                                          "and the program may not respond for a while.");
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    // Looking like no text takes precedence in the message; if the file is large too, its size and
    // the memory warning are added, so that one box covers both.
    if (noText) {
        request.message =
            QStringLiteral("\"%1\" does not look like a text file. Open it anyway?").arg(fileName);
        request.explanation = QStringLiteral("Its first bytes hold null characters (NUL), which no text has; "
                                             "the editor leaves them out.");
        if (large)
            request.explanation += QStringLiteral(" It is %1. ").arg(size) + memory;
    } else {
        // Name and size go in with a single call, so a "%2" inside a file name is not taken for a
        // placeholder.
        request.message = QStringLiteral("\"%1\" is %2. Open it anyway?").arg(fileName, size);
        request.explanation = memory;
    }
    request.buttons = {QStringLiteral("Open"), QStringLiteral("Cancel")};
    request.cancelButton = 1;
    request.window = window;
    const bool open = MessagePresenter::current().present(request) == 0;
    // Reports that the question was put, whatever the answer; a box about size alone leaves it
    // false, and mayOpen may still have to ask.
    if (askedAboutText)
        *askedAboutText = noText;
    return open;
}

// A text with NUL characters is skipped even if it has other changes, since the question asked
// about it earlier stands in for this notice.
void OpeningNotes::tell(const QString& fileName, QWidget* window) const {
    if (!changeTheFile() || looksLikeNoText())
        return;
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Information;
    // Changed characters decide the headline even when the encoding or line ends change as well;
    // the explanation below it lists them all.
    request.message =
        changeTheCharacters()
            ? QStringLiteral("Opening \"%1\" changed some of its characters.").arg(fileName)
            : QStringLiteral("Saving \"%1\" will change how the file is written.").arg(fileName);
    request.explanation = explanation();
    request.window = window;
    MessagePresenter::current().present(request);
}
