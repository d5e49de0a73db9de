#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class FTControlServices;
class FTTabStop;

// A paragraph's own tab stops, kept in a block that paragraphs with the same stops share, as they share
// the document's default stops: a word processor's file gives hundreds of paragraphs the same stops, and
// each would otherwise carry objects of its own for all of them. A block never changes once made: a
// change gives its holder a block with the new stops (one given out lately with the same stops, else a new
// one), and every other holder keeps what it had.
//
// Stops are the same when their types are and their positions are to the last bit, and when they belong
// to the same editing control. Blocks are read on the thread that made them.
class FTSharedTabStops {
public:
    using Stops = std::vector<std::shared_ptr<FTTabStop>>;
    struct Entry {
        int type = 0;
        double position = 0.0;
    };

    // The stops in position order; empty while none are held.
    const Stops& stops() const;
    bool empty() const { return !block; }
    std::vector<Entry> entries() const;

    // Holds these stops, already in the order wanted; none for an empty list. True when stops were made
    // for them, false when none were needed or the holder now shares a block with the same stops.
    bool assign(FTControlServices* control, const std::vector<Entry>& entries);
    // Holds what the other holds, sharing its block; stops of another control are made again for this one.
    void assign(FTControlServices* control, const FTSharedTabStops& other);
    void clear() { block.reset(); }

    // The held stops followed by the defaults beyond the last of them; the defaults themselves while none
    // are held. Every holder of a block reads the same merged list, kept until the defaults change.
    const Stops& withDefaults(const Stops& defaults) const;

private:
    struct Block {
        FTControlServices* control = nullptr;
        Stops stops;
        // The last merge with defaults. The defaults are known by their first stop, held so that no
        // other stop takes its address, and their count: a document makes new stops for new defaults.
        mutable Stops merged;
        mutable std::shared_ptr<FTTabStop> mergedFirstDefault;
        mutable std::size_t mergedDefaultCount = 0;
        mutable bool mergedKnown = false;
    };
    static bool holds(const Block& block, FTControlServices* control, const std::vector<Entry>& entries);

    std::shared_ptr<const Block> block;
};
