#pragma once

#include "engine/items/FTObject.h"

#include <memory>
#include <vector>

// One tab character, or several side by side. Each tab's width reaches from its place in the line to
// the tab stop that line composition stores for it; the ascent and height are those of the control's
// default font. A list indented by hundreds of tabs would hold hundreds of items per line: tabs that
// look alike and stand side by side are one item instead, whose every tab still counts as a character
// and is measured and drawn as a lone tab would be.
class FTTab : public FTObject {
public:
    FTTab(FTControlServices* control, bool newId);
    FTTab(FTControlServices* control, const pugi::xml_node& element, bool newId);
    ~FTTab() override;

    // A new item with the same attributes, tabs and tab positions.
    std::shared_ptr<FTObject> clone() const override;
    Kind kind() const override { return Kind::Tab; }

    int getLength() const override { return count; }
    QString getText(bool withPictures) const override;
    // A blank for each tab of the stretch, as a lone tab reads.
    QString getText(int first, int last) const override;
    int seekEndPosition(int first, int width) override { return 1; }

    // ---- tabs side by side ----

    int getTabCount() const { return count; }
    // Whether the tabs of `next`, standing right behind these, may join them: the same look and no
    // value of the host on either, so that nothing one of them carries is lost.
    bool canTakeIn(const FTTab& next) const;
    // `more` tabs more at the end, each placed where composition puts it.
    void takeIn(int more);
    // A new item of tabs first .. last (from 1) of this one, with their positions.
    std::shared_ptr<FTTab> cloneTabs(int first, int last) const;

    // The position of the tab stop tab `tab` (from 1; the first where none is given) reaches, in inches
    // from the start of its line.
    void setTabPosition(double position) { setTabPosition(1, position); }
    void setTabPosition(int tab, double position);
    double getTabPosition() const { return tabPosition; }
    double getTabPosition(int tab) const;
    // The width of tab `tab` standing xOffset pixels (at the scale) into its line.
    double getTabWidth(int tab, double scale, double xOffset) const;
    // The drawing of tab `tab` alone, as a lone tab at x draws itself.
    void drawTabBackground(int tab, QPainter& g, int x, int lineLeft, int lineRight, double top,
                           double lineHeight, bool printing, double scale, QRect& selection);
    void drawTabForeground(int tab, QPainter& g, int x, int baselineY, int lineLeft, bool printing,
                           double scale);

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
    // The tabs first .. last laid side by side from xOffset: each starts where the one before ends.
    double widthOfTabs(int first, int last, double scale, double xOffset) const;

    double tabPosition = 0;
    // The positions of the tabs after the first, only where there are any.
    std::vector<double> laterPositions;
    int count = 1;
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
