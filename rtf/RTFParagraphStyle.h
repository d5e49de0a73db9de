#pragma once

#include "rtf/RTFCharacterStyle.h"

// A named paragraph style for an RTF stylesheet: the paragraph attributes, each with its Defined flag, and
// the character part it inherits. Alignment uses the engine's codes 1 left, 2 centred, 3 right; lengths are
// inches and line spacing a multiple of single spacing.
class RTFParagraphStyle : public RTFCharacterStyle {
public:
    explicit RTFParagraphStyle(const QString& name) : RTFCharacterStyle(name) {}

    // The paragraph words, then the character part's words.
    QString getAttributes(const RTFWriter& writer) const override;

    double getAfterSpace() const { return afterSpace; }
    qint32 getAlignment() const { return alignment; }
    double getBeforeSpace() const { return beforeSpace; }
    double getFirstIndent() const { return firstIndent; }
    double getLeftMargin() const { return leftMargin; }
    double getLineSpacing() const { return lineSpacing; }
    QColor getParagraphBackgroundColor() const { return paragraphBackgroundColor; }
    double getRightMargin() const { return rightMargin; }

    bool isAfterSpaceDefined() const { return afterSpaceDefined; }
    bool isAlignmentDefined() const { return alignmentDefined; }
    bool isBeforeSpaceDefined() const { return beforeSpaceDefined; }
    bool isFirstIndentDefined() const { return firstIndentDefined; }
    bool isLeftMarginDefined() const { return leftMarginDefined; }
    bool isLineSpacingDefined() const { return lineSpacingDefined; }
    bool isParagraphBackgroundColorDefined() const { return paragraphBackgroundColorDefined; }
    bool isRightMarginDefined() const { return rightMarginDefined; }

    void setAfterSpace(double inches);
    void setAlignment(qint32 code);
    void setBeforeSpace(double inches);
    void setFirstIndent(double inches);
    void setLeftMargin(double inches);
    void setLineSpacing(double multiple);
    void setParagraphBackgroundColor(const QColor& color);
    void setRightMargin(double inches);

private:
    double afterSpace = 0;
    bool afterSpaceDefined = false;
    qint32 alignment = 0;
    bool alignmentDefined = false;
    double beforeSpace = 0;
    bool beforeSpaceDefined = false;
    double firstIndent = 0;
    bool firstIndentDefined = false;
    double leftMargin = 0;
    bool leftMarginDefined = false;
    double lineSpacing = 0;
    bool lineSpacingDefined = false;
    QColor paragraphBackgroundColor = QColor(0, 0, 0);
    bool paragraphBackgroundColorDefined = false;
    double rightMargin = 0;
    bool rightMarginDefined = false;
};
