// Play's first step: from the station's address to the stream. The address may be a playlist
// in any form, a playlist naming another one, or the stream itself; each is fetched on the
// main loop, so the box stays responsive and Stop ends the lookup at any moment. A stream that
// answers is handed over to a playback run on the connection it answered on.
#ifndef QUENLORA_PLUGIN_STATION_LOOKUP_H
#define QUENLORA_PLUGIN_STATION_LOOKUP_H

#include <ehttpconnection.h>
#include <estring.h>
#include <etimer.h>
#include <sigc_compat.h>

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
    int level;                   // 0: the station's own address; n: named by the playlist n-1
    eString body;                // the playlist so far
    bool sniffed;                // whether the first bytes have been looked at
    eTimer *timeLimit;

    void fetch(const char *address);
    eHTTPDataSource *answered(eHTTPConnection *connection);
    void fetched(int result);
    void readBody();
    void followEntry(const eString &entry);
    void playAddress(const char *address);
    eHTTPDataSource *playAnswer();
    void fail(const char *reason);
    void outOfTime();
    eHTTPConnection *release();
};

#endif
