/*
 * Builds the shared checker inside a function, on the first call.
 */
#include "editor/spellingModule.h"

namespace spellingModule {

SpellingDictionaries& dictionaries() {
    static SpellingDictionaries checker;
    return checker;
}

} // namespace spellingModule
