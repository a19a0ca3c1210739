// Play's first step: from the station's address to the stream. The address may be a playlist
// in any form, a playlist naming another one, or the stream itself; each is fetched on the
// main loop, so the box stays responsive and Stop ends the lookup at any moment. A playlist's
// entries (a station's mirrors) are tried in order until one answers with a stream, which is
// handed over to a playback run on the connection it answered on. When none does, the first
// that failed goes to the run, which reports it as it reports any stream's failure.
#ifndef QUENLORA_PLUGIN_STATION_LOOKUP_H
#define QUENLORA_PLUGIN_STATION_LOOKUP_H

#include <vector>

#include <ehttpconnection.h>
#include <estring.h>
#include <etimer.h>
#include <sigc_compat.h>

#include "playlist_forms.h"

class QuenloDialog;

class StationLookup : public SigC::Object
{
public:
    // Playlists followed inside one another, the station's own included.
    static const int deepestPlaylist = 3;
    // A playlist is read up to this size; what lies beyond is no part of its first entry.
    static const int playlistLimit = 1 << 20;
    // The whole lookup, every playlist in it, ends within this time (a server may trickle).
    static const int lookupLimitMs = 15000;

    // Starts looking the station's address up; the outcome goes to the dialog.
    StationLookup(const char *address, QuenloDialog *dialog);
    // Ends a lookup still under way.
    virtual ~StationLookup();

    // What the playlist receiver hands in.
    void received(eHTTPDataSource *sink, const char *data, int length);

private:
    QuenloDialog *dialog;
    eHTTPConnection *connection; // the fetch under way, or none
    eString address;             // what it fetches
    eString reached;             // where its playlist came from, redirects followed
    int level;                   // 0: the station's own address; n: named by the playlist n-1
    // The entries of the playlists read so far, one list a level, and the one tried of each.
    std::vector<PlaylistEntries> lists;
    std::vector<size_t> tried;
    eString firstFailed; // the first entry that gave no stream, which the run reports on
    eString body;        // the playlist so far
    bool sniffed;        // whether the first bytes have been looked at
    eTimer *timeLimit;

    void fetch(const char *address);
    eHTTPDataSource *answered(eHTTPConnection *connection);
    void fetched(int result);
    void readBody();
    void tryEntries(const PlaylistEntries &entries);
    void tryEntry();
    void entryFailed(const char *reason);
    void playAddress(const char *address);
    eHTTPDataSource *playAnswer();
    void playHls();
    void fail(const char *reason);
    void outOfTime();
    eHTTPConnection *release();
};

#endif
