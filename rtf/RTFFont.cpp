/*
 * Puts a font entry back to no name and character set.
 */
#include "rtf/RTFFont.h"

void RTFFont::reset() {
    font.clear();
    characterSet = -1;
}
