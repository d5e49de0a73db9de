#pragma once

// What the benchmarks of typing share: the application they need for fonts and widgets, and an editing
// control as far as the engine sees it in the edit view, with an 800 x 600 display picture.

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/foundation/FTUtilities.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <memory>
#include <utility>

namespace editviewbench {

constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;

inline void ensureApplication() {
    // A widget application, for the peers whose layout only their editor widget may size.
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
    FTUtilities::initialize();
}

// The kinds of paragraph an article being written in Markdown mixes, about 60 characters each; %1
// stands for the paragraph's number.
inline QStringList articleKinds() {
    return {
        QStringLiteral("## Section %1: what the tool does and why"),
        QStringLiteral("Plain prose of paragraph %1 goes on for a while, then stops."),
        QStringLiteral("Some *emphasis*, a `code span` and a [link](http://x.y/%1)."),
        QStringLiteral("> A quoted remark from the interview, number %1, goes here."),
        QStringLiteral("- A list item %1 that says one short thing about the subject"),
        QStringLiteral("    int value = compute(%1); // an indented code line here"),
    };
}

// The paragraphs of the kinds in turn, joined by carriage returns. The plain prose of the second
// kind comes back at every index that leaves 1 divided by the number of kinds.
inline QString markdownText(int paragraphs, const QStringList& kinds = articleKinds()) {
    QStringList lines;
    lines.reserve(paragraphs);
    for (int i = 0; i < paragraphs; ++i) {
        const QString& kind = kinds.at(i % kinds.size());
        lines << (kind.contains(QLatin1String("%1")) ? kind.arg(i) : kind);
    }
    return lines.join(QChar(13));
}

// The engine's default font for the peers, the very font the engine measures and paints "Monaco" with,
// at the engine's 12 points of 72 to the inch, which are 12 pixels (12 points would be 16 pixels at the
// offscreen screen's 96 dpi).
inline QFont peerFont() {
    QFont font = FTFontMetricsMeasurer::installedFont(QStringLiteral("Monaco"));
    font.setPixelSize(12);
    return font;
}

// An edit view with a display picture: the least an editing control must offer its document.
class BenchControl : public FTControlServices {
public:
    BenchControl() : display(kDisplayWidth, kDisplayHeight, QImage::Format_ARGB32_Premultiplied) {
        display.fill(Qt::white);
        painter = std::make_unique<QPainter>(&display);
    }

    FTDocument* getDoc() const override { return document; }
    double getScale() const override { return 1.0; }
    double getDisplayScale() const override { return 1.0; }
    void setScale(double, bool) override {}
    double GetResolution() const override { return 72.0; }
    int getYDisplayPosition() const override { return yDisplayPosition; }
    QPainter* getDisplay() const override { return painter.get(); }
    int getDisplayWidth() const override { return display.width(); }
    int getDisplayHeight() const override { return display.height(); }
    bool getFocusState() const override { return true; }
    int getMode() const override { return EditViewMode; }
    void update() override {}
    void update(bool, bool) override {}
    bool setInhibitUpdates(bool inhibit) override { return std::exchange(inhibited, inhibit); }
    QString DefaultFont() const override { return QStringLiteral("Monaco"); }
    int DefaultFontSize() const override { return 12; }

    FTDocument* document = nullptr;
    int yDisplayPosition = 0;
    bool inhibited = false;
    QImage display;
    std::unique_ptr<QPainter> painter;
};

} // namespace editviewbench
