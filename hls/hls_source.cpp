/*
 * Turns the playlist text in hand into audio in the player's input buffer. begin, run from the
 * main loop after start, reads that text: a master leads to one chosen variant's media playlist,
 * and each media playlist read appends its new segments to segments and, unless it has ended,
 * schedules the next reload. One BodyFetch runs at a time, and fetched routes its body by
 * fetchKind: a playlist is read, an init section is kept, a segment is demuxed into a Pending
 * entry. feed moves Pending audio into the buffer in pieces and records each title at a byte
 * offset, which showTitles releases once it is heard. A failed fetch or demux goes to dropped,
 * which ends the run through failed or, after reconnectOnDrop, clears the queue and has restart
 * fetch the media playlist again after reconnectWaitSeconds for the try count.
 */
#include "hls_source.h"

#include <cstring>
#include <ctime>
#include <utility>

#include <edebug.h>
#include <eiobuffer.h>
#include <emainloop.h>
#include <gettext.h>

#include <reconnect_waits.h>

#include "body_fetch.h"

namespace
{
// Audio handed to the player in one turn of the loop, and in one piece.
const size_t feedPerTurn = 65536;
const size_t feedPiece = 16384;
// How often titles waiting for their audio are looked at, and the drained input at a change
// of stream.
const int titleCheckMs = 200;
// A fetch may take this long beyond the target durations it covers.
const int fetchSlackMs = 10000;
// The sound a new start must have played to count as steady: its loss is tried at once.
const int steadyStreamMs = 30000;

// Stall and title timings compare only differences of this clock, which changes to the wall clock
// do not move.
long long monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The codecs of a CODECS attribute, one by one.
std::vector<eString> codecsOf(const eString &list)
{
    // Splits at commas and strips leading spaces, skipping empty entries. The loop runs while at
    // <= size so the text after the last comma is taken: "mp4a.40.2, avc1.4d401e" gives mp4a.40.2
    // and avc1.4d401e, and at then passes the end. An empty list gives no codecs.
    std::vector<eString> codecs;
    size_t at = 0;
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == eString::npos)
            comma = list.size();
        eString codec = list.substr(at, comma - at);
        while (!codec.empty() && codec[0] == ' ')
            codec = codec.substr(1);
        if (!codec.empty())
            codecs.push_back(codec);
        at = comma + 1;
    }
    return codecs;
}

bool isVideoCodec(const eString &codec)
{
    static const char *const video[] = {"avc1", "avc3", "hvc1", "hev1", "vp09",
                                        "av01", "mp4v", "dvh1", "dvhe"};
    // A prefix match, so any profile suffix (avc1.4d401e) still counts as video.
    for (const char *prefix : video)
        if (!strncmp(codec.c_str(), prefix, strlen(prefix)))
            return true;
    return false;
}
} // namespace

bool HlsStreamSource::decodableCodec(const eString &codec)
{
    // AAC-LC, HE-AAC, HE-AACv2, and MPEG audio (layer 3 in MP4's object types 0x69, 0x6B, and
    // as mp4a.40.34).
    static const char *const audio[] = {"mp4a.40.2", "mp4a.40.5", "mp4a.40.29", "mp4a.40.34",
                                        "mp4a.69",   "mp4a.6b",   "mp4a.6B",    "mp3"};
    // An exact match, which is why both letter cases of mp4a.6b are listed; any other spelling is
    // not decodable.
    for (const char *name : audio)
        if (codec == name)
            return true;
    return false;
}

int HlsStreamSource::chooseVariant(const std::vector<HlsVariant> &variants, long long ceiling)
{
    // Ranks run from 3 (audio alone, fits) down to 0 (with video, above the ceiling). With a
    // ceiling of 128000 and variants of 64000 audio, 192000 audio and 96000 with video, these rank
    // 3, 2 and 1, so the 64000 one is chosen.
    int best = -1;
    int bestRank = -1;
    for (size_t i = 0; i < variants.size(); ++i) {
        const std::vector<eString> codecs = codecsOf(variants[i].codecs);
        bool audio = codecs.empty(); // untold: perhaps audio, tried last among equals
        bool video = false;
        for (const eString &codec : codecs) {
            audio = audio || decodableCodec(codec);
            video = video || isVideoCodec(codec);
        }
        // A variant whose codecs are named but none decodable is never chosen, even when it is the
        // only one.
        if (!audio)
            continue;
        const long long bandwidth = variants[i].bandwidth;
        // A ceiling of 0 lets every bandwidth fit.
        const bool fits = !ceiling || bandwidth <= ceiling;
        // Audio alone before audio with video, what fits the ceiling before what does not.
        const int rank = (video ? 0 : 2) + (fits ? 1 : 0);
        // Among equal ranks, a fitting variant wins by higher bandwidth and a non-fitting one by
        // lower, the one nearest the ceiling either way.
        if (best < 0 || rank > bestRank ||
            (rank == bestRank && (fits ? bandwidth > variants[best].bandwidth
                                       : bandwidth < variants[best].bandwidth))) {
            best = (int)i;
            bestRank = rank;
        }
    }
    return best;
}

size_t HlsStreamSource::startIndex(const HlsPlaylist &playlist)
{
    // A recording is played from its first segment.
    if (playlist.ended || playlist.segments.empty())
        return 0;
    // However short its segments say they are, no more of them than the queue takes.
    const size_t count = playlist.segments.size();
    // With 150 segments the search stops at index 50, so at most 100 are queued.
    const size_t nearest = count > mostQueuedSegments ? count - mostQueuedSegments : 0;
    const double needed = 3 * playlist.targetDuration;
    double fromEnd = 0;
    // With a target of 6 s and ten 6-second segments, needed is 18: the sums 6, 12, 18 reach it at
    // index 7, leaving segments 7 to 9. A playlist shorter than needed is joined at nearest.
    for (size_t i = count; i-- > nearest;) {
        fromEnd += playlist.segments[i].duration;
        if (fromEnd >= needed)
            return i;
    }
    return nearest;
}

HlsStreamSource::HlsStreamSource(const eString &text, const eString &reached, const eString &name)
    : listener(0), audio(0), demuxer(0), initialText(text), initialAddress(reached),
      stationName(name), fromMaster(false), reconnect(false), bandwidthCeiling(0), reading(true),
      finished(false), stopped(false), targetDuration(0), lastQueued(-1), joined(false),
      lastChangeMs(0), ended(false), initRangeStart(-1), nextIsNewStream(false), fetch(0),
      fetchKind(fetchingPlaylist), retired(0), reloadTimer(new eTimer(eApp)),
      feedTimer(new eTimer(eApp)), reconnectTimer(new eTimer(eApp)), titleTimer(new eTimer(eApp)),
      startTimer(new eTimer(eApp)), pendingBytes(0), handed(0), begun(false), awaitingStream(false),
      reconnectTries(0)
{
    // Every timer runs on eApp's loop; nothing is fetched before start.
    reloadTimer->timeout.connect(SigC::slot(*this, &HlsStreamSource::reload));
    feedTimer->timeout.connect(SigC::slot(*this, &HlsStreamSource::feed));
    reconnectTimer->timeout.connect(SigC::slot(*this, &HlsStreamSource::restart));
    titleTimer->timeout.connect(SigC::slot(*this, &HlsStreamSource::showTitles));
    startTimer->timeout.connect(SigC::slot(*this, &HlsStreamSource::begin));
}

HlsStreamSource::~HlsStreamSource()
{
    // listener and audio come from start and are not deleted here.
    delete fetch;
    delete retired;
    delete reloadTimer;
    delete feedTimer;
    delete reconnectTimer;
    delete titleTimer;
    delete startTimer;
    delete demuxer;
}

void HlsStreamSource::reconnectOnDrop()
{
    reconnect = true;
}

void HlsStreamSource::setBandwidthCeiling(long long bitsPerSecond)
{
    // Any ceiling at or below 0 means none.
    bandwidthCeiling = bitsPerSecond > 0 ? bitsPerSecond : 0;
}

void HlsStreamSource::start(SourceListener *listener, eIOBuffer &audio)
{
    // start must come first: begin, feed and the failure paths all go through listener and audio.
    this->listener = listener;
    this->audio = &audio;
    listener->sourceConnecting();
    // The playlist in hand is read from the main loop, as a transfer's answer would be.
    startTimer->start(0, true);
}

void HlsStreamSource::begin()
{
    std::string error;
    // The demuxer is made here, not in the constructor, so that its failure reaches the listener.
    demuxer = eSegmentDemuxer::create(error);
    if (!demuxer) {
        eDebug("%s", error.c_str());
        listener->streamFailed(
            _("HLS streams cannot be played here (the demultiplexer is missing)"));
        return;
    }
    playlistArrived(initialText, initialAddress);
    // The text is read only once; a restart fetches mediaAddress instead.
    initialText = "";
}

void HlsStreamSource::playlistArrived(const eString &text, const eString &base)
{
    HlsPlaylist playlist;
    readHlsPlaylist(text.data(), (int)text.size(), base.c_str(), playlist);
    if (playlist.kind == HlsPlaylist::master) {
        // A second master ends the run rather than following another variant, so one master level
        // is followed.
        if (fromMaster) {
            failed(_("the HLS variant is a master playlist again"));
            return;
        }
        followMaster(playlist);
        return;
    }
    if (playlist.kind != HlsPlaylist::media) {
        // Text that is no playlist is a drop, which reconnect may retry.
        dropped(playlist.problem);
        return;
    }
    followMedia(playlist);
}

void HlsStreamSource::followMaster(const HlsPlaylist &playlist)
{
    const int chosen = chooseVariant(playlist.variants, bandwidthCeiling);
    if (chosen < 0) {
        failed(_("no variant of the HLS stream is audio the radio decodes"));
        return;
    }
    const HlsVariant &variant = playlist.variants[chosen];
    eDebug("HLS: variant %d of %d, %lld bit/s, codecs \"%s\": %s", chosen + 1,
           (int)playlist.variants.size(), variant.bandwidth, variant.codecs.c_str(),
           variant.address.c_str());
    // From here reloads and restarts fetch the variant, not the master.
    fromMaster = true;
    mediaAddress = variant.address;
    variantName = variant.name;
    startFetch(fetchingPlaylist, mediaAddress, -1, 0, mostPlaylistBytes);
}

void HlsStreamSource::followMedia(const HlsPlaylist &playlist)
{
    // Without a master, the playlist in hand is the media playlist itself, and its own address is
    // reloaded.
    if (mediaAddress.empty())
        mediaAddress = initialAddress;
    // failed, not dropped: another try would meet the same keys.
    if (playlist.encrypted) {
        failed(_("Encrypted HLS streams are not supported"));
        return;
    }
    targetDuration = timingTarget(playlist.targetDuration);
    ended = playlist.ended;
    if (playlist.segmentsLeftOut)
        eDebug("HLS: the playlist names %lld segments more than the %d followed",
               playlist.segmentsLeftOut, mostHlsSegments);
    const long long first =
        playlist.segments.empty() ? playlist.mediaSequence : playlist.segments.front().sequence;
    // An empty playlist gives last as first - 1, so it brings nothing new.
    const long long last =
        playlist.segments.empty() ? first - 1 : playlist.segments.back().sequence;
    size_t from = 0;
    if (!joined) {
        from = startIndex(playlist);
        joined = true;
    } else if (last < lastQueued) {
        // The server began again (a restarted encoder): the stream is joined anew.
        eDebug("HLS: the media sequence went back from %lld to %lld; joining it again", lastQueued,
               last);
        from = joinAgain(playlist);
    } else {
        if (first > lastQueued + 1 && lastQueued >= 0)
            eDebug("HLS: %lld segments left the playlist before they were fetched",
                   first - lastQueued - 1);
        // Skips what was already queued: with lastQueued 41 and a playlist of 38 to 45, from
        // points at 42 and four segments are added.
        while (from < playlist.segments.size() && playlist.segments[from].sequence <= lastQueued)
            ++from;
    }
    const size_t waiting = segments.size() + playlist.segments.size() - from;
    const double waitingSeconds = secondsWaiting(playlist, from);
    // With a target of 6 s, more than 36 s waiting, or more than 100 segments, is a backlog the
    // live end has left behind.
    if (!playlist.ended &&
        (waitingSeconds > mostBacklogTargets * targetDuration || waiting > mostQueuedSegments)) {
        eDebug("HLS: %d segments (%.0f s) behind the live end; joining it again", (int)waiting,
               waitingSeconds);
        from = joinAgain(playlist);
    }
    for (size_t i = from; i < playlist.segments.size(); ++i)
        segments.push_back(playlist.segments[i]);
    const size_t added = playlist.segments.size() - from;
    if (added)
        lastQueued = playlist.segments.back().sequence;
    eDebug("HLS: playlist %lld to %lld, %d new%s", first, last, (int)added, ended ? ", ended" : "");
    const long long now = monotonicMs();
    // The first read starts the stall clock even when it brings nothing.
    if (added || !lastChangeMs)
        lastChangeMs = now;
    if (!ended) {
        // With a target of 6 s, 18000 ms without a new segment counts as a stalled playlist.
        if (now - lastChangeMs > (long long)(stalledTargets * targetDuration * 1000)) {
            dropped(_("the HLS playlist stopped advancing"));
            return;
        }
        scheduleReload(added > 0);
    } else if (!begun && playlist.segments.empty()) {
        failed(_("the HLS playlist names no segment"));
        return;
    } else if (segments.empty() && !fetch) {
        checkEnd();
    }
    fetchNext();
}

void HlsStreamSource::scheduleReload(bool changed)
{
    // A playlist that brought nothing is asked for again sooner: with a 6-second target, after
    // 3000 ms instead of 6000.
    const double wait = changed ? targetDuration : targetDuration / 2;
    reloadTimer->start((int)(wait * 1000), true);
}

void HlsStreamSource::reload()
{
    if (finished)
        return;
    // One transfer at a time: the reload waits, checking every 200 ms, for the segment to finish.
    if (fetch) {
        // A segment is still coming: the playlist is asked for once it is in.
        reloadTimer->start(titleCheckMs, true);
        return;
    }
    startFetch(fetchingPlaylist, mediaAddress, -1, 0, mostPlaylistBytes);
}

void HlsStreamSource::fetchNext()
{
    // Above 1 MiB of demuxed audio not yet taken, fetching waits; feed calls back here as it
    // drains.
    if (fetch || finished || segments.empty() || pendingBytes > mostPendingAudio)
        return;
    const HlsSegment &segment = segments.front();
    // A segment needing another init section has it fetched first; fetched stores it and calls
    // back here, which then fetches the segment itself. A segment with none drops the one held.
    if (segment.initAddress != initAddress || segment.initRangeStart != initRangeStart) {
        if (segment.initAddress.empty()) {
            initAddress = "";
            initSection.clear();
            initRangeStart = -1;
        } else {
            startFetch(fetchingInit, segment.initAddress, segment.initRangeStart,
                       segment.initRangeLength, mostSegmentBytes);
            return;
        }
    }
    eDebug("HLS: segment %lld: %s", segment.sequence, segment.address.c_str());
    startFetch(fetchingSegment, segment.address, segment.rangeStart, segment.rangeLength,
               mostSegmentBytes);
}

double HlsStreamSource::timingTarget(double declared)
{
    // Comparisons with NaN are false, so NaN, zero and negatives all give 1; 0.5 gives 1, 90 gives
    // 60, 6 stays 6.
    if (!(declared >= shortestTarget)) // NaN too
        return shortestTarget;
    return declared > longestTarget ? longestTarget : declared;
}

int HlsStreamSource::fetchTimeLimitMs(double target)
{
    // A 6-second target allows 22000 ms; before any media playlist, the target of 0 gives 12000
    // ms.
    return (int)(2 * timingTarget(target) * 1000) + fetchSlackMs;
}

// The sound of the segments waiting to be fetched, with the playlist's from `from` on.
double HlsStreamSource::secondsWaiting(const HlsPlaylist &playlist, size_t from) const
{
    double seconds = 0;
    for (const HlsSegment &segment : segments)
        seconds += segment.duration;
    for (size_t i = from; i < playlist.segments.size(); ++i)
        seconds += playlist.segments[i].duration;
    return seconds;
}

// The stream joined anew at the live end: what waited is dropped, and the decoder is set up
// again. Returns the index the playlist is followed from.
size_t HlsStreamSource::joinAgain(const HlsPlaylist &playlist)
{
    segments.clear();
    nextIsNewStream = true;
    return startIndex(playlist);
}

void HlsStreamSource::startFetch(FetchKind kind, const eString &address, long long rangeStart,
                                 long long rangeLength, size_t limit)
{
    // The previous finished fetch is deleted here because fetched runs inside that fetch's own
    // signal.
    delete retired;
    retired = 0;
    fetchKind = kind;
    fetch =
        new BodyFetch(address, rangeStart, rangeLength, limit, fetchTimeLimitMs(targetDuration));
    fetch->done.connect(SigC::slot(*this, &HlsStreamSource::fetched));
    fetch->start();
}

void HlsStreamSource::fetched(BodyFetch *done)
{
    // Cleared before anything else, so that the steps below can start the next transfer.
    fetch = 0;
    retired = done; // deleted at the next fetch, once its signal has returned
    // After finish or a failure, whatever arrives is dropped.
    if (finished)
        return;
    if (!done->ok) {
        eString what;
        if (fetchKind == fetchingPlaylist)
            what.sprintf(_("HLS playlist: %s"), done->problem.c_str());
        else
            what.sprintf(_("HLS segment: %s"), done->problem.c_str());
        eDebug("HLS: %s failed: %s", done->address.c_str(), done->problem.c_str());
        dropped(what);
        return;
    }
    switch (fetchKind) {
    case fetchingPlaylist:
        // Relative addresses resolve against the address after redirects, or the one asked for
        // when none is given.
        playlistArrived(eString(done->body.data(), done->body.size()),
                        done->reached.empty() ? done->address : done->reached);
        break;
    case fetchingInit:
        // Stored under the front segment's values, the ones fetchNext compared against.
        initAddress = segments.front().initAddress;
        initRangeStart = segments.front().initRangeStart;
        initSection.swap(done->body);
        fetchNext();
        break;
    case fetchingSegment:
        segmentArrived(done->body);
        break;
    }
}

void HlsStreamSource::segmentArrived(const std::string &body)
{
    // Copied before the pop, since the reference would no longer be valid.
    const HlsSegment segment = segments.front();
    segments.pop_front();
    eSegmentDemuxer::Result result;
    if (!demuxer->demux(initSection.data(), initSection.size(), body.data(), body.size(), result)) {
        eString what;
        what.sprintf(_("HLS segment: %s"), result.problem.c_str());
        eDebug("HLS: segment %lld: %s", segment.sequence, result.problem.c_str());
        dropped(what);
        return;
    }
    Pending piece;
    piece.handed = 0;
    piece.sequence = segment.sequence;
    piece.contentType = result.contentType;
    piece.titles = result.titles;
    // A new stream is forced by joinAgain or restart, by a discontinuity, or by a change of
    // content type; the first segment never counts as one, since lastContentType is still empty.
    piece.newStream = nextIsNewStream || segment.discontinuity ||
                      (!lastContentType.empty() && lastContentType != result.contentType);
    if (piece.newStream && begun)
        eDebug("HLS: segment %lld begins a new stream (%s, %s, %d Hz, %d channels)",
               segment.sequence, result.contentType.c_str(), result.codec.c_str(),
               result.sampleRate, result.channels);
    nextIsNewStream = false;
    lastContentType = result.contentType;
    piece.audio.swap(result.audio);
    pendingBytes += piece.audio.size();
    pending.push_back(std::move(piece));
    // While not reading, the audio waits; setReading starts feeding again.
    if (reading)
        feedTimer->start(0, true);
    fetchNext();
}

// Hands the player what it takes; a new stream begins once the player has decoded all of the
// last one (its decoder is set up anew, and what it still held would be lost).
void HlsStreamSource::feed()
{
    size_t given = 0;
    while (reading && !finished && !stopped && !pending.empty() && given < feedPerTurn) {
        Pending &front = pending.front();
        if (front.handed == 0) {
            // The start of a segment at which the decoder must be set up.
            if (!begun || front.newStream || awaitingStream) {
                // The old stream is still in the buffer: the change waits, checking every 200 ms.
                if (begun && audio->size() > 0) {
                    feedTimer->start(titleCheckMs, true); // the player is still at the old one
                    return;
                }
                StreamHead head;
                head.contentType = front.contentType.c_str();
                head.name = variantName.empty() ? stationName : variantName;
                // again tells the listener this is a stream after the first.
                const bool again = begun;
                begun = true;
                awaitingStream = false;
                front.newStream = false;
                listener->streamBegins(head, again);
                // The listener may stop or finish the source from inside streamBegins.
                if (!reading || finished || stopped)
                    return;
            }
            for (const std::string &title : front.titles) {
                // The title is placed at the byte offset where this segment's audio begins.
                TitleAt at = {handed, title, -1};
                titles.push_back(at);
            }
        }
        // A 100000-byte segment goes out as four pieces of 16384 in one turn (65536, the turn's
        // most), then 16384, 16384 and 1696 in the next.
        size_t piece = front.audio.size() - front.handed;
        if (piece > feedPiece)
            piece = feedPiece;
        audio->write(front.audio.data() + front.handed, (int)piece);
        front.handed += piece;
        handed += piece;
        given += piece;
        pendingBytes -= piece;
        if (front.handed == front.audio.size())
            pending.pop_front();
        showTitles();
        listener->audioArrived();
    }
    if (reading && !pending.empty() && !finished && !stopped)
        feedTimer->start(0, true);
    // Feeding may have brought pendingBytes below the limit that held fetching back.
    fetchNext();
    checkEnd();
}

// A title shows once the audio before it has been heard: the player has taken that audio from
// its input, and played what it had decoded by then.
void HlsStreamSource::showTitles()
{
    // Bytes the player has read from its input: those handed less those still in the buffer.
    const long long taken = handed - audio->size();
    const long long now = monotonicMs();
    while (!titles.empty() && titles.front().offset <= taken) {
        TitleAt &front = titles.front();
        if (front.showAtMs < 0)
            front.showAtMs = now + listener->soundAheadMs();
        // Titles wait in order; a later one never shows before this one.
        if (now < front.showAtMs)
            break;
        const std::string title = front.title;
        titles.pop_front();
        // Each segment of a song names it again: a title shows when it changes.
        if (title == shownTitle)
            continue;
        shownTitle = title;
        eDebug("HLS: title \"%s\"", title.c_str());
        eString text;
        // Wrapped as an ICY StreamTitle so that the listener handles it as an ICY stream's
        // metadata.
        text.sprintf("StreamTitle='%s';", title.c_str());
        listener->metadataArrived(text);
    }
    // Titles still waiting are looked at again in 200 ms.
    if (!titles.empty() && !stopped)
        titleTimer->start(titleCheckMs, true);
}

void HlsStreamSource::checkEnd()
{
    // Ends only when nothing is queued, fetching or pending, and no new start after a drop is
    // awaited.
    if (ended && segments.empty() && !fetch && pending.empty() && !finished && !stopped &&
        !awaitingStream) {
        finished = true;
        eDebug("HLS: the playlist's last segment is in");
        listener->streamEnded();
    }
}

void HlsStreamSource::dropped(const eString &reason)
{
    // Without reconnectOnDrop, or once finished, a drop ends the run.
    if (!reconnect || finished) {
        failed(reason);
        return;
    }
    const bool first = !awaitingStream;
    // Only the first drop of a series looks at the stream: one that has played 30 s or more makes
    // the waits start again from the shortest.
    if (first && listener->soundSinceStreamBeganMs() >= steadyStreamMs)
        reconnectTries = 0;
    awaitingStream = true;
    reloadTimer->stop();
    delete fetch;
    fetch = 0;
    // Segments not yet fetched are dropped; demuxed audio still pending stays.
    segments.clear();
    listener->streamDropped(reason, first);
    const int wait = reconnectWaitSeconds(reconnectTries);
    if (wait)
        eDebug("next try in %d s", wait);
    // A wait of 0 restarts at the next turn of the loop.
    reconnectTimer->start(wait * 1000, true);
}

void HlsStreamSource::failed(const eString &reason)
{
    // After stop, nothing more is reported.
    if (stopped)
        return;
    reloadTimer->stop();
    feedTimer->stop();
    delete fetch;
    fetch = 0;
    finished = true;
    listener->streamFailed(reason);
}

// A new start after a drop: the media playlist again, joined at its live end.
void HlsStreamSource::restart()
{
    ++reconnectTries;
    eDebug("HLS: reloading %s (try %d)", mediaAddress.c_str(), reconnectTries);
    // joined cleared makes the next read join at startIndex; lastChangeMs cleared restarts the
    // stall clock; nextIsNewStream sets the decoder up again.
    joined = false;
    lastChangeMs = 0;
    nextIsNewStream = true;
    startFetch(fetchingPlaylist, mediaAddress, -1, 0, mostPlaylistBytes);
}

void HlsStreamSource::setReading(bool reading)
{
    this->reading = reading;
    // Pending audio held back while not reading is fed again.
    if (reading && !pending.empty())
        feedTimer->start(0, true);
}

void HlsStreamSource::setReceiveBatch(int)
{
    // Segments come whole; the player is handed them in pieces of its own pace.
}

void HlsStreamSource::finish()
{
    // finished stops the reading and fetching paths and makes later fetch answers ignored.
    finished = true;
    reloadTimer->stop();
    delete fetch;
    fetch = 0;
}

void HlsStreamSource::stop()
{
    // stopped also silences failed and checkEnd, and the timers that finish leaves running are
    // stopped here.
    stopped = true;
    finish();
    feedTimer->stop();
    titleTimer->stop();
    reconnectTimer->stop();
    startTimer->stop();
}
