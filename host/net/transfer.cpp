#include "transfer.h"

#include <algorithm>

#include "edebug.h"
#include "net_settings.h"

namespace
{
// The most one haveData carries, and the most kept waiting before curl is paused.
constexpr size_t pieceSize = 16384;
constexpr size_t queueLimit = 4 * pieceSize;
// What curl 8 says of a header line beyond its bound (older ones say out of memory).
#if LIBCURL_VERSION_NUM >= 0x080600
constexpr CURLcode curlTooLarge = CURLE_TOO_LARGE;
#else
constexpr CURLcode curlTooLarge = CURLE_OUT_OF_MEMORY;
#endif

// A header value may not carry a line break into the request.
std::string oneLine(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

int resultOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return eHTTPConnection::errorNotResolved;
    case CURLE_COULDNT_CONNECT:
        return eHTTPConnection::errorNoConnection;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return eHTTPConnection::errorBadAddress;
    case CURLE_OPERATION_TIMEDOUT:
        return eHTTPConnection::errorTimeout;
    case CURLE_TOO_MANY_REDIRECTS:
        return eHTTPConnection::errorTooManyRedirects;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return eHTTPConnection::errorBrokenTransfer;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return eHTTPConnection::errorSecurity;
    default:
        return eHTTPConnection::errorOther;
    }
}
} // namespace

eHTTPConnection::Transfer::Transfer(eHTTPConnection &owner, eMainloop *loop, const char *url)
    : owner(owner), url(url), curl(loop, this->url, *this), pumpTimer(loop), answerTimer(loop),
      idleTimer(loop), piece(pieceSize)
{
    pumpTimer.timeout.connect([this] { pump(); });
    answerTimer.timeout.connect([this] { timeOut(); });
    idleTimer.timeout.connect([this] { idleCheck(); });
}

eHTTPConnection::Transfer::~Transfer()
{
    *alive = false;
}

void eHTTPConnection::Transfer::start()
{
    if (stage != Stage::Created)
        return;
    stage = Stage::Queued;
    std::vector<std::string> lines;
    for (const auto &header : owner.requestHeaders)
        lines.push_back(oneLine(header.first) + ": " + oneLine(header.second));
    curl.setRequestHeaders(lines);
    pumpTimer.start(0);
}

void eHTTPConnection::Transfer::disableRead()
{
    if (stage == Stage::Finished || !readsEnabled)
        return;
    readsEnabled = false;
    idleTimer.stop();
    // Before the response's head is in, curl is left running: the body callback pauses it
    // when the first body bytes come. A transfer paused while it waited for its answer came
    // back from the pause as a broken transfer now and then (a player that asks a server
    // again with its buffer full does just that).
    if (stage == Stage::HeadComplete || stage == Stage::Receiving)
        curl.pause();
}

void eHTTPConnection::Transfer::enableRead()
{
    if (stage == Stage::Finished || readsEnabled)
        return;
    readsEnabled = true;
    if (curl.isAdded() && !result) {
        noteActivity(); // the wait for data starts again now
        idleTimer.start(net::settings().idleMs);
    }
    pumpTimer.start(0);
}

bool eHTTPConnection::Transfer::headerLine(const std::string &line)
{
    if (net::ResponseHead::isStatusLine(line))
        headerBytes = 0; // each response's head is bounded on its own
    headerBytes += line.size();
    if (headerBytes > net::settings().headerBytes) {
        ownFailure = errorHeaderTooLarge;
        return false;
    }
    noteActivity();
    if (!net::ResponseHead::isBlankLine(line)) {
        // The connection's fields are made once the block is whole: rebuilt at every line, a
        // head of many short lines took time in the square of their count.
        head.take(line);
        return true;
    }
    publishHead();
    // A proxy's answer to CONNECT ends here too; curl counts it apart from the response,
    // whose code it has not got yet.
    if (head.endBlock(curl.responseCode() == 0) == net::ResponseHead::BlockEnd::Final)
        headComplete();
    return true;
}

size_t eHTTPConnection::Transfer::body(const char *data, size_t length)
{
    if (stage == Stage::AwaitingHead && head.statusLineSeen())
        return length; // the body of a redirect or an interim answer
    if (stage == Stage::AwaitingHead)
        return rawAnswer(data, length) ? length : 0; // 0 ends the transfer
    if (static_cast<size_t>(received.size()) >= queueLimit || !readsEnabled)
        return CURL_WRITEFUNC_PAUSE; // curl keeps the bytes until it is resumed
    received.write(data, static_cast<int>(length));
    noteActivity();
    return length;
}

// The bytes of an answer without a status line curl knows: a SHOUTcast refusal or other ICY
// status, read here as curl reads a head; anything else is no HTTP at all.
bool eHTTPConnection::Transfer::rawAnswer(const char *data, size_t length)
{
    static const std::string icyStatus = "ICY ";
    rawHead.append(data, length);
    const size_t compared = std::min(rawHead.size(), icyStatus.size());
    if (rawHead.compare(0, compared, icyStatus, 0, compared) != 0) {
        ownFailure = errorBrokenTransfer;
        return false;
    }
    if (rawHead.size() > net::settings().headerBytes) {
        ownFailure = errorHeaderTooLarge;
        return false;
    }
    noteActivity();
    size_t end = rawHead.find("\n\r\n");
    size_t bodyAt = end == std::string::npos ? end : end + 3;
    const size_t bareEnd = rawHead.find("\n\n");
    if (bareEnd != std::string::npos && bareEnd < end) {
        end = bareEnd;
        bodyAt = bareEnd + 2;
    }
    if (end == std::string::npos)
        return true; // the head goes on in the next piece
    for (size_t lineAt = 0; lineAt <= end;) {
        const size_t lineEnd = rawHead.find('\n', lineAt);
        head.take(rawHead.substr(lineAt, lineEnd + 1 - lineAt));
        lineAt = lineEnd + 1;
    }
    publishHead();
    headComplete();
    received.write(rawHead.data() + bodyAt, static_cast<int>(rawHead.size() - bodyAt));
    rawHead.clear();
    return true;
}

void eHTTPConnection::Transfer::headComplete()
{
    stage = Stage::HeadComplete;
    answerTimer.stop();
}

// The connection's fields show the head of the latest response, as it comes.
void eHTTPConnection::Transfer::publishHead()
{
    owner.statusCode = head.statusCode();
    owner.reasonText = head.reason();
    owner.effectiveUrl = curl.effectiveUrl();
    owner.responseHeaders.clear();
    for (const auto &field : head.fields())
        owner.responseHeaders[field.first] = field.second;
}

void eHTTPConnection::Transfer::ended(CURLcode code, const char *why)
{
    if (result)
        return;
    if (stage == Stage::AwaitingHead && head.statusLineSeen())
        publishHead(); // what came of a head that never ended
    result = resultFor(code);
    if (code != CURLE_OK)
        eDebug("[HTTP] %s: %s", url.c_str(), why);
    answerTimer.stop();
    idleTimer.stop();
}

void eHTTPConnection::Transfer::afterCurl()
{
    deliver();
}

void eHTTPConnection::Transfer::pump()
{
    if (stage == Stage::Queued) {
        stage = Stage::AwaitingHead;
        answerTimer.start(net::settings().answerMs);
        noteActivity();
        idleTimer.start(net::settings().idleMs);
        curl.add();
        return;
    }
    if (curl.isPaused() && readsEnabled && !result &&
        static_cast<size_t>(received.size()) < queueLimit)
        curl.resume(); // with a turn of curl's work, and a delivery after it
    else
        deliver();
}

bool eHTTPConnection::Transfer::bodyRunsToClose() const
{
    const auto &fields = head.fields();
    return fields.find("content-length") == fields.end() &&
           fields.find("transfer-encoding") == fields.end();
}

// curl's code, and what it cannot know: which bound of ours ended the transfer, and whether
// what came was an HTTP response at all.
int eHTTPConnection::Transfer::resultFor(CURLcode code) const
{
    if (ownFailure)
        return ownFailure;
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        // After a redirect to another scheme the address is at fault; otherwise the server
        // answered with something that is not HTTP.
        const bool redirected = net::isFollowedRedirect(head.statusCode(), head.fields());
        return !redirected && curl.requestBytes() > 0 ? errorBrokenTransfer : errorBadAddress;
    }
    const bool headDone = stage == Stage::HeadComplete || stage == Stage::Receiving;
    if (code == CURLE_OK && !headDone)
        return errorBrokenTransfer; // closed before the head was complete
    // curl refuses a single header line beyond its own bound (100 KB) as if out of memory.
    if (!headDone && (code == CURLE_OUT_OF_MEMORY || code == curlTooLarge))
        return errorHeaderTooLarge;
    // A body without a length runs to the connection's close, and many servers close a TLS
    // connection without TLS's closing notice. GnuTLS reports that as a receive error; it is
    // the body's end all the same, as it is over plain HTTP.
    if (headDone && bodyRunsToClose() && curl.tlsClosedWithoutNotice(code))
        return 0;
    return resultOf(code);
}

void eHTTPConnection::Transfer::noteActivity()
{
    lastByte = eMainloop::Clock::now();
}

// The idle timer is not restarted with every byte: when it expires it looks at the last one.
void eHTTPConnection::Transfer::idleCheck()
{
    if (!readsEnabled || result)
        return;
    const int waiting = curl.bytesWaiting();
    if (waiting > waitingAtCheck)
        noteActivity(); // held back by a receive batch, but arriving
    waitingAtCheck = waiting;
    const auto quiet =
        std::chrono::duration_cast<std::chrono::milliseconds>(eMainloop::Clock::now() - lastByte)
            .count();
    const int limit = net::settings().idleMs;
    if (quiet < limit)
        idleTimer.start(static_cast<int>(limit - quiet));
    else
        timeOut();
}

void eHTTPConnection::Transfer::timeOut()
{
    if (result)
        return;
    eDebug("[HTTP] %s: no answer in time, giving up", url.c_str());
    if (stage == Stage::AwaitingHead && head.statusLineSeen())
        publishHead();
    curl.remove();
    result = errorTimeout;
    answerTimer.stop();
    idleTimer.stop();
    deliver();
}

void eHTTPConnection::Transfer::deliver()
{
    if (delivering || stage == Stage::Finished)
        return; // a slot below runs a nested loop; the outer call goes on afterwards
    delivering = true;
    const std::shared_ptr<bool> guard = alive;

    if (stage == Stage::HeadComplete) {
        stage = Stage::Receiving;
        eHTTPDataSource *made = owner.createDataSink.emit(&owner);
        if (!*guard)
            return;
        sink.reset(made);
    }
    while (readsEnabled && !received.empty()) {
        const int n = received.read(piece.data(), static_cast<int>(pieceSize));
        if (sink)
            sink->haveData(piece.data(), n);
        if (!*guard)
            return;
    }
    delivering = false;
    if (curl.isPaused() && readsEnabled && !result)
        pumpTimer.start(0);
    if (result && received.empty())
        finish();
}

void eHTTPConnection::Transfer::finish()
{
    stage = Stage::Finished;
    owner.transferEnded(*result); // the connection may be gone after this line, and this with it
}
