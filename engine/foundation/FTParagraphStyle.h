#pragma once

#include "engine/foundation/FTCharacterStyle.h"

class FTParagraphServices;

// A named paragraph style: a character style plus space after and before, first indent, left and
// right margins (inches), line spacing (a multiple of single spacing) and alignment, each with its
// own Defined flag. Wherever a character style is expected, its character part serves.
class FTParagraphStyle : public FTCharacterStyle {
public:
    // The seven paragraph attributes with their Defined flags, as one value.
    struct ParagraphPart {
        double afterSpace = 0.0;
        bool afterSpaceDefined = false;
        int alignment = -1;
        bool alignmentDefined = false;
        double beforeSpace = 0.0;
        bool beforeSpaceDefined = false;
        double firstIndent = 0.0;
        bool firstIndentDefined = false;
        double leftMargin = 0.0;
        bool leftMarginDefined = false;
        double lineSpacing = 1.0;
        bool lineSpacingDefined = false;
        double rightMargin = 0.0;
        bool rightMarginDefined = false;

        bool operator==(const ParagraphPart&) const = default;
    };

    // Id 0, empty name, nothing defined.
    explicit FTParagraphStyle(FTControlServices* control);
    FTParagraphStyle(FTControlServices* control, FTDocument* document);
    // An empty style of that name with a new id; alignment -1, line spacing 1.0, nothing defined.
    FTParagraphStyle(FTControlServices* control, const QString& name);
    // Reads what getXML writes; a missing element raises FTNilObjectError.
    FTParagraphStyle(FTControlServices* control, pugi::xml_node element);
    // The given attributes under the given id and name; the counter is not consulted.
    FTParagraphStyle(FTControlServices* control, const Attributes& characterPart,
                     const ParagraphPart& paragraphPart, int styleId, const QString& name);
    // The character part as from an RTF character record, then the seven paragraph attributes with
    // their Defined flags. Defined with the RTF records.
    FTParagraphStyle(FTControlServices* control, const RTFParagraphStyle& record);
    // The paragraph's seven attributes, none defined, and its background colour, defined. The style
    // belongs to no control: id 0, empty name. A missing paragraph raises FTNilObjectError.
    explicit FTParagraphStyle(const FTParagraphServices* paragraph);

    std::shared_ptr<FTCharacterStyle> clone() const override;
    std::shared_ptr<FTParagraphStyle> cloneParagraphStyle() const;

    ParagraphPart getParagraphPart() const { return part; }
    void setParagraphPart(const ParagraphPart& values) { part = values; }

    double getAfterSpace() const { return part.afterSpace; }
    int getAlignment() const { return part.alignment; }
    double getBeforeSpace() const { return part.beforeSpace; }
    double getFirstIndent() const { return part.firstIndent; }
    double getLeftMargin() const { return part.leftMargin; }
    double getLineSpacing() const { return part.lineSpacing; }
    double getRightMargin() const { return part.rightMargin; }

    bool isAfterSpaceDefined() const { return part.afterSpaceDefined; }
    bool isAlignmentDefined() const { return part.alignmentDefined; }
    bool isBeforeSpaceDefined() const { return part.beforeSpaceDefined; }
    bool isFirstIndentDefined() const { return part.firstIndentDefined; }
    bool isLeftMarginDefined() const { return part.leftMarginDefined; }
    bool isLineSpacingDefined() const { return part.lineSpacingDefined; }
    bool isRightMarginDefined() const { return part.rightMarginDefined; }

    // Each stores the value and defines the attribute. The alignment is stored as given.
    void setAfterSpace(double value);
    void setAlignment(int value);
    void setBeforeSpace(double value);
    void setFirstIndent(double value);
    void setLeftMargin(double value);
    void setLineSpacing(double value);
    void setRightMargin(double value);

    // The character attributes, then the paragraph attributes with all their Defined flags.
    void getXML(pugi::xml_node element) const override;
    // A style without a control (taken from a paragraph) has no owner to ask for tag data and
    // writes none.
    void getXMLTagData(pugi::xml_node element) const override;

    using FTCharacterStyle::getRTF;
    // One paragraph-style record added to the writer's style sheet, holding the character part and
    // the paragraph attributes. Defined with the RTF writer.
    void getRTF(RTFWriter& writer) const;

private:
    void readParagraphXML(pugi::xml_node element);

    ParagraphPart part;
};
