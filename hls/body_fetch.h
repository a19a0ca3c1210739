// One HLS resource (a playlist, an init section, a segment) fetched whole into memory, bounded
// in size and in time: a server that stalls or sends without end costs the run a drop, not
// its memory or its life.
#ifndef QUENLORA_HLS_BODY_FETCH_H
#define QUENLORA_HLS_BODY_FETCH_H

#include <string>

#include <ehttpconnection.h>
#include <estring.h>
#include <etimer.h>
#include <sigc_compat.h>

class BodyFetch : public SigC::Object
{
public:
    // Fetches address (rangeStart >= 0: the bytes rangeStart to rangeStart + rangeLength - 1
    // only), at most limit bytes, in at most timeLimitMs. done follows from the main loop.
    BodyFetch(const eString &address, long long rangeStart, long long rangeLength, size_t limit,
              int timeLimitMs);
    // Deleting a fetch ends its transfer; done is not reported.
    ~BodyFetch();
    void start();

    // The outcome: ok, or the problem in words; body and reached (the address after
    // redirects) are filled when ok.
    SigC::Signal1<void, BodyFetch *> done;
    bool ok;
    eString problem;
    std::string body;
    eString reached;
    const eString address;

private:
    long long rangeStart, rangeLength;
    size_t limit;
    int timeLimitMs;
    eHTTPConnection *connection; // deletes itself once its transfer has ended
    eTimer *timeLimit;
    bool tooLarge;

    class Sink;
    eHTTPDataSource *answered(eHTTPConnection *answer);
    void received(const char *data, int length);
    void transferDone(int result);
    void outOfTime();
    void finish(const eString &problem);
};

#endif
