// A graphics driver for the end-to-end scenarios, loaded by the OpenGL library in place of the system's
// software driver (LIBGL_DRIVERS_PATH), whose work it hands to the real one named in QUORVEL_REAL_DRIVER. It
// behaves as a driver may: it keeps a table it grew in its globals for as long as it is loaded, and it drops
// one allocation without freeing it. It is built without the sanitizers, as the system's libraries are.

#include <cstdlib>

#include <dlfcn.h>

namespace {

void* keptTable = nullptr;

[[gnu::noinline]] void* grown(void* table) {
    return std::realloc(table, 128);
}

[[gnu::noinline]] void dropOne() {
    void* volatile dropped = std::malloc(96);
    (void)dropped;
}

[[gnu::constructor]] void atLoad() {
    keptTable = grown(std::malloc(64));
    dropOne();
}

using GetExtensions = const void** (*)();

} // namespace

extern "C" {

[[gnu::visibility("default")]] void* quorvelKeptTable() {
    return keptTable;
}

// What the loader asks a DRI driver for, by the driver's name.
[[gnu::visibility("default")]] const void** __driDriverGetExtensions_swrast() {
    const char* real = std::getenv("QUORVEL_REAL_DRIVER");
    void* driver = real ? ::dlopen(real, RTLD_NOW | RTLD_LOCAL) : nullptr;
    const auto get = driver
                         ? reinterpret_cast<GetExtensions>(::dlsym(driver, "__driDriverGetExtensions_swrast"))
                         : nullptr;
    return get ? get() : nullptr;
}
}
