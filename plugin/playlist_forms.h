// The stream address a downloaded playlist names, whatever form the station publishes it in:
// PLS ("File1=..."), M3U and extended M3U, XSPF and ASX. HLS playlists are told apart, since
// their lines are pieces of one stream rather than streams.
#ifndef QUENLORA_PLUGIN_PLAYLIST_FORMS_H
#define QUENLORA_PLUGIN_PLAYLIST_FORMS_H

#include <estring.h>

enum PlaylistReading {
    playlistEntry,   // address holds the first entry
    playlistNoEntry, // no entry the radio could use
    playlistHls,     // a live HTTP stream made of segments, which the radio cannot play
    playlistRefused, // an XML playlist that declares entities, which are not expanded
};

// Reads the playlist text (length bytes, as downloaded; the box's playlist file holds a copy
// for others, which is not read back). Only http and https entries count in M3U, XSPF and ASX; a
// PLS gives its "File1" value whatever it is, as it always has.
PlaylistReading readPlaylist(const char *text, int length, eString &address);

#endif
