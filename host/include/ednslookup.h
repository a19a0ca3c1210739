// Finding a service's servers in the DNS away from the main loop: the targets of a name's SRV
// records, or else the names behind the addresses of a host name (what the station directory
// asks its clients to do). The answer comes on the main loop; deleting the lookup before then
// drops it, at once, whatever the resolver still waits for.
#ifndef QUENLORA_EDNSLOOKUP_H
#define QUENLORA_EDNSLOOKUP_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

#include <memory>
#include <vector>

#include "estring.h"
#include "sigc_compat.h"

class eMainloop;

class eDnsLookup : public SigC::Object
{
public:
    // Looks up the SRV records of srvName ("_api._tcp.radio-browser.info"); where there are
    // none, the addresses of hostName and the name of each. Started at once.
    eDnsLookup(eMainloop *loop, const char *srvName, const char *hostName);
    ~eDnsLookup();
    eDnsLookup(const eDnsLookup &) = delete;
    eDnsLookup &operator=(const eDnsLookup &) = delete;

    // The servers found ("host" or "host:port"), none when the DNS gave nothing; once.
    SigC::Signal1<void, const std::vector<eString> &> finished;

    struct State;

private:
    std::shared_ptr<State> state;
    struct Watch;
    std::unique_ptr<Watch> watch;
};

// The targets of a DNS answer's SRV records (the answer as res_query gives it), lowest
// priority first and the heaviest first within one, as "target:port"; none when the answer
// cannot be read. For tests and the lookup above.
std::vector<eString> srvTargets(const unsigned char *answer, int length);

#pragma GCC visibility pop

#endif
