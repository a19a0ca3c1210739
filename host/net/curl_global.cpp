#include "curl_global.h"

#include <curl/curl.h>
#include <libssh2.h>

namespace net
{
namespace
{
bool setUp()
{
    // Transfers are limited to http and https, so curl's SSH support never runs. Its set-up would
    // still have libssh2 initialise every OpenSSL cipher and engine, which puts some 2 MB of that
    // library's pages into our memory for nothing. libssh2 counts its initialisations and sets up
    // crypto only at the first, so a first one without crypto keeps OpenSSL untouched.
    libssh2_init(LIBSSH2_INIT_NO_CRYPTO);
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}
} // namespace

bool curlGlobalReady()
{
    static const bool ready = setUp();
    return ready;
}
} // namespace net
