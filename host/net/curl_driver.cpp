/*
 * Drives one HTTP transfer through curl's multi socket interface on the eMainloop. curl's socket
 * callback keeps one eSocketNotifier per socket in watches, and its timer callback arms curlTimer.
 * Both paths lead into act, which runs curl, reports the transfer's end to the receiver at most
 * once, and then calls afterCurl. Header lines and body bytes go straight to the Receiver, whose
 * return values can abort or pause the transfer. Notifiers that curl drops are moved to retired
 * and are freed on the next call to add, resume or curlTimeout.
 */
#include "curl_driver.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "edebug.h"
#include "net_settings.h"

namespace net
{
namespace
{
// The most curl hands over in one piece of body.
constexpr long curlBufferBytes = 16384;
} // namespace

CurlDriver::CurlDriver(eMainloop *loop, const std::string &url, Receiver &receiver)
    : loop(loop), receiver(receiver), url(url), curlTimer(loop)
{
    curlTimer.timeout.connect([this] { curlTimeout(); });

    multi = curl_multi_init();
    easy = curl_easy_init();
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlDriver::onSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlDriver::onCurlTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);

    const Settings &bounds = settings();
    if (!bounds.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, bounds.caFile.c_str());
    // curl treats this status line as HTTP 200. The list is freed in the destructor.
    aliases = curl_slist_append(nullptr, "ICY 200 OK");
    curl_easy_setopt(easy, CURLOPT_URL, this->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, bounds.redirects);
    curl_easy_setopt(easy, CURLOPT_HTTP200ALIASES, aliases);
    // Every other ICY status line then reaches the receiver as a body without headers.
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, curlBufferBytes);
    // Only the connect phase is bounded, so a stream that connects can run for any length of time.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(bounds.answerMs));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlDriver::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlDriver::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // act prefers this buffer's text over curl's generic message for the error code. The buffer is
    // a member, so it lives as long as easy does.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, curlError);
}

CurlDriver::~CurlDriver()
{
    // The easy handle is detached from the multi handle before either is cleaned up.
    if (added)
        curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(requestList);
    curl_slist_free_all(aliases);
}

void CurlDriver::setRequestHeaders(const std::vector<std::string> &lines)
{
    // Each call adds to the same list, so lines from an earlier call are kept.
    for (const std::string &line : lines)
        requestList = curl_slist_append(requestList, line.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, requestList);
}

void CurlDriver::add()
{
    retired.clear();
    // done stays set once the transfer has ended or been removed, so a driver never adds its
    // handle a second time.
    if (added || done)
        return;
    added = true;
    curl_multi_add_handle(multi, easy); // curl asks for its timeout, and works from there
}

void CurlDriver::remove()
{
    if (done)
        return;
    // done is set first, so a second remove does nothing and act no longer reports an end.
    done = true;
    if (added)
        curl_multi_remove_handle(multi, easy);
    added = false;
    watches.clear();
    curlTimer.stop();
}

void CurlDriver::pause()
{
    if (!added || done || paused)
        return;
    // Only receiving is paused.
    curl_easy_pause(easy, CURLPAUSE_RECV);
    paused = true;
}

void CurlDriver::resume()
{
    retired.clear();
    if (!paused || done)
        return;
    paused = false;
    curl_easy_pause(easy, CURLPAUSE_CONT); // may hand kept bytes to the receiver at once
    // Kept data may produce no socket event, so a timeout action makes curl carry on at once.
    act(CURL_SOCKET_TIMEOUT, 0);
}

int CurlDriver::onSocket(CURL *, curl_socket_t fd, int what, void *self, void *)
{
    CurlDriver &d = *static_cast<CurlDriver *>(self);
    // curl calls this again whenever the wanted events change, so the old notifier is always
    // replaced rather than updated.
    auto old = d.watches.find(fd);
    if (old != d.watches.end()) {
        // The notifier may be the one whose event is being handled: free it later, but stop
        // it now. A socket curl has closed polls as invalid at every turn, and the next turn
        // may be far off (a modal box in the transfer-finished slot runs the loop meanwhile).
        old->second->stop();
        d.retired.push_back(std::move(old->second));
        d.watches.erase(old);
    }
    if (what == CURL_POLL_REMOVE)
        return 0;
    int events = 0;
    if (what & CURL_POLL_IN)
        events |= POLLIN;
    if (what & CURL_POLL_OUT)
        events |= POLLOUT;
    // Every new socket gets the current low-water mark.
    d.applyBatch(fd);
    auto notifier = std::make_unique<eSocketNotifier>(d.loop, fd, events, true);
    notifier->activated.connect([&d, fd](int revents) { d.socketReady(fd, revents); });
    d.watches.emplace(fd, std::move(notifier));
    return 0;
}

int CurlDriver::onCurlTimer(CURLM *, long ms, void *self)
{
    CurlDriver &d = *static_cast<CurlDriver *>(self);
    // A negative ms asks for the timer to be removed. A ms of 0 fires at the next turn of the
    // loop.
    if (ms < 0)
        d.curlTimer.stop();
    else
        d.curlTimer.start(static_cast<int>(ms));
    return 0;
}

size_t CurlDriver::onHeader(char *data, size_t size, size_t count, void *self)
{
    CurlDriver &d = *static_cast<CurlDriver *>(self);
    const size_t length = size * count;
    // Returning 0 instead of length makes curl abort the transfer.
    return d.receiver.headerLine(std::string(data, length)) ? length : 0;
}

size_t CurlDriver::onBody(char *data, size_t size, size_t count, void *self)
{
    CurlDriver &d = *static_cast<CurlDriver *>(self);
    const size_t taken = d.receiver.body(data, size * count);
    // The receiver returning CURL_WRITEFUNC_PAUSE pauses the transfer, and the flag keeps pause
    // and resume in step with that.
    if (taken == CURL_WRITEFUNC_PAUSE)
        d.paused = true; // curl keeps the bytes until it is resumed
    return taken;
}

void CurlDriver::socketReady(curl_socket_t fd, int events)
{
    int mask = 0;
    if (events & POLLIN)
        mask |= CURL_CSELECT_IN;
    if (events & POLLOUT)
        mask |= CURL_CSELECT_OUT;
    if (events & (POLLERR | POLLHUP | POLLNVAL))
        mask |= CURL_CSELECT_ERR | CURL_CSELECT_IN;
    act(fd, mask);
}

void CurlDriver::curlTimeout()
{
    retired.clear();
    act(CURL_SOCKET_TIMEOUT, 0);
}

// One turn of curl's work, then its news: the end of the transfer, and the receiver's turn.
void CurlDriver::act(curl_socket_t fd, int mask)
{
    int running = 0;
    curl_multi_socket_action(multi, fd, mask, &running);
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
        // The done check keeps ended from being called twice, or after remove.
        if (message->msg != CURLMSG_DONE || done)
            continue;
        done = true;
        curlTimer.stop();
        const CURLcode code = message->data.result;
        receiver.ended(code, curlError[0] ? curlError : curl_easy_strerror(code));
    }
    // afterCurl runs after every action, even when curl had nothing to report.
    receiver.afterCurl();
}

void CurlDriver::setReceiveBatch(int bytes)
{
    // The batch is at least 1 byte, so 0 or -5 both become 1.
    const int mark = std::max(bytes, 1);
    if (mark == batch)
        return;
    batch = mark;
    for (const auto &watch : watches)
        applyBatch(watch.first);
}

void CurlDriver::applyBatch(curl_socket_t fd) const
{
    // poll reports a TCP socket readable once this many bytes are in (or at its end).
    if (setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &batch, sizeof batch) < 0 && batch > 1)
        eDebug("[HTTP] %s: no receive batch (%m)", url.c_str());
}

int CurlDriver::bytesWaiting() const
{
    int total = 0;
    for (const auto &watch : watches) {
        int waiting = 0;
        // Sockets whose ioctl fails count as 0.
        if (ioctl(watch.first, FIONREAD, &waiting) == 0)
            total += waiting;
    }
    return total;
}

long CurlDriver::responseCode() const
{
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

bool CurlDriver::tlsClosedWithoutNotice(CURLcode code) const
{
    if (code != CURLE_RECV_ERROR)
        return false;
    long osError = 0;
    const char *scheme = nullptr;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme);
    // A receive error with no OS error over https is taken as the peer closing without a TLS
    // notice.
    return osError == 0 && scheme && curl_strequal(scheme, "https");
}

std::string CurlDriver::effectiveUrl() const
{
    char *address = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &address);
    // Falls back to the URL the driver was given when curl has none.
    return address ? address : url;
}

long CurlDriver::requestBytes() const
{
    long bytes = 0;
    curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &bytes);
    return bytes;
}

} // namespace net
