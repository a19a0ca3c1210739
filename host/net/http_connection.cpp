/*
 * Builds eHTTPConnection on curl. It checks addresses with curl's URL parser before any connection
 * is made, and resolves relative references against a base. Each call that drives the transfer
 * (start, read control, receive batch) is forwarded to the Transfer owned by the connection. One
 * Settings object serves the whole process. When the transfer ends, the connection emits
 * transferDone and then deletes itself, unless a slot has already deleted it.
 */
#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <string>

#include "curl_global.h"
#include "ehttpconnection.h"
#include "net_settings.h"
#include "transfer.h"

namespace net
{
// A function-local static, built at the first call and shared by every connection from then on.
Settings &settings()
{
    static Settings current;
    return current;
}
} // namespace net

namespace
{
// Only http:// and https:// addresses that curl can take apart.
bool acceptable(const char *url)
{
    if (!url || !*url)
        return false;
    CURLU *parts = curl_url();
    bool ok = false;
    if (curl_url_set(parts, CURLUPART_URL, url, 0) == CURLUE_OK) {
        char *scheme = nullptr;
        char *host = nullptr;
        if (curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            std::string s(scheme);
            for (char &c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ok = (s == "http" || s == "https") && host[0];
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(parts);
    return ok;
}
} // namespace

eHTTPConnection *eHTTPConnection::doRequest(const char *url, eMainloop *loop, int *error)
{
    // A null address or a curl that failed its set-up ends here with no connection. A refused
    // address reports errorBadAddress, while a curl that could not be set up reports errorOther.
    // The returned connection has not started yet.
    const bool initialised = net::curlGlobalReady();
    if (!initialised || !acceptable(url)) {
        if (error)
            *error = initialised ? errorBadAddress : errorOther;
        return nullptr;
    }
    return new eHTTPConnection(loop, url);
}

bool eHTTPConnection::resolveReference(const char *base, const char *reference, eString &resolved)
{
    if (!base || !reference || !net::curlGlobalReady())
        return false;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), curl_url_cleanup);
    // A second URL set on a handle that holds one is taken relative to it.
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, base, 0) != CURLUE_OK ||
        curl_url_set(parts.get(), CURLUPART_URL, reference, 0) != CURLUE_OK)
        return false;
    char *whole = nullptr;
    if (curl_url_get(parts.get(), CURLUPART_URL, &whole, 0) != CURLUE_OK)
        return false;
    resolved = whole;
    curl_free(whole);
    return true;
}

eHTTPConnection::eHTTPConnection(eMainloop *loop, const char *url)
    : transfer(std::make_unique<Transfer>(*this, loop, url))
{
}

eHTTPConnection::~eHTTPConnection() = default;

void eHTTPConnection::start()
{
    transfer->start();
}

void eHTTPConnection::disableRead()
{
    transfer->disableRead();
}

void eHTTPConnection::enableRead()
{
    transfer->enableRead();
}

bool eHTTPConnection::isReading() const
{
    return transfer->reading();
}

void eHTTPConnection::setReceiveBatch(int bytes)
{
    transfer->setReceiveBatch(bytes);
}

void eHTTPConnection::transferEnded(int result)
{
    // The flag is taken before the signal because a slot may delete the connection. The shared
    // bool outlives the Transfer, whose destructor sets it false. So delete runs only when no slot
    // has already deleted the connection.
    const std::shared_ptr<const bool> alive = transfer->aliveFlag();
    transferDone.emit(result);
    if (*alive)
        delete this;
}
