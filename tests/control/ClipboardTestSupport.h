#pragma once

#include "CommandTestSupport.h"

#include "control/FTDragItem.h"
#include "engine/items/FTPicture.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// An owner that also hears the clipboard's and the drops' events and answers them as a test sets.
class ClipboardOwner : public RecordingOwner {
public:
    std::function<bool(FormattedText&)> onPaste;
    std::function<bool(const QMimeData*)> onDragEnter;
    bool takeDrops = false;
    std::vector<std::pair<QString, FTInsertionOffset>> droppedFiles;

    bool PasteAction(FormattedText& control) override {
        log << QStringLiteral("PasteAction");
        return onPaste ? onPaste(control) : false;
    }
    bool DragEnter(FormattedText&, const QMimeData* item, int) override {
        log << QStringLiteral("DragEnter");
        return onDragEnter ? onDragEnter(item) : false;
    }
    void DragExit(FormattedText&, const QMimeData*, int) override { log << QStringLiteral("DragExit"); }
    bool DropObject(FormattedText&, const QMimeData*, int) override {
        log << QStringLiteral("DropObject");
        return takeDrops;
    }
    void DropFolderItem(FormattedText&, const QString& file, const FTInsertionOffset& position) override {
        log << QStringLiteral("DropFolderItem");
        droppedFiles.emplace_back(file, position);
    }
    bool InsertImage(FormattedText&, FTPicture*) override {
        log << QStringLiteral("InsertImage");
        return false;
    }
};

// An open control with the clipboard owner, and the ways content reaches it from outside: the
// clipboard, and drags entering, leaving and dropping at a place of the text.
class ClipboardTest : public CommandTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        control->setOwner(&events);
        control->setAllowPictures(true);
        // Wide enough to show a whole page beside the vertical bar.
        control->resize(700, 400);
        lendScrollbars();
        events.horizontalBar = owner.horizontalBar;
        events.verticalBar = owner.verticalBar;
        open();
        events.clearLog();
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        CommandTest::TearDown();
    }

    // The fixture's steps, which also empty this owner's log.
    void load(const QString& text) {
        CommandTest::load(text);
        events.clearLog();
    }
    void click(int paragraph, int offset) {
        CommandTest::click(paragraph, offset);
        events.clearLog();
    }
    void select(int p0, int o0, int p1, int o1) {
        CommandTest::select(p0, o0, p1, o1);
        events.clearLog();
    }

    static QClipboard& clipboard() { return *QGuiApplication::clipboard(); }
    // Puts the data on the clipboard, which takes it over.
    static void putOnClipboard(std::unique_ptr<QMimeData> data) { clipboard().setMimeData(data.release()); }

    static std::unique_ptr<QMimeData> textData(const QString& text) {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        return data;
    }
    static std::unique_ptr<QMimeData> filesData(const QStringList& files) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data->setUrls(urls);
        return data;
    }

    // The widget point where a drop lands at the position, found by asking the document, so that
    // no test depends on where the page stands on the screen: first the row of the position's line
    // at the left edge, then the point along it.
    QPointF pointAt(int paragraph, int offset) {
        control->update(true, true);
        const int width = control->getDisplayWidth();
        const int height = control->getDisplayHeight();
        const auto hit = [&](int x, int y) {
            const std::optional<FTInsertionOffset> found = doc().findInsertionOffset(x, y);
            return found && found->paragraph == paragraph && found->offset == offset;
        };
        // The rows of the position's line: of the paragraph's lines, the last one starting at or
        // before the offset; its topmost row first.
        std::vector<std::pair<int, int>> rows;
        int lineStart = -1;
        for (int y = 1; y < height; y += 2) {
            const std::optional<FTInsertionOffset> found = doc().findInsertionOffset(1, y);
            if (found && found->paragraph == paragraph && found->offset <= offset) {
                rows.emplace_back(y, found->offset);
                lineStart = std::max(lineStart, found->offset);
            }
        }
        std::erase_if(rows, [&](const std::pair<int, int>& row) { return row.second != lineStart; });
        for (const auto& [y, start] : rows) {
            for (int x = 1; x < width; x += 2) {
                if (hit(x, y))
                    return control->displayToWidget(QPoint(x, y)) + QPointF(0.5, 0.5);
            }
        }
        ADD_FAILURE() << "no point shows (" << paragraph << ", " << offset << ")";
        return {};
    }

    // A drag of the data entering the control and dropped at the point.
    void dropAt(const QMimeData& data, const QPointF& point) {
        QDragEnterEvent enter(point.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(control.get(), &enter);
        QDragMoveEvent move(point.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(control.get(), &move);
        QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control.get(), &drop);
    }
    void dropAt(const QMimeData& data, int paragraph, int offset) { dropAt(data, pointAt(paragraph, offset)); }

    // The selection dragged out in test mode, as a real drag of it would carry it.
    std::unique_ptr<QMimeData> dragOfSelection() {
        const std::unique_ptr<FTDragItem> item = control->handleContentDrag(0, 0, true);
        return item ? item->mimeData() : nullptr;
    }

    // The paragraphs of a range's engine XML, without the document's head, which names the styles
    // each document has registered.
    QString paragraphsXml(const FTInsertionOffset& start, const FTInsertionOffset& end) {
        static const QRegularExpression paragraphs(QStringLiteral("<Paragraphs>.*</Paragraphs>"),
                                                   QRegularExpression::DotMatchesEverythingOption);
        return paragraphs.match(doc().getXML(start, end)).captured(0);
    }

    // The last step undone gives back the state before it, and redone the state it left.
    void expectUndoAndRedoExact(const QString& before) {
        const QString after = doc().getXML();
        control->editUndoAction();
        EXPECT_EQ(doc().getXML(), before);
        control->editRedoAction();
        EXPECT_EQ(doc().getXML(), after);
    }

    // The selection's ends; two unset positions without one.
    std::pair<FTInsertionOffset, FTInsertionOffset> selectionRange() {
        FTInsertionOffset start(&doc());
        FTInsertionOffset end(&doc());
        if (!doc().isSelected()) {
            start.clear();
            end.clear();
            return {start, end};
        }
        doc().getSelectionRange(start, end);
        return {start, end};
    }

    QStringList undoNames() {
        QStringList names;
        for (int depth = 0; const UndoItemInterface* record = undo().peekUndo(depth); ++depth) {
            if (record->isUndoable())
                names << record->getUndoName();
        }
        return names;
    }

    int pictureCount(int paragraph) {
        int count = 0;
        const FTParagraph* p = doc().getParagraph(paragraph);
        for (int i = 0; p && i < p->getItemCount(); ++i)
            count += dynamic_cast<FTPicture*>(p->getItem(i).get()) ? 1 : 0;
        return count;
    }

    static QImage solidPicture(int width, int height, QColor color = Qt::red) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    }

    ClipboardOwner events;
};
