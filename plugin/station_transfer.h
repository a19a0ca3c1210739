// Moving the station list between devices and players: stations added from a playlist (M3U,
// PLS, XSPF, ASX) or another station file, and the list written as an extended M3U that other
// players read.
#ifndef QUENLORA_PLUGIN_STATION_TRANSFER_H
#define QUENLORA_PLUGIN_STATION_TRANSFER_H

#include <estring.h>

// The most stations one import takes.
const int mostImportedStations = 100000;
// The largest file an import reads.
const long largestImport = 32L << 20;

// Adds the stations of the file at path (shown to the user as shownName; base is the address
// it came from, for relative entries, or null) to the box's station file, passing over those
// whose address the list already has. Returns whether it succeeded; message says what it did
// or why not. Nothing is written unless stations are added.
bool importStations(const char *path, const char *shownName, const char *base, eString &message);

// Writes the box's station list to path as an extended M3U.
bool exportStations(const char *path, eString &message);

#endif
