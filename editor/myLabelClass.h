#pragma once

#include <QHash>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// A small read-only label for a short text of one or more lines. A text with tabs is laid out as a
// table: the cells of all lines stand in columns as wide as each column's widest cell, 10 pixels
// apart. The document window shows its word count in one.
class myLabelClass : public QWidget {
    Q_OBJECT

public:
    // One piece of text to draw: its left edge and its baseline, in pixels.
    struct Placement {
        QString text;
        int x = 0;
        int baseline = 0;

        bool operator==(const Placement&) const = default;
    };

    explicit myLabelClass(QWidget* parent = nullptr);

    // Stores the text, painted with the window's next frame.
    void setText(const QString& text);
    QString getText() const { return text; }

    // Where the text's pieces stand in a label of the height, for lines of the text height and cells
    // of the widths the function measures. A line's baseline stands the font's descent above the
    // bottom of its line, so that commas and descenders are drawn inside it. Empty pieces are left
    // out: they draw nothing.
    static std::vector<Placement> layout(const QString& text, int height, int textHeight, int descent,
                                         const std::function<int(const QString&)>& widthOf);
    // The small system font at 9 points.
    static QFont labelFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A cell's width and its shaped text, kept across paints: a count shown as the author types changes
    // one cell a key, and shaping every cell anew for each key cost as much as the key itself.
    struct Cell {
        int width = 0;
        QStaticText shaped;
    };
    const Cell& cell(const QString& piece, const QFont& font, const QFontMetrics& metrics);

    QString text;
    QHash<QString, Cell> cells;
};
