#include "control/FTClipboardOffer.h"

#include "control/FTDragItem.h"
#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/paragraph/FTParagraph.h"
#include "platform/FreedMemory.h"

#include <QPointer>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The control the copy of the selection belongs to: the control's typing defaults and view as they were
// at the copy, and its owner's tags while the control lives.
class CopyControl : public FTControlServices {
public:
    explicit CopyControl(FormattedText& control)
        : source(&control), font(control.DefaultFont()), fontSize(control.DefaultFontSize()),
          resolution(control.GetResolution()), mode(control.getMode()) {}

    FTDocument* getDoc() const override { return document; }
    double getScale() const override { return 1.0; }
    double getDisplayScale() const override { return 1.0; }
    void setScale(double, bool) override {}
    double GetResolution() const override { return resolution; }
    int getMode() const override { return mode; }
    void update() override {}
    void update(bool, bool) override {}
    bool setInhibitUpdates(bool inhibit) override { return std::exchange(inhibited, inhibit); }
    QString DefaultFont() const override { return font; }
    int DefaultFontSize() const override { return fontSize; }
    QString callXmlEncodeTag(const FTBase& object) override {
        return source ? source->callXmlEncodeTag(object) : QString();
    }
    // The copies of the paragraphs whose runs were not prepared when they were copied are given them, by
    // the copied control's follower, as that control would have given them before composing.
    void beforeComposingParagraph(FTParagraph& paragraph) override {
        const int index = paragraph.getAbsoluteIndex();
        if (!follower || !std::binary_search(unprepared.begin(), unprepared.end(), index))
            return;
        follower(paragraph);
    }

    FTDocument* document = nullptr;
    std::function<void(FTParagraph&)> follower;
    // Indexes in the copy, ascending.
    std::vector<int> unprepared;

private:
    QPointer<FormattedText> source;
    const QString font;
    const int fontSize;
    const double resolution;
    const int mode;
    bool inhibited = false;
};

// Gives the memory freed by the members declared after it back to the system, once they are gone.
struct GivesBackFreedMemory {
    GivesBackFreedMemory() = default;
    GivesBackFreedMemory(const GivesBackFreedMemory&) = delete;
    GivesBackFreedMemory& operator=(const GivesBackFreedMemory&) = delete;
    ~GivesBackFreedMemory() { FreedMemory::giveBack(); }
};

} // namespace

class FTClipboardOffer::Snapshot {
public:
    Snapshot(FormattedText& control, const FTDocument& document, const FTInsertionOffset& start,
             const FTInsertionOffset& end)
        : control(control), copy(document.clone(&this->control, start, end, this->control.unprepared)) {
        this->control.document = copy.get();
        if (!this->control.unprepared.empty())
            this->control.follower = control.followerForCopy(this->control);
        // The copy is never shown nor edited: nothing runs on it in the background.
        copy->releaseThreads();
    }

    // The text, made on the first request.
    const QString& text() {
        if (!madeText) {
            const auto [start, end] = wholeCopy();
            madeText = FTFlavours::withPlatformLineEnds(copy->getText(start, end));
        }
        return *madeText;
    }
    // The flavour's bytes, made on the first request straight from the copy, which is the offer's own.
    const QByteArray& flavour(bool rtf) {
        std::optional<QByteArray>& made = rtf ? rtfBytes : xmlBytes;
        if (!made) {
            const auto [start, end] = wholeCopy();
            made = rtf ? copy->getRTFBytes(start, end) : copy->getXMLBytes(start, end);
        }
        return *made;
    }
    bool holds(bool rtf) const { return (rtf ? rtfBytes : xmlBytes).has_value(); }

private:
    std::pair<FTInsertionOffset, FTInsertionOffset> wholeCopy() const {
        const int last = std::max(copy->getParagraphCount() - 1, 0);
        const FTParagraph* paragraph = copy->getParagraph(last);
        return {FTInsertionOffset(copy.get(), 0, 0, false),
                FTInsertionOffset(copy.get(), last, paragraph ? paragraph->getLength() : 0, false)};
    }

    // A long copy and its flavours take hundreds of megabytes, which the process would keep once the
    // clipboard let go of them.
    GivesBackFreedMemory givesBack;
    CopyControl control;
    std::unique_ptr<FTDocument> copy;
    std::optional<QString> madeText;
    std::optional<QByteArray> xmlBytes;
    std::optional<QByteArray> rtfBytes;
};

namespace {

const QString& xmlType() {
    static const QString type = FTFlavours::mimeType(FTFlavours::kEngineXml);
    return type;
}

const QString& rtfType() {
    static const QString type = FTFlavours::mimeType(FTFlavours::kRtf);
    return type;
}

const QString kPlainText = QStringLiteral("text/plain");

} // namespace

FTClipboardOffer::FTClipboardOffer(FormattedText& control, const FTDocument& document,
                                   const FTInsertionOffset& start, const FTInsertionOffset& end)
    : snapshot(std::make_shared<Snapshot>(control, document, start, end)) {}

FTClipboardOffer::FTClipboardOffer(std::shared_ptr<Snapshot> snapshot) : snapshot(std::move(snapshot)) {}

FTClipboardOffer::~FTClipboardOffer() = default;

std::unique_ptr<FTClipboardOffer> FTClipboardOffer::copy() const {
    std::unique_ptr<FTClipboardOffer> other(new FTClipboardOffer(snapshot));
    for (const QString& format : QMimeData::formats())
        other->setData(format, QMimeData::data(format));
    return other;
}

bool FTClipboardOffer::made(const QString& flavour) const {
    return snapshot->holds(flavour == FTFlavours::kRtf);
}

bool FTClipboardOffer::hasFormat(const QString& mimeType) const {
    return mimeType == xmlType() || mimeType == rtfType() || mimeType == kPlainText ||
           QMimeData::formats().contains(mimeType);
}

QStringList FTClipboardOffer::formats() const {
    QStringList list = QMimeData::formats();
    if (!list.contains(kPlainText))
        list << kPlainText;
    list << xmlType() << rtfType();
    return list;
}

QVariant FTClipboardOffer::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType == xmlType() || mimeType == rtfType())
        return snapshot->flavour(mimeType == rtfType());
    // Text set on the offer (a drag sets it) comes first.
    if (mimeType == kPlainText && !QMimeData::formats().contains(kPlainText)) {
        if (type.id() == QMetaType::QByteArray)
            return snapshot->text().toUtf8();
        return snapshot->text();
    }
    return QMimeData::retrieveData(mimeType, type);
}
