// One libcurl easy handle driven from the host main loop through the multi interface: curl's
// sockets become socket notifiers and its timeout an eTimer. It knows nothing of HTTP: what
// curl hands over goes to a Receiver, and what the transfer wants (start, pause, resume, stop)
// comes in as calls.
#ifndef QUENLORA_NET_CURL_DRIVER_H
#define QUENLORA_NET_CURL_DRIVER_H

#include <curl/curl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emainloop.h"
#include "timer.h"

namespace net
{

class CurlDriver
{
public:
    // Called inside curl's callbacks (headerLine, body) or right after a curl call (ended,
    // afterCurl): nothing here may delete the driver.
    struct Receiver {
        virtual ~Receiver() = default;
        // One line of a response head, its line end included; false ends the transfer.
        virtual bool headerLine(const std::string &line) = 0;
        // A piece of body: returns length when taken, 0 to end the transfer, or
        // CURL_WRITEFUNC_PAUSE to have curl keep it until resume.
        virtual size_t body(const char *data, size_t length) = 0;
        // curl has finished the transfer with this code (once).
        virtual void ended(CURLcode code, const char *why) = 0;
        // After each turn of curl's work, from the main loop: the place to hand data on.
        virtual void afterCurl() = 0;
    };

    CurlDriver(eMainloop *loop, const std::string &url, Receiver &receiver);
    ~CurlDriver();
    CurlDriver(const CurlDriver &) = delete;
    CurlDriver &operator=(const CurlDriver &) = delete;

    // Request headers, "Name: value" each, before add.
    void setRequestHeaders(const std::vector<std::string> &lines);
    // Hands the transfer to curl; it connects and works from the loop from now on.
    void add();
    // Takes the transfer away from curl (a time-out of ours): no callback comes after it.
    void remove();
    bool isAdded() const { return added; }

    // Stops and restarts receiving; curl keeps what it has read meanwhile.
    void pause();
    void resume();
    bool isPaused() const { return paused; }

    // Polls report a socket readable only once this many bytes are in (1: every byte).
    void setReceiveBatch(int bytes);
    // Bytes the kernel holds for curl's sockets and curl has not read yet.
    int bytesWaiting() const;
    // The status code of the response curl is reading; 0 while it reads a proxy's answer.
    long responseCode() const;
    // Whether a receive error came from a TLS connection that the server closed without TLS's
    // closing notice (no system error behind it).
    bool tlsClosedWithoutNotice(CURLcode code) const;
    // The address of the response curl is reading, redirects followed.
    std::string effectiveUrl() const;
    // Bytes of request sent: 0 when the transfer ended before a request went out.
    long requestBytes() const;

private:
    static int onSocket(CURL *, curl_socket_t fd, int what, void *self, void *);
    static int onCurlTimer(CURLM *, long ms, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);

    void socketReady(curl_socket_t fd, int events);
    void curlTimeout();
    void act(curl_socket_t fd, int mask);
    void applyBatch(curl_socket_t fd) const;

    eMainloop *loop;
    Receiver &receiver;
    std::string url;
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    curl_slist *requestList = nullptr;
    curl_slist *aliases = nullptr;
    char curlError[CURL_ERROR_SIZE] = {};
    bool added = false;
    bool paused = false;
    bool done = false;
    int batch = 1;

    std::map<curl_socket_t, std::unique_ptr<eSocketNotifier>> watches;
    // Notifiers replaced inside curl's callback, freed at the next turn.
    std::vector<std::unique_ptr<eSocketNotifier>> retired;
    eTimer curlTimer; // curl's own timeout
};

} // namespace net

#endif
