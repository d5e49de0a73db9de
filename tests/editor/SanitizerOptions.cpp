// The browser engine's library frees some objects with a sized delete that does not match the size they were
// made with; AddressSanitizer reports this inside the engine, not in our code. Every other check stays on.
// Options given in ASAN_OPTIONS still win over these defaults.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
