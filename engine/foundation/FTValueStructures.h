#pragma once

#include <QColor>

// Paragraph alignment codes; any other value is stored as AlignmentLeft by the paragraph.
enum FTAlignment {
    AlignmentLeft = 1,
    AlignmentCenter = 2,
    AlignmentRight = 3,
};

// The editing control's view modes.
enum FTViewMode {
    PageViewMode = 0,
    NormalViewMode = 1,
    EditViewMode = 2,
    SingleViewMode = 3,
};

// Plain value records of the engine. Assignment copies every field, so holders hand out copies and
// undo records keep a state simply by keeping a copy. A new record has every number 0, every
// colour black and every flag false; the holder sets its own defaults when it makes one.
namespace FTUtilities {

// The attributes of one paragraph. Lengths in inches.
struct ParagraphAttributes {
    int alignment = 0;
    double lineSpacing = 0.0;
    int paragraphStyle = 0;
    double afterParagraphSpace = 0.0;
    double beforeParagraphSpace = 0.0;
    double firstIndent = 0.0;
    double leftMargin = 0.0;
    double rightMargin = 0.0;
    QColor backgroundColor = QColor(0, 0, 0); // white stands for no background
    bool pageBreak = false;

    bool operator==(const ParagraphAttributes&) const = default;
};

// The page size, inches.
struct DocumentMargins {
    double pageWidth = 0.0;
    double pageHeight = 0.0;

    bool operator==(const DocumentMargins&) const = default;
};

// The four page margins, inches.
struct DisplayMargins {
    double topMargin = 0.0;
    double bottomMargin = 0.0;
    double leftMargin = 0.0;
    double rightMargin = 0.0;

    bool operator==(const DisplayMargins&) const = default;
};

// Lengths added to the printer margins when printing, inches.
struct PrintMarginOffset {
    double leftOffset = 0.0;
    double rightOffset = 0.0;
    double topOffset = 0.0;
    double bottomOffset = 0.0;

    bool operator==(const PrintMarginOffset&) const = default;
};

// One computed value and the scale it was computed at; scale 0 means empty.
struct DoubleCache {
    float scale = 0.0f;
    double value = 0.0;

    bool operator==(const DoubleCache&) const = default;
};

// The saved auto-enable switches of the six Edit items.
struct AutoEnableData {
    bool undo = false;
    bool redo = false;
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool clear = false;

    bool operator==(const AutoEnableData&) const = default;
};

} // namespace FTUtilities
