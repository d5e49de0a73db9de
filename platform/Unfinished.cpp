#include "platform/Unfinished.h"

#include <atomic>
#include <cstring>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace Unfinished {

namespace {

// More files than this at once do not come about: each window's save and backup copy, the preferences, the
// preview's scripts.
constexpr int places = 64;

enum State : int { Free, Filling, Filled, Removing };

struct Place {
    std::atomic<int> state{Free};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};

// Static storage, because a signal's handler reaches nothing else.
Place marked[places];
std::atomic<int> saves{0};

static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");

} // namespace

Save::Save() {
    saves.fetch_add(1);
}

Save::~Save() {
    saves.fetch_sub(1);
}

File::File(int folder, const QByteArray& name) {
    take(folder, name);
}

File::File(const QByteArray& absolutePath) {
    const qsizetype slash = absolutePath.lastIndexOf('/');
    if (slash < 0)
        return;
    const QByteArray where = slash == 0 ? QByteArrayLiteral("/") : absolutePath.left(slash);
    ownFolder = ::open(where.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (ownFolder >= 0)
        take(ownFolder, absolutePath.mid(slash + 1));
}

void File::take(int folder, const QByteArray& name) {
    if (folder < 0 || name.isEmpty() || name.size() > NAME_MAX || name.contains('/'))
        return;
    for (int i = 0; i < places; ++i) {
        int free = Free;
        if (!marked[i].state.compare_exchange_strong(free, Filling))
            continue;
        marked[i].folder = folder;
        std::memcpy(marked[i].name, name.constData(), size_t(name.size()));
        marked[i].name[name.size()] = '\0';
        marked[i].state.store(Filled);
        place = i;
        return;
    }
}

File::~File() {
    // Let go before the folder is closed, as its number may name another folder right after, and never while
    // a handler on another thread reads the place.
    if (place >= 0) {
        for (int filled = Filled; !marked[place].state.compare_exchange_weak(filled, Free); filled = Filled) {
        }
    }
    if (ownFolder >= 0)
        ::close(ownFolder);
}

bool savesUnderWay() {
    return saves.load() > 0;
}

void removeFiles() {
    for (Place& entry : marked) {
        int filled = Filled;
        if (!entry.state.compare_exchange_strong(filled, Removing))
            continue;
        ::unlinkat(entry.folder, entry.name, 0);
        entry.state.store(Filled);
    }
}

} // namespace Unfinished
