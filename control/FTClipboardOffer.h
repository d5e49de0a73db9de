#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <memory>

class FTDocument;
class FTInsertionOffset;
class FormattedText;

// A selection as a copy, a cut or a drag hands it to another program or back to this one: its text and
// the editor's own flavours (engine XML and RTF), each offered at once and made only when a paste asks for
// it. Joining a long text, and writing it as both, takes many times what taking a copy of it does, and a
// copy is often never pasted (the primary selection's offer makes its text the same way).
//
// The offer takes a copy of the selected paragraphs as they stand and of what shapes them (the styles, the
// page set-up) when it is made, so that the flavours hold what the document held then, whatever happens to
// the document or its control afterwards; each is made once, on its first request. A paragraph the control
// had not yet composed is given the runs its composition would give it (the editor's colours) only then,
// in the control's look of the copy. Text set on the offer (setText) is offered instead of its own. Copies
// of an offer share the copy.
class FTClipboardOffer : public QMimeData {
public:
    FTClipboardOffer(FormattedText& control, const FTDocument& document, const FTInsertionOffset& start,
                     const FTInsertionOffset& end);
    ~FTClipboardOffer() override;

    FTClipboardOffer(const FTClipboardOffer&) = delete;
    FTClipboardOffer& operator=(const FTClipboardOffer&) = delete;

    // Another offer of the same selection, with the data set on this one since and sharing its copy, for
    // a platform that takes its own data.
    std::unique_ptr<FTClipboardOffer> copy() const;
    // Whether the flavour (FTFlavours' name) has been made: a paste asked for it.
    bool made(const QString& flavour) const;

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    class Snapshot;
    explicit FTClipboardOffer(std::shared_ptr<Snapshot> snapshot);

    std::shared_ptr<Snapshot> snapshot;
};
