#pragma once

#include "engine/items/FTObject.h"

// One tab character. Its width reaches from its place in the line to the tab stop that line
// composition stores in it; its ascent and height are those of the control's default font.
class FTTab : public FTObject {
public:
    FTTab(FTControlServices* control, bool newId);
    FTTab(FTControlServices* control, const pugi::xml_node& element, bool newId);
    ~FTTab() override;

    // A new tab with the same attributes and tab position.
    std::shared_ptr<FTObject> clone() const override;
    Kind kind() const override { return Kind::Tab; }

    int getLength() const override { return 1; }
    QString getText(bool withPictures) const override;
    int seekEndPosition(int first, int width) override { return 1; }

    // The position of the tab stop this tab reaches, in inches from the start of its line.
    void setTabPosition(double position) { tabPosition = position; }
    double getTabPosition() const { return tabPosition; }

    void getXML(pugi::xml_document& document, pugi::xml_node& parent) override;
    void getRTF(RTFWriter& writer) override;

protected:
    double Ascent(double scale) override;
    double Height(double scale) override;
    double Width(double scale, double xOffset) override;
    double PartialWidth(int first, int last, double scale, double xOffset) override;
    void PaintBackground(QPainter& g, int x, int y, int lineLeft, int lineRight, double top,
                         double lineHeight, bool printing, double scale, QRect& selection) override;
    void PaintForeground(QPainter& g, int x, int baselineY, int lineLeft, int lineRight, double spaceBefore,
                         double spaceAfter, bool printing, double scale) override;

private:
    double tabPosition = 0;
};

// A zero-length item that holds a place in a paragraph through edits around it.
class FTMarker : public FTObject {
public:
    FTMarker(FTControlServices* control, int type);
    ~FTMarker() override;

    // A new marker of the same type, id and attributes.
    std::shared_ptr<FTObject> clone() const override;
    Kind kind() const override { return Kind::Marker; }
    int getLength() const override { return 0; }
    // A marker stands for no character: its text is empty, so that a paragraph's text and its
    // offsets agree.
    QString getText(bool withPictures) const override { return {}; }
    QString getText(int first, int last) const override { return {}; }
    QString getCharacter(int position) const override { return {}; }

    int getType() const { return type; }

private:
    int type = 0;
};
