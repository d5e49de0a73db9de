#pragma once

#include <QColor>

#include <memory>

class FTCharacterStyle;
class FTInsertionOffset;

// What paragraph items ask of the document that holds them: the selection, its named character
// styles, the size of the page's text area, its resolution, the page's colour and the refresh of item data.
// The document sits above the items, so they reach it through this interface, which FTDocument implements.
class FTItemDocumentServices {
public:
    virtual ~FTItemDocumentServices();

    // Copies of the selection's start and end; unset positions (paragraph -1) when nothing is
    // selected; in picture resize mode the picture's position and the next offset.
    virtual void getSelectionRange(FTInsertionOffset& start, FTInsertionOffset& end) const = 0;
    // The style registered under the id, or none.
    virtual std::shared_ptr<FTCharacterStyle> getCharacterStyle(int id) const = 0;
    // Page width less the left and right margins, and page height less the top and bottom
    // margins, in inches.
    virtual double getMarginWidth() const = 0;
    virtual double getMarginHeight() const = 0;
    // 72, or 144 on a high-resolution display.
    virtual double getResolution() const = 0;
    // Restarts the timer that refreshes item data one paragraph per tick.
    virtual void restartUpdateData() = 0;
    // The colour the pages are drawn in, under every item.
    virtual QColor getPageBackgroundColor() const = 0;
};
