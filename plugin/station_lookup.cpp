#include "station_lookup.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <boxpath.h>
#include <eaudiodecoder.h>
#include <edebug.h>
#include <emainloop.h>
#include <gettext.h>

#include "box_files.h"
#include "hls_source.h"
#include "http_source.h"
#include "playlist_forms.h"
#include "quenlo_dialog.h"
#include "stored_settings.h"
#include "stream_address.h"
#include "transfer_errors.h"

namespace
{
// What an answer is, told by its headers.
enum AnswerKind { answerStream, answerPlaylist, answerUnknown };

// Playlist types, some of which are audio/ or video/ types.
const char *const playlistTypes[] = {
    "audio/x-scpls",
    "audio/scpls",
    "application/pls+xml",
    "audio/x-mpegurl",
    "audio/mpegurl",
    "application/x-mpegurl",
    "application/vnd.apple.mpegurl",
    "application/xspf+xml",
    "video/x-ms-asf",
    "video/x-ms-asx",
    "audio/x-ms-asx",
    "application/x-ms-asx",
    "video/x-ms-wvx",
    "audio/x-ms-wax",
};

bool typeIn(const eString &type, const char *const *types, int count)
{
    for (int i = 0; i < count; ++i)
        if (type == types[i])
            return true;
    return false;
}

eString mediaType(eHTTPConnection *connection)
{
    eString type;
    std::map<eString, eString>::const_iterator found =
        connection->responseHeaders.find("content-type");
    if (found != connection->responseHeaders.end())
        type = found->second.substr(0, found->second.find(';'));
    while (!type.empty() && (type[type.size() - 1] == ' ' || type[type.size() - 1] == '\t'))
        type.erase(type.size() - 1);
    for (size_t i = 0; i < type.size(); ++i)
        type[i] = (char)tolower((unsigned char)type[i]);
    return type;
}

AnswerKind kindOf(eHTTPConnection *connection)
{
    // SHOUTcast and Icecast describe their streams in icy- headers, whatever the type says.
    const char *const icyHeaders[] = {"icy-metaint", "icy-name", "icy-br", "icy-genre"};
    for (unsigned i = 0; i < sizeof icyHeaders / sizeof icyHeaders[0]; ++i)
        if (connection->responseHeaders.count(icyHeaders[i]))
            return answerStream;
    const eString type = mediaType(connection);
    if (typeIn(type, playlistTypes, sizeof playlistTypes / sizeof playlistTypes[0]))
        return answerPlaylist;
    if (!type.compare(0, 6, "audio/") || eAudioDecoder::decodes(type.c_str()))
        return answerStream;
    return answerUnknown;
}

// The bytes the decoders' table needs to tell a stream's start: an answer's body is held until
// this many have come. A playlist is text and starts with no stream's first bytes.
const int sniffBytes = eAudioDecoder::looksLikeAudioBytes;

// Receives a playlist for the lookup; when the answer turns out to be a stream, it passes the
// body on to the stream's own receiver, which it then owns.
class PlaylistSink : public eHTTPDataSource
{
    StationLookup *lookup;
    eHTTPDataSource *forward;

public:
    PlaylistSink(eHTTPConnection *connection, StationLookup *lookup)
        : eHTTPDataSource(connection), lookup(lookup), forward(0)
    {
    }
    ~PlaylistSink()
    {
        if (forward)
            delete forward;
    }
    void forwardTo(eHTTPDataSource *receiver) { forward = receiver; }
    // Nothing of this object is touched after the lookup has had the data: it may end the
    // connection, and this receiver with it.
    void haveData(void *data, int length)
    {
        if (forward)
            forward->haveData(data, length);
        else
            lookup->received(this, (const char *)data, length);
    }
};
} // namespace

StationLookup::StationLookup(const char *address, QuenloDialog *dialog)
    : dialog(dialog), connection(0), level(0), sniffed(false)
{
    timeLimit = new eTimer(eApp);
    timeLimit->timeout.connect(SigC::slot(*this, &StationLookup::outOfTime));
    timeLimit->start(lookupLimitMs);
    fetch(address);
}

StationLookup::~StationLookup()
{
    if (connection)
        delete connection;
    delete timeLimit;
}

// The fetch under way, no longer the lookup's.
eHTTPConnection *StationLookup::release()
{
    eHTTPConnection *released = connection;
    connection = 0;
    return released;
}

void StationLookup::outOfTime()
{
    eDebug("the station lookup took more than %d ms", lookupLimitMs);
    delete release();
    fail(_("no answer"));
}

void StationLookup::fetch(const char *next)
{
    address = next;
    body = "";
    sniffed = false;
    eDebug("station lookup, level %d: %s", level, address.c_str());
    int error = 0;
    connection = eHTTPConnection::doRequest(address.c_str(), eApp, &error);
    if (!connection) {
        if (level == 0)
            fail(transferProblem(error));
        else
            entryFailed(transferProblem(error));
        return;
    }
    connection->createDataSink.connect(SigC::slot(*this, &StationLookup::answered));
    connection->transferDone.connect(SigC::slot(*this, &StationLookup::fetched));
    // A stream that answers is played on this connection, so it is asked for as one.
    HttpStreamSource::prepareRequest(connection);
    connection->start();
}

eHTTPDataSource *StationLookup::answered(eHTTPConnection *answer)
{
    if (answer != connection)
        return 0;
    const int status = answer->statusCode;
    if (status / 100 != 2) {
        eString reason;
        reason.sprintf(_("HTTP %d"), status);
        if (!answer->reasonText.empty()) // "HTTP 404 (Not Found)": the status in words too
            reason += " (" + answer->reasonText + ")";
        delete release();
        if (level > 0)
            entryFailed(reason.c_str());
        else
            fail(reason.c_str());
        return 0;
    }
    const AnswerKind kind = kindOf(answer);
    if (kind == answerStream)
        return playAnswer();
    if (kind == answerPlaylist && level >= deepestPlaylist) {
        delete release();
        fail(_("too many nested playlists"));
        return 0;
    }
    sniffed = kind == answerPlaylist;
    return new PlaylistSink(answer, this);
}

void StationLookup::received(eHTTPDataSource *sink, const char *data, int length)
{
    const int room = playlistLimit - (int)body.size();
    body.append(data, length < room ? length : room);
    if (!sniffed) {
        // The first bytes tell a stream from a playlist, however the server cut them up.
        if ((int)body.size() < sniffBytes)
            return;
        sniffed = true;
        if (eAudioDecoder::looksLikeAudio(body.data(), (int)body.size())) {
            eHTTPDataSource *streamSink = playAnswer();
            static_cast<PlaylistSink *>(sink)->forwardTo(streamSink);
            const eString first = body;
            body = "";
            streamSink->haveData((void *)first.data(), (int)first.size());
            return;
        }
    }
    if ((int)body.size() < playlistLimit)
        return;
    // The rest is not read: a playlist's first entries are long past. The transfer ends before
    // what follows may open a box or start another.
    eDebug("the playlist is larger than %d bytes; reading the start", playlistLimit);
    reached = connection->effectiveUrl;
    delete release();
    readBody();
}

void StationLookup::fetched(int result)
{
    if (!connection)
        return; // handed over, or given up
    reached = connection->effectiveUrl;
    connection = 0; // it disposes of itself
    if (result != 0) {
        if (level == 0)
            fail(transferProblem(result));
        else
            entryFailed(transferProblem(result));
        return;
    }
    readBody();
}

void StationLookup::readBody()
{
    // The box's playlist file holds the last playlist read, for whoever looks there; the
    // address comes from the bytes that arrived, whether the file could be written or not.
    FILE *file = fopen(boxPath(PLAYLIST_FILE).c_str(), "w");
    bool written = file && fwrite(body.data(), 1, body.size(), file) == body.size();
    if (file && fclose(file) != 0)
        written = false;
    if (!written)
        eDebug("the playlist could not be written to %s (%m)", PLAYLIST_FILE);

    PlaylistEntries entries;
    switch (readPlaylist(body.data(), (int)body.size(), reached.c_str(), entries)) {
    case playlistHls:
        playHls();
        break;
    case playlistRefused:
        fail(_("the playlist declares entities, which are not accepted"));
        break;
    case playlistNoEntry:
        if (level == 0)
            fail(_("no stream address in the playlist"));
        else // no playlist: perhaps a stream of a type not told, which the run may yet play
            entryFailed(_("no stream address in the playlist"));
        break;
    case playlistEntry:
        if (level >= deepestPlaylist)
            fail(_("too many nested playlists"));
        else
            tryEntries(entries);
        break;
    }
}

void StationLookup::tryEntries(const PlaylistEntries &entries)
{
    lists.push_back(entries);
    tried.push_back(0);
    level = (int)lists.size();
    tryEntry();
}

void StationLookup::tryEntry()
{
    const PlaylistEntries &entries = lists.back();
    const eString &entry = entries[tried.back()];
    eDebug("playlist entry %d of %d: %s", (int)tried.back() + 1, (int)entries.size(),
           entry.c_str());
    // An entry that is no web address (a PLS may name anything) is no stream of its own; if
    // none answers, the run is given it as it is, and tells the user what it makes of it.
    if (!isWebAddress(entry.c_str())) {
        entryFailed(_("not a web address"));
        return;
    }
    const eString next = encodedAddress(entry.c_str());
    fetch(next.c_str());
}

// The entry tried gave no stream: the next one of its playlist is tried, or, once a playlist
// has none left, the next one of the playlist that named it.
void StationLookup::entryFailed(const char *reason)
{
    for (;;) {
        const PlaylistEntries &entries = lists.back();
        const size_t index = tried.back();
        eDebug("playlist entry %d of %d failed: %s", (int)index + 1, (int)entries.size(), reason);
        if (firstFailed.empty())
            firstFailed = isWebAddress(entries[index].c_str())
                              ? encodedAddress(entries[index].c_str())
                              : entries[index];
        if (index + 1 < entries.size()) {
            ++tried.back();
            tryEntry();
            return;
        }
        lists.pop_back();
        tried.pop_back();
        level = (int)lists.size();
        if (lists.empty())
            break;
        reason = "no entry of its playlist answered";
    }
    eDebug("no entry answered with a stream; playing the first that failed");
    playAddress(firstFailed.c_str());
}

void StationLookup::playAddress(const char *streamAddress)
{
    timeLimit->stop();
    dialog->playStreamAt(streamAddress);
}

// The answer is the stream: a source takes its connection over, and the window's run plays it.
eHTTPDataSource *StationLookup::playAnswer()
{
    timeLimit->stop();
    HttpStreamSource *source = new HttpStreamSource(release());
    if (storedReconnect())
        source->reconnectOnDrop(address.c_str());
    dialog->playSource(source, address.c_str());
    return source->streamSink();
}

// The playlist is an HLS stream's: its source follows it from the text in hand.
void StationLookup::playHls()
{
    timeLimit->stop();
    eDebug("an HLS playlist: %s", reached.c_str());
    HlsStreamSource *source = new HlsStreamSource(body, reached, "");
    if (storedReconnect())
        source->reconnectOnDrop();
    source->setBandwidthCeiling(storedHlsBandwidthCeiling());
    dialog->playSource(source, address.c_str());
}

void StationLookup::fail(const char *reason)
{
    timeLimit->stop();
    eDebug("station not reachable: %s", reason);
    dialog->unreachable(reason);
}
