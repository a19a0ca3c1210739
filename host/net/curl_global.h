#ifndef QUENLORA_NET_CURL_GLOBAL_H
#define QUENLORA_NET_CURL_GLOBAL_H

namespace net
{
// curl's process-wide set-up, done at the first call; whether curl can be used.
bool curlGlobalReady();
} // namespace net

#endif
