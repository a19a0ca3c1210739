// Text from outside (a playlist's names, a station's attributes) made fit for the UTF-8 files
// the radio writes: a file whose one name is not valid UTF-8 would not read back at all.
#ifndef QUENLORA_COMMON_TEXT_UTF8_H
#define QUENLORA_COMMON_TEXT_UTF8_H

#include <estring.h>

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool isUtf8(const eString &text);

// text as it is when it is UTF-8, else read as Latin-1 (what undeclared text from the radio's
// world mostly is) and written as UTF-8.
eString asUtf8(const eString &text);

// text as one line to show or store: UTF-8 (see asUtf8), control characters (C0, DEL, C1) and
// the invisible marks that turn text's direction around made blanks, blanks at the ends
// trimmed, and cut at the first character that starts once longest bytes are reached.
eString asOneLine(const eString &text, size_t longest);

#endif
