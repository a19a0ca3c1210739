/*
 * Imports stations into the box's station list and exports that list as an extended M3U. An import
 * checks that the path is a regular file no larger than largestImport, reads it whole, and takes
 * its entries first as a playlist and, only when that yields no entry, as a station file. It then
 * loads the StationStore, appends each entry whose address is usable and not yet known, and saves
 * only when something was added. An export loads the same store and writes every station with a
 * usable address through an atomic file.
 */
#include "station_transfer.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <set>

#include <eatomicfile.h>
#include <gettext.h>
#include <xmltree.h>

#include "playlist_forms.h"
#include "station_file.h"
#include "station_store.h"
#include "stream_address.h"
#include "text_utf8.h"
#include "whole_file.h"

namespace
{
// A name longer than this is cut (at a character's start): a list's names are a line each.
const size_t longestName = 200;

eString cleanName(const eString &raw)
{
    return asOneLine(raw, longestName);
}

// An address the radio can play and a list can carry on one line.
bool usableAddress(const eString &address)
{
    // The length bound is longestStreamAddress, the most a stream address may hold, so nothing
    // imported or exported is refused later for its size.
    if (!isWebAddress(address.c_str()) || address.size() > (size_t)longestStreamAddress)
        return false;
    // A byte at or below a space covers the space, the tab, the line ends and every other control
    // byte, and 0x7f is DEL: any of them would split or blur the address's line in a list.
    for (size_t i = 0; i < address.size(); ++i)
        if ((unsigned char)address[i] <= ' ' || address[i] == 0x7f)
            return false;
    return true;
}

// Carries the entries through the visitor's untyped context pointer.
struct Found {
    NamedEntries *entries;
};

// Called once for each station of the file; entries past mostImportedStations and stations with no
// address are dropped, and a missing name becomes an empty one.
void takeFileStation(void *context, const char *name, const char *address)
{
    NamedEntries &entries = *static_cast<Found *>(context)->entries;
    if ((int)entries.size() < mostImportedStations && address)
        entries.push_back(NamedEntry(name ? name : "", address));
}

// The stations a station file (either of its shapes) holds, in order; false when the text is
// no station file.
bool readStationFile(const char *path, const char *shownName, NamedEntries &entries)
{
    eString error;
    XMLTreeParser *parser = parseStationFile(path, shownName, true, error);
    if (!parser)
        return false;
    Found found = {&entries};
    visitStations(parser->RootNode(), takeFileStation, &found);
    delete parser;
    // A file that parses but gives no station with an address counts as no station file.
    return !entries.empty();
}
} // namespace

bool importStations(const char *path, const char *shownName, const char *base, eString &message)
{
    struct stat info;
    if (stat(path, &info)) {
        message.sprintf(_("%s cannot be read: %s"), shownName, strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        message.sprintf(_("%s cannot be read: %s"), shownName, _("not a file"));
        return false;
    }
    // Checked before reading, so an oversized file is never loaded into memory.
    if (info.st_size > largestImport) {
        message.sprintf(_("%s is too large to be a list of stations (%lld bytes)"), shownName,
                        (long long)info.st_size);
        return false;
    }
    eString text;
    if (!readWholeFile(path, text)) {
        message.sprintf(_("%s cannot be read: %s"), shownName, strerror(errno));
        return false;
    }
    NamedEntries entries;
    const PlaylistReading reading =
        readNamedPlaylist(text.data(), (int)text.size(), base, entries, mostImportedStations);
    if (reading == playlistHls) {
        message.sprintf(_("%s is one HLS stream, not a list of stations"), shownName);
        return false;
    }
    // The station file is only tried when the text gave no playlist entry.
    if (reading != playlistEntry && !readStationFile(path, shownName, entries)) {
        message.sprintf(_("%s holds no stations (an M3U, PLS, XSPF or ASX playlist, or a "
                          "station file, was expected)"),
                        shownName);
        return false;
    }

    StationStore store;
    eString error;
    // The whole list is loaded first, so the save writes the old stations together with the new
    // ones.
    if (!store.load(error)) {
        message.sprintf(_("Nothing was imported: %s"), error.c_str());
        return false;
    }
    int added = 0;
    int unusable = 0;
    // The addresses in the list, for a look-up each entry: a list of 100,000 is no search of
    // 100,000 for each.
    std::set<eString> known;
    for (size_t i = 0; i < store.stations.size(); ++i)
        known.insert(store.stations[i].address);
    for (size_t i = 0; i < entries.size(); ++i) {
        const eString address = entries[i].address;
        if (!usableAddress(address)) {
            ++unusable;
            continue;
        }
        // One set catches both addresses already stored and addresses repeated within the file
        // itself; either kind is counted as already in the list.
        if (!known.insert(address).second)
            continue;
        StoredStation station;
        station.name = cleanName(entries[i].name);
        if (station.name.empty())
            station.name = address;
        station.address = address;
        store.stations.push_back(station);
        ++added;
    }
    // With nothing added the store is not written, and the call still succeeds with a count of
    // zero.
    if (added && !store.save(error)) {
        message.sprintf(_("Nothing was imported: %s"), error.c_str());
        return false;
    }
    // The count of those already there is derived: 10 entries, 2 unusable and 5 added give 10 - 2
    // - 5 = 3.
    message.sprintf(_("Stations added from %s: %d (already in the list: %d)"), shownName, added,
                    (int)entries.size() - unusable - added);
    if (unusable) {
        eString note;
        note.sprintf(_("; entries without a web address left out: %d"), unusable);
        message += note;
    }
    return true;
}

bool exportStations(const char *path, eString &message)
{
    StationStore store;
    eString error;
    if (!store.load(error)) {
        message = error;
        return false;
    }
    eString text = "#EXTM3U\n";
    int written = 0;
    for (size_t i = 0; i < store.stations.size(); ++i) {
        const StoredStation &station = store.stations[i];
        // Stations whose address a list could not carry are left out silently and are not counted
        // in written.
        if (!usableAddress(station.address))
            continue;
        const eString name = cleanName(station.name);
        // A duration of -1 marks a stream of no known length; a station without a name is shown by
        // its address.
        text += "#EXTINF:-1," + (name.empty() ? station.address : name) + "\n";
        text += station.address + "\n";
        ++written;
    }
    eAtomicFile file(path);
    if (!file.isOpen() || !file.write(text) || !file.commit()) {
        message.sprintf(_("%s could not be written: %s"), path, strerror(errno));
        return false;
    }
    message.sprintf(_("Stations written to %s: %d"), path, written);
    return true;
}
