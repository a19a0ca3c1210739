// Stream and playlist addresses as they come from playlists and station files: which ones the
// radio may fetch, and how they are made safe to hand to the HTTP client.
#ifndef QUENLORA_COMMON_STREAM_ADDRESS_H
#define QUENLORA_COMMON_STREAM_ADDRESS_H

#include <estring.h>

// The longest address taken from a station file or a playlist; tokens and CDN parameters make
// real ones a few hundred bytes, never this.
const int longestStreamAddress = 8192;

// Whether text starts with "http://" or "https://" (in any letter case).
bool isWebAddress(const char *text);

// The address with every byte that may not stand in one (blanks, quotes, controls, non-ASCII
// such as Latin-1 letters) percent-encoded; what was encoded already stays as it is.
eString encodedAddress(const char *address);

#endif
