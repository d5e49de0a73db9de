#pragma once

#include <QTimer>

class FTDocument;
class FTParagraph;

// A background walk over a document's paragraphs, one paragraph per tick, on the event loop. It is
// idle (off, at paragraph 0) until restarted; a walk ends by itself after the last paragraph unless a
// restart was asked for meanwhile, which gives exactly one more complete walk.
class FTBaseTimer : public QTimer {
public:
    FTBaseTimer(FTDocument* document, int periodMilliseconds);

    // Starts a walk, or asks for one more after the walk under way.
    void restart();
    // Stops for good and forgets the document.
    void kill();

    // One tick; the event loop runs it, tests call it directly.
    void tick();

    bool isRunning() const { return isActive(); }
    int getIndex() const { return index; }

protected:
    virtual void step(FTParagraph& paragraph) = 0;

    FTDocument* doc = nullptr;
    int index = 0;
    bool needsRestart = false;
};

// Renews the cached encodings of the pictures marked for it.
class FTUpdateDataTimer : public FTBaseTimer {
public:
    explicit FTUpdateDataTimer(FTDocument* document, int periodMilliseconds = 25)
        : FTBaseTimer(document, periodMilliseconds) {}

protected:
    void step(FTParagraph& paragraph) override;
};

// Spell-checks each paragraph, recomposing and redrawing where words come back misspelled.
class FTSpellCheckTimer : public FTBaseTimer {
public:
    explicit FTSpellCheckTimer(FTDocument* document, int periodMilliseconds = 1)
        : FTBaseTimer(document, periodMilliseconds) {}

protected:
    void step(FTParagraph& paragraph) override;
};
