/*
 * Tells web addresses apart from other text and percent-encodes, byte by byte, only the bytes that
 * no address may carry; '%' is left alone.
 */
#include "stream_address.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

bool isWebAddress(const char *text)
{
    return text && (!strncasecmp(text, "http://", 7) || !strncasecmp(text, "https://", 8));
}

namespace
{
// Bytes that RFC 3986 does not allow anywhere in an address.
bool mustBeEncoded(unsigned char c)
{
    return c <= ' ' || c >= 0x7f || strchr("\"<>\\^`{|}", c);
}
} // namespace

eString encodedAddress(const char *address)
{
    eString encoded;
    for (const unsigned char *c = (const unsigned char *)address; *c; ++c) {
        if (mustBeEncoded(*c)) {
            char escape[4];
            // For example, a blank becomes %20 and the byte 0xE9 becomes %E9; the four-byte buffer
            // holds the three characters and the terminator.
            snprintf(escape, sizeof escape, "%%%02X", *c);
            encoded += escape;
        } else {
            encoded += (char)*c;
        }
    }
    return encoded;
}
