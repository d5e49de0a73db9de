// The page slices of a paragraph.

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/items/FTItemSupport.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"

// Keeps the list of slices that say which lines of the paragraph stand on which page. A paragraph
// gets either one slice over all its lines, replacing what was there, or partial slices appended
// one by one. getProxyLines works out the next partial range from the end of the last slice, so
// partial slices must be added in line order. Line indexes start at 0 and both ends of a range are
// included. getProxy stands apart: it builds a slice for a given height without storing it.
void FTParagraph::addFullProxy(int page, double composePosition) {
    clearProxies(-1);
    proxies.push_back(FTParagraphProxy::make(this, page, 0, getLineCount() - 1, composePosition));
}

void FTParagraph::addPartialProxy(int page, int firstLine, int lastLine, double composePosition) {
    proxies.push_back(FTParagraphProxy::make(this, page, firstLine, lastLine, composePosition));
}

void FTParagraph::clearProxies(int fromPage) {
    if (proxies.empty())
        return;
    // The slices to clear leave the list first, so that their clearing finds nothing of them in it
    // and they stay alive until they are done.
    ProxyList going;
    if (fromPage == -1) {
        // All go (every composition of a paragraph clears its slices): the list is handed over
        // whole, and its storage comes back for the slices that follow.
        going.swap(proxies);
        for (const auto& proxy : going)
            proxy->clear();
        going.clear();
        // Slices added while the old ones were being cleared are kept; the old storage returns
        // only to a list that is still empty.
        if (proxies.empty())
            proxies.swap(going);
        return;
    }
    ProxyList staying;
    for (auto& proxy : proxies) {
        // Slices on earlier pages stay, in their order: from page 3, a slice on 2 stays and those
        // on 3 and 4 go.
        if (proxy->getAbsolutePage() >= fromPage)
            going.push_back(std::move(proxy));
        else
            staying.push_back(std::move(proxy));
    }
    proxies.swap(staying);
    for (const auto& proxy : going)
        proxy->clear();
}

bool FTParagraph::getProxyLines(int height, int& firstLine, int& lastLine, bool restart) {
    if (restart)
        clearProxies(-1);
    firstLine = proxies.empty() ? 0 : proxies.back()->getLineEnd() + 1;
    const int last = getLineCount() - 1;
    // No line is left to place; lastLine is not set in this case.
    if (firstLine > last)
        return false;
    lastLine = last;
    double sum = 0.0;
    for (int i = firstLine; i <= last; ++i) {
        sum += lines[static_cast<size_t>(i)]->getLineHeight(true, 1.0);
        // A line that ends exactly at the height no longer fits. With height 100 and lines of 40
        // the sums are 40, 80 and 120, so the range ends at the second line.
        if (sum >= height) {
            // Not even the first line fits. This also returns false, but firstLine is then a valid
            // line, which tells it from having no lines left.
            if (i == firstLine)
                return false;
            lastLine = i - 1;
            return true;
        }
    }
    return true;
}

std::shared_ptr<FTParagraphProxy> FTParagraph::getProxy(int startLine, int height, bool withBeforeSpace,
                                                        double composePosition) const {
    if (proxies.empty() || height <= 0)
        return nullptr;
    FTLine* first = getLine(startLine);
    if (!first)
        return nullptr;
    const double scale = parentControl ? parentControl->getDisplayScale() : 1.0;
    double h = first->getHeight(1.0) * scale;
    // The space before is measured at the same scale as the lines it stands above.
    if (startLine == 0 && withBeforeSpace)
        h += getBeforeParagraphSpace() * 72.0 * scale;
    h = FTItemSupport::truncated(h);
    // The first line may fill the height exactly, while a later line that just reaches it is left
    // out: at height 20 a first line of 20 is taken, but of two lines of 10 only the first.
    if (height < h)
        return nullptr;
    int endLine = getLineCount() - 1;
    for (int t = startLine + 1; t < getLineCount(); ++t) {
        // The fraction is dropped after each line, not once at the end: three lines of 10.6 add up
        // to 10, 20 and 30.
        h = FTItemSupport::truncated(h + lines[static_cast<size_t>(t)]->getHeight(1.0) * scale);
        if (h >= height) {
            endLine = t - 1;
            break;
        }
    }
    // The slice carries page -1 and does not join the list, so the page lookups below do not see
    // it.
    return FTParagraphProxy::make(const_cast<FTParagraph*>(this), -1, startLine, endLine, composePosition);
}

int FTParagraph::getFirstProxyPage() const {
    if (proxies.empty())
        throw FTOutOfRangeError("FTParagraph::getFirstProxyPage: no page slice");
    return proxies.front()->getPage();
}

int FTParagraph::getLastProxyPage() const {
    if (proxies.empty())
        throw FTOutOfRangeError("FTParagraph::getLastProxyPage: no page slice");
    return proxies.back()->getPage();
}

bool FTParagraph::hasPageProxy(int page) const {
    for (const auto& proxy : proxies) {
        if (proxy->getPage() == page)
            return true;
    }
    return false;
}

void FTParagraph::removeProxy(int id) {
    for (auto it = proxies.begin(); it != proxies.end(); ++it) {
        if ((*it)->getProxyId() == id) {
            proxies.erase(it);
            // Erasing invalidates the iterator, so the loop must end here. Unlike clearProxies,
            // this does not call clear() on the slice.
            return;
        }
    }
}

bool FTParagraph::hasLineId(std::intptr_t lineId) const {
    for (const auto& proxy : proxies) {
        // Just the line that opens each slice is compared, so the id of a line further down a
        // slice is not found.
        const FTLine* line = getLine(proxy->getLineStart());
        if (line && line->getId() == lineId)
            return true;
    }
    return false;
}
