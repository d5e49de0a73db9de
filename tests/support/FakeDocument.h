#pragma once

#include "engine/foundation/FTModelServices.h"

#include <functional>
#include <memory>
#include <vector>

class FakeDocument;
class FakeParagraph;

// A page slice of a fake paragraph: its id and its first and last line.
class FakeProxy : public FTParagraphProxyServices {
public:
    FakeProxy(FakeParagraph* parent, int id, int firstLine, int lastLine);

    FTParagraphProxy* asProxy() override { return nullptr; }
    int getProxyId() const override { return id; }
    void getStartAndEndLines(int& first, int& last) const override;
    int getLineStart() const override { return firstLine; }
    FTParagraphServices* getParent() const override;
    // Every line is lineHeight pixels high at scale 1.
    double findLineHeightToOffset(int offset, bool toTop, double scale) const override;

    FakeParagraph* parent;
    int id;
    int firstLine;
    int lastLine;
    double lineHeight = 16.0;
};

// A paragraph that is only a length, optionally broken into composed lines of given lengths and
// shown by page slices. The caret's horizontal offset is 10 pixels per character of its line at
// the display scale 1.
class FakeParagraph : public FTParagraphServices {
public:
    explicit FakeParagraph(int length = 0);

    FTParagraph* asParagraph() override { return nullptr; }
    int getLength() const override { return length; }
    int getAbsoluteIndex() const override { return index; }
    void findLine(int startLine, int offset, bool bias, int& lineIndex, int& offsetInLine) const override;
    int getLineLength(int firstLine, int lastLine) const override;
    void getInsertionPoint(int startLine, FTInsertionPoint& caret, double& x, double& y, double& ascent,
                           double& descent) override;
    int getProxyItemCount() const override { return static_cast<int>(proxies.size()); }
    FTParagraphProxyServices* getProxyItem(int i) override;
    FTParagraphProxyServices* getProxyById(int id) override;
    FTUtilities::ParagraphAttributes getParagraphAttributes() const override { return attributes; }
    std::shared_ptr<FTParagraphServices> cloneParagraph() const override;
    std::shared_ptr<FTParagraphServices> cloneParagraph(int first, int last) const override;
    void setParent(FTControlServices* newControl) override { control = newControl; }

    // Lays the paragraph out in lines of the given lengths (their sum should be the length).
    void setLines(std::vector<int> lengths) { lines = std::move(lengths); }
    FakeProxy& addProxy(int id, int firstLine, int lastLine);
    // Replaces the slices' ids, as a recomposition does.
    void renumberProxies(int firstId);

    int length;
    int index = 0;
    std::vector<int> lines;
    std::vector<std::unique_ptr<FakeProxy>> proxies;
    FTUtilities::ParagraphAttributes attributes;
    FTControlServices* control = nullptr;
    // Set on copies: the paragraph first copied, how many copies lie between, and the cut asked for
    // on the way (0, 0 for full copies only).
    const FakeParagraph* original = nullptr;
    int generation = 0;
    int cutFirst = 0;
    int cutLast = 0;
};

// A document that is only a list of paragraphs.
class FakeDocument : public FTDocumentServices {
public:
    FakeDocument() = default;
    explicit FakeDocument(const std::vector<int>& lengths);

    FTDocument* asDocument() override { return nullptr; }
    int getParagraphCount() const override { return static_cast<int>(paragraphs.size()); }
    FTParagraphServices* getParagraph(int index) const override;
    void compose() override;

    FakeParagraph& add(int length);
    FakeParagraph& paragraph(int index) { return *paragraphs.at(static_cast<size_t>(index)); }

    std::vector<std::unique_ptr<FakeParagraph>> paragraphs;
    int composeCount = 0;
    // What compose does to the slices; by default nothing.
    std::function<void()> onCompose;
};
