#include "engine/foundation/FTFontName.h"

#include <QHash>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

struct FTFontName::Entry {
    QString name;
    // Counted without the lock while a holder stays (copying a run copies its name); the last one lets
    // the name go under the lock, where a look-up could take it up again.
    std::atomic<std::size_t> holders = 0;
};

namespace {

struct NameHash {
    std::size_t operator()(const QString& name) const noexcept { return qHash(name); }
};

} // namespace

// The engine runs on the application's thread, but the table is kept under a lock all the same: a
// miscounted holder would free a name still in use.
struct FTFontName::Table {
    std::mutex lock;
    // The key shares its characters with the entry's name.
    std::unordered_map<QString, std::unique_ptr<Entry>, NameHash> entries;
};

FTFontName::Table& FTFontName::table() {
    // Never destroyed, so that a run let go while the program ends (a static holding one, made
    // before the table) still finds it.
    alignas(Table) static std::byte storage[sizeof(Table)];
    static Table* const names = std::construct_at(reinterpret_cast<Table*>(storage));
    return *names;
}

FTFontName::FTFontName(const QString& name) {
    if (name.isEmpty())
        return;
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto& slot = t.entries[name];
    if (!slot) {
        slot = std::make_unique<Entry>();
        slot->name = name;
    }
    slot->holders.fetch_add(1, std::memory_order_relaxed);
    entry = slot.get();
}

FTFontName::FTFontName(const FTFontName& other) noexcept : entry(other.entry) {
    // The other holder keeps the count above zero: nothing can let the name go meanwhile.
    if (entry)
        entry->holders.fetch_add(1, std::memory_order_relaxed);
}

FTFontName& FTFontName::operator=(const FTFontName& other) noexcept {
    if (entry != other.entry) {
        FTFontName copy(other);
        std::swap(entry, copy.entry);
    }
    return *this;
}

FTFontName& FTFontName::operator=(FTFontName&& other) noexcept {
    if (this != &other) {
        release();
        entry = std::exchange(other.entry, nullptr);
    }
    return *this;
}

FTFontName::~FTFontName() {
    release();
}

void FTFontName::release() noexcept {
    if (!entry)
        return;
    std::size_t holders = entry->holders.load(std::memory_order_relaxed);
    while (holders > 1) {
        if (entry->holders.compare_exchange_weak(holders, holders - 1, std::memory_order_acq_rel,
                                                 std::memory_order_relaxed)) {
            entry = nullptr;
            return;
        }
    }
    Table& t = table();
    std::lock_guard guard(t.lock);
    if (entry->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The key is looked up by a copy: erasing destroys the entry's own name.
        const QString key = entry->name;
        t.entries.erase(key);
    }
    entry = nullptr;
}

const QString& FTFontName::name() const {
    static const QString none;
    return entry ? entry->name : none;
}

int FTFontName::namesHeld() {
    Table& t = table();
    std::lock_guard guard(t.lock);
    return static_cast<int>(t.entries.size());
}
