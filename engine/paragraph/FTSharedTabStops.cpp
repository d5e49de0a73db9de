#include "engine/paragraph/FTSharedTabStops.h"

#include "engine/paragraph/FTTabStop.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace {

const FTSharedTabStops::Stops& noStops() {
    static const FTSharedTabStops::Stops none;
    return none;
}

bool samePosition(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

const FTSharedTabStops::Stops& FTSharedTabStops::stops() const {
    return block ? block->stops : noStops();
}

std::vector<FTSharedTabStops::Entry> FTSharedTabStops::entries() const {
    std::vector<Entry> result;
    result.reserve(stops().size());
    for (const auto& stop : stops())
        result.push_back(Entry{stop->getTabType(), stop->getTabStop()});
    return result;
}

bool FTSharedTabStops::holds(const Block& block, FTControlServices* control,
                             const std::vector<Entry>& entries) {
    if (block.control != control || block.stops.size() != entries.size())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FTTabStop& stop = *block.stops[i];
        if (stop.getTabType() != entries[i].type || !samePosition(stop.getTabStop(), entries[i].position))
            return false;
    }
    return true;
}

bool FTSharedTabStops::assign(FTControlServices* control, const std::vector<Entry>& entries) {
    if (entries.empty()) {
        block.reset();
        return false;
    }
    if (block && holds(*block, control, entries))
        return false;
    // The blocks given out last on this thread: a document's paragraphs are read one after another, and a
    // word processor gives a run of them the same stops. The list does not keep a block alive: one that
    // every paragraph has let go is gone with its stops.
    thread_local std::array<std::weak_ptr<const Block>, 4> recent;
    thread_local std::size_t next = 0;
    for (const auto& candidate : recent) {
        if (auto held = candidate.lock(); held && holds(*held, control, entries)) {
            block = std::move(held);
            return false;
        }
    }
    auto made = std::make_shared<Block>();
    made->control = control;
    made->stops.reserve(entries.size());
    for (const Entry& entry : entries)
        made->stops.push_back(std::make_shared<FTTabStop>(control, entry.type, entry.position, false));
    block = std::move(made);
    recent[next] = block;
    next = (next + 1) % recent.size();
    return true;
}

void FTSharedTabStops::assign(FTControlServices* control, const FTSharedTabStops& other) {
    if (!other.block || other.block->control == control)
        block = other.block;
    else
        assign(control, other.entries());
}

const FTSharedTabStops::Stops& FTSharedTabStops::withDefaults(const Stops& defaults) const {
    if (!block)
        return defaults;
    const Block& b = *block;
    const std::shared_ptr<FTTabStop> first = defaults.empty() ? nullptr : defaults.front();
    if (!b.mergedKnown || b.mergedFirstDefault != first || b.mergedDefaultCount != defaults.size()) {
        // The defaults are in position order: those beyond the last own stop are their tail.
        const double limit = b.stops.back()->getTabStop();
        const auto beyond = std::find_if(defaults.begin(), defaults.end(),
                                         [&](const auto& stop) { return stop->getTabStop() > limit; });
        Stops merged;
        if (beyond != defaults.end()) {
            merged.reserve(b.stops.size() + static_cast<std::size_t>(defaults.end() - beyond));
            merged.insert(merged.end(), b.stops.begin(), b.stops.end());
            merged.insert(merged.end(), beyond, defaults.end());
        }
        b.merged = std::move(merged);
        b.mergedFirstDefault = first;
        b.mergedDefaultCount = defaults.size();
        b.mergedKnown = true;
    }
    // No default beyond the own stops: the own list is the whole list.
    return b.merged.empty() ? b.stops : b.merged;
}
