// The stream source of an HLS station (RFC 8216): the master playlist's variant chosen, its
// media playlist followed live (reloaded as the server adds segments) or to its end, each
// segment fetched once, in order, and its container opened by the segment demuxer; the audio
// and the titles it carries go to the player as an ICY stream's do.
#ifndef QUENLORA_HLS_HLS_SOURCE_H
#define QUENLORA_HLS_HLS_SOURCE_H

#include <deque>
#include <string>
#include <vector>

#include <esegmentdemuxer.h>
#include <etimer.h>
#include <sigc_compat.h>

#include <stream_source.h>

#include "hls_playlist.h"

class BodyFetch;

class HlsStreamSource : public StreamSource, public SigC::Object
{
public:
    // The playlist (master or media) text, as fetched from reached, the address after
    // redirects; name is the station's, shown unless the master names its variant.
    HlsStreamSource(const eString &text, const eString &reached, const eString &name);
    ~HlsStreamSource();

    // A drop (a playlist that stops advancing, a segment that fails) is followed by a new
    // start at the live end, again and again with growing waits, instead of the run's end.
    void reconnectOnDrop();
    // The highest variant bandwidth chosen, in bits per second (0: no ceiling).
    void setBandwidthCeiling(long long bitsPerSecond);

    void start(SourceListener *listener, eIOBuffer &audio);
    void setReading(bool reading);
    void setReceiveBatch(int bytes);
    void finish();
    void stop();

    // Whether a CODECS entry is audio the radio decodes from a segment.
    static bool decodableCodec(const eString &codec);
    // The variant played of a master: of those with audio the radio decodes (video-free ones
    // first), the highest bandwidth up to ceiling (or the lowest when all are above it); -1
    // when none has such audio.
    static int chooseVariant(const std::vector<HlsVariant> &variants, long long ceiling);
    // Where a live playlist is joined: the last segment that starts at least three target
    // durations before the live end (the first of a shorter one, of a recording), and no
    // further back than mostQueuedSegments.
    static size_t startIndex(const HlsPlaylist &playlist);

    // The most compressed audio held beyond what the player has taken.
    static const size_t mostPendingAudio = 1 << 20;
    static const size_t mostPlaylistBytes = 4 << 20;
    static const size_t mostSegmentBytes = 16 << 20;
    // A playlist that has not changed for this many target durations has stopped advancing.
    static const int stalledTargets = 3;
    // Segments waiting to be fetched beyond this many target durations of sound, or beyond
    // this many segments, are a backlog the live end has left behind: the stream is joined
    // again there, as after an encoder's restart.
    static const int mostBacklogTargets = 6;
    static const size_t mostQueuedSegments = 100;
    // The target duration the reloads and fetch bounds go by: the playlist's, within these
    // bounds (0.001 s would reload hundreds of times a second; a day would let one fetch run
    // for two).
    static constexpr double shortestTarget = 1;
    static constexpr double longestTarget = 60;
    static double timingTarget(double declared);
    // A fetch may take this long: twice the target duration, and some slack.
    static int fetchTimeLimitMs(double target);

private:
    // Demuxed audio of one segment, waiting for the player.
    struct Pending {
        std::string audio;
        size_t handed; // bytes of it given to the player
        std::string contentType;
        std::vector<std::string> titles;
        bool newStream; // the decoder is set up again before it (a discontinuity, a new format)
        long long sequence;
    };
    // A title, shown when the audio before it has been heard.
    struct TitleAt {
        long long offset; // in the bytes handed to the player
        std::string title;
        long long showAtMs; // once the player has decoded up to offset; -1 before
    };
    enum FetchKind { fetchingPlaylist, fetchingInit, fetchingSegment };

    SourceListener *listener;
    eIOBuffer *audio;
    eSegmentDemuxer *demuxer;
    eString initialText, initialAddress;
    eString stationName, variantName;
    eString mediaAddress; // the media playlist followed
    bool fromMaster;      // mediaAddress is a master's variant
    bool reconnect;
    long long bandwidthCeiling;
    bool reading, finished, stopped;

    // Following the media playlist.
    double targetDuration;
    long long lastQueued;            // the last segment's sequence put in segments; -1: none yet
    bool joined;                     // the live end has been joined since the (re)start
    long long lastChangeMs;          // when the playlist last brought a segment
    bool ended;                      // EXT-X-ENDLIST
    std::deque<HlsSegment> segments; // known, not fetched yet
    eString initAddress;             // the init section held
    long long initRangeStart;
    std::string initSection;
    bool nextIsNewStream; // the next segment begins a new stream for the decoder
    std::string lastContentType;

    BodyFetch *fetch; // the one transfer running
    FetchKind fetchKind;
    BodyFetch *retired; // a finished fetch, deleted once its signal has returned
    eTimer *reloadTimer, *feedTimer, *reconnectTimer, *titleTimer, *startTimer;

    std::deque<Pending> pending;
    size_t pendingBytes;
    std::deque<TitleAt> titles;
    std::string shownTitle;
    long long handed;    // bytes handed to the player since the run began
    bool begun;          // the player has had streamBegins
    bool awaitingStream; // dropped, a new start has not delivered yet
    int reconnectTries;

    void begin();
    void playlistArrived(const eString &text, const eString &base);
    void followMaster(const HlsPlaylist &playlist);
    void followMedia(const HlsPlaylist &playlist);
    void scheduleReload(bool changed);
    void reload();
    void fetchNext();
    void startFetch(FetchKind kind, const eString &address, long long rangeStart,
                    long long rangeLength, size_t limit);
    void fetched(BodyFetch *done);
    void segmentArrived(const std::string &body);
    void feed();
    void showTitles();
    void checkEnd();
    void dropped(const eString &reason);
    void failed(const eString &reason);
    void restart();
    double secondsWaiting(const HlsPlaylist &playlist, size_t from) const;
    size_t joinAgain(const HlsPlaylist &playlist);

    friend class HlsSourceProbe;
};

#endif
