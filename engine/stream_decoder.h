// The player of a playback run: it takes a stream source's audio bytes, decodes them, keeps the
// format segments and feeds the audio output, regulated so that none of them waits on another.
#ifndef QUENLORA_ENGINE_STREAM_DECODER_H
#define QUENLORA_ENGINE_STREAM_DECODER_H

#include <set>

#include <eaudiodecoder.h>
#include <eaudiooutput.h>
#include <eiobuffer.h>
#include <elock.h>
#include <emainloop.h>
#include <estring.h>
#include <etimer.h>
#include <sigc_compat.h>

#include "format_segments.h"
#include "stream_source.h"

class PlaybackDisplay;

class StreamDecoder : public SourceListener, public SigC::Object
{
public:
    // Playback states.
    enum { Starting, NoDevice, Buffering, Throttled, Playing, Finished };
    // The PCM the output buffer holds above which network reads stop.
    static const int outputHighWater = 262144;
    // The output buffer grows in steps of outputBlock, the input buffer in steps of inputChunk.
    // Steps well below the high-water mark keep the memory the buffer takes near what it holds:
    // in steps of the mark itself, a buffer that filled to it kept three such blocks resident.
    static const int outputBlock = 32768;
    static const int inputChunk = 8192;
    // The most PCM one device event takes from the output buffer.
    static const int writeSize = 65536;
    // The compressed bytes one decode call may consume.
    static const int decodeLimit = 16384;
    // The compressed bytes waiting for the decoder above which network reads stop: a decoder
    // takes no more while the sound of what it has is beyond what one call may make.
    static const int inputHighWater = 65536;
    // Once this much audio is ahead of the listener, the connection wakes the box for half a
    // second of stream at a time rather than for every packet; below half of it, for every one.
    static const int batchCushionMs = 1500;
    static const int batchStreamMs = 500;
    static const int largestReceiveBatch = 16384;
    // The most of a Content-Type the status line shows.
    static const unsigned maxShownTypeLength = 64;

private:
    int state;
    int highWaterMark;  // output bytes above which network reads are disabled
    int minBufferBytes; // output bytes to exceed before the device is started
    PlaybackDisplay *dialog;
    StreamSource *source; // owned
    eAudioDecoder *audioDecoder;
    eIOBuffer input;  // compressed bytes from the source
    eIOBuffer output; // PCM for the device
    eString icyName;
    eString icyGenre;
    eString statusText;
    eLock lock;
    eString streamTitle;
    eString streamUrl;
    // The unknown metadata pairs logged so far: a server repeats them in every block, and
    // each is logged once (up to maxLoggedTags of them).
    std::set<eString> loggedTags;
    enum { maxLoggedTags = 64 };
    eString streamType;        // the stream's Content-Type, as its server sent it
    AudioFormat dspFormat;     // what the device answered to its last set-up
    AudioFormat dspRequested;  // what that set-up asked for: a new one only when this changes
    FormatSegments segments;   // the formats of the PCM in output
    eAudioOutput *audioOutput; // null when the device could not be opened
    eString outputFailure;     // why, when it is not the box's device file
    char *writeBuffer;         // one device event's PCM, whole frames in one piece
    bool showingPlaying;       // the status line says "Playing..."
    // Compressed bytes decoded and the PCM they gave: the stream's rate in bytes per second
    // of sound, whatever the codec.
    long long compressedDecoded;
    long long pcmDecoded;
    int receiveBatch; // what the connection was last asked to wait for
    bool playedOut;   // "ok, everything played.." has been logged
    // The PCM at the front is of a new format, and the device plays out the old one's end
    // before it is set up again (a set-up drops what the device holds).
    bool awaitingFormatDrain;

    bool awaitingStream; // the source has lost the stream and is trying again
    long long pcmAtStreamStart;
    // A decode call that stopped at the PCM one call may make goes on from the main loop, so
    // that the loop turns in between.
    eTimer *decodeTimer;
    // A lost output ends the run from the main loop, outside the output's own signal.
    eTimer *outputLossTimer;
    eString outputLossText;

    void prepare(int minBufferBytes);
    void playOut();
    void endOfPlayback();
    int bufferedMs();
    void newStreamBegins(const StreamHead &head);

    void checkFlow(int flags);
    void adjustReceiveBatch();
    void decodeMore();
    void outputReady(int what);
    void dspSync();
    void showNoOutput();
    void outputLost(const char *reason);
    void endForLostOutput();
    void outputDrained();
    void showPlaying();
    void showBuffering();

    void logUnknownTag(const eString &key, const eString &value);
    void titleFound(const char *title);
    void useDecoder(eAudioDecoder *decoder);
    void showUnsupported();
    void showNoSound();
    void showNowPlaying();

    // In-process tests drive single steps of a run.
    friend class StreamDecoderProbe;

public:
    // Plays what source gets; the run owns the source.
    StreamDecoder(StreamSource *source, PlaybackDisplay *dialog, int minBufferBytes);
    virtual ~StreamDecoder();

    // What the source reports.
    void sourceConnecting();
    void streamBegins(const StreamHead &head, bool again);
    void audioArrived();
    void metadataArrived(eString text);
    void streamDropped(const eString &reason, bool first);
    void streamEnded();
    void streamFailed(const eString &reason);
    int soundSinceStreamBeganMs();
    int soundAheadMs();
};

#endif
