#pragma once

#include <QWidget>

class MarkdownConversion;
class QWebEngineView;

// The "Markdown Reference" window: the Markdown quick reference shipped with the program, converted by the
// Markdown scripts with its own style sheet. There is at most one; it is made when first asked for and
// destroyed when the user closes it.
class quickRefWindow : public QWidget {
    Q_OBJECT
public:
    // The open window, or a new one, centred on the screen that holds `near` (the frontmost document window;
    // the primary screen without one) and kept within it. A new window converts the reference anew.
    static quickRefWindow* instance(QWidget* near = nullptr);
    // What the Help menu's "Markdown Quick Reference" does: the window, shown and brought to the front. An
    // open window keeps its page.
    static quickRefWindow* showReference(QWidget* near = nullptr);

    ~quickRefWindow() override;

    QWebEngineView* HTMLViewer1 = nullptr;

    // Where a window of `size` goes on a screen whose usable area is `available`: centred, and moved back
    // within the area when it is larger than the area.
    static QPoint centredPosition(const QRect& available, const QSize& size);

signals:
    // The view has finished loading the converted reference.
    void pageLoaded(bool ok);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    quickRefWindow();
    void fillView();

    MarkdownConversion* conversion = nullptr;
};
