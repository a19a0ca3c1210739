// The stream addresses a downloaded playlist names, whatever form the station publishes it in:
// PLS ("File1=...") and reference files ("Ref1=..."), M3U and extended M3U, XSPF and ASX. HLS
// playlists are told apart, since their lines are pieces of one stream rather than streams.
#ifndef QUENLORA_PLUGIN_PLAYLIST_FORMS_H
#define QUENLORA_PLUGIN_PLAYLIST_FORMS_H

#include <vector>

#include <estring.h>

// A playlist's entries in its own order: stations list their mirrors so.
typedef std::vector<eString> PlaylistEntries;

// The most entries read from one playlist; more mirrors than this is no station's.
const int mostPlaylistEntries = 32;

enum PlaylistReading {
    playlistEntry,   // entries holds at least one entry
    playlistNoEntry, // no entry the radio could use
    playlistHls,     // an HLS playlist: one stream made of segments, not a list of streams
    playlistRefused, // an XML playlist that declares entities, which are not expanded
};

// Reads the playlist text (length bytes, as downloaded from base, the address it came from
// after redirects; the box's playlist file holds a copy for others, which is not read back).
// Relative entries (and XSPF's xml:base) are taken against base; in an M3U only when it says
// it is one ("#EXTM3U", or an address ending in .m3u or .m3u8). In M3U, XSPF and ASX only
// entries that make http or https addresses count; a PLS gives its values whatever they are,
// as it always has (keys in any letter case), in the order of their numbers. An XSPF or ASX
// address ends at its first blank, as other players read it.
PlaylistReading readPlaylist(const char *text, int length, const char *base,
                             PlaylistEntries &entries);

// An entry with the name its playlist gives it (M3U's #EXTINF, PLS's TitleN, XSPF's and ASX's
// title), "" where it gives none.
struct NamedEntry {
    eString name;
    eString address;
    NamedEntry(const eString &name, const eString &address) : name(name), address(address) {}
};
typedef std::vector<NamedEntry> NamedEntries;

// The same reading with the entries' names, up to most entries (a list of stations to import
// is longer than a station's mirrors).
PlaylistReading readNamedPlaylist(const char *text, int length, const char *base,
                                  NamedEntries &entries, int most);

#endif
