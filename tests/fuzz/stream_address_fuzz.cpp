// Addresses as playlists and station files give them, and content types as servers send them:
// an encoded address holds no byte an HTTP request line may not carry, is still a web address
// when it was one, and stays as it is when encoded again; asking whether a type is decoded
// never fails.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "eaudiodecoder.h"
#include "stream_address.h"

namespace
{
void check(bool holds, const char *what, const std::string &about)
{
    if (!holds) {
        fprintf(stderr, "stream address: %s: '%s'\n", what, about.c_str());
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string address = text.substr(0, text.find('\0'));
    const eString encoded = encodedAddress(address.c_str());
    for (unsigned char c : encoded)
        check(c > 0x20 && c < 0x7F && c != '"', "a byte a request may not carry", encoded);
    check(isWebAddress(encoded.c_str()) == isWebAddress(address.c_str()),
          "encoding changed whether it is a web address", address);
    check(encodedAddress(encoded.c_str()) == encoded, "encoding twice changed it", encoded);
    eAudioDecoder::decodes(address.c_str());
    return 0;
}
