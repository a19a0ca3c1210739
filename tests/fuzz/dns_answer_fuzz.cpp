// A DNS answer of any bytes and length, read for SRV targets: no read beyond its length, at
// most 32 targets, each one the radio may ask (not the box itself, not a private network).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ednslookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the answer's length: a read past it is caught.
    std::vector<unsigned char> answer(data, data + size);
    const std::vector<eString> targets = srvTargets(answer.data(), (int)answer.size());
    if (targets.size() > 32)
        abort();
    for (const eString &target : targets) {
        // "name:port", or a name alone (whose own colons, as an IPv6 literal has, stay).
        const size_t colon = target.rfind(':');
        const eString name = colon == eString::npos ? target : eString(target.substr(0, colon));
        if (!isPublicServerName(name) && !isPublicServerName(target))
            abort();
    }
    return 0;
}
