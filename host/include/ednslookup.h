// Finding a service's servers in the DNS away from the main loop: the targets of a name's SRV
// records, or else the names behind the addresses of a host name (what the station directory
// asks its clients to do). The answer comes on the main loop; deleting the lookup before then
// drops it, at once, whatever the resolver still waits for.
//
// The DNS is a stranger: every question is bounded in time (retryWaitSeconds, tries), the
// names behind the addresses are asked only until stageSeconds have passed, answers of any
// size are read whole, and targets that name the box itself or a private network are left
// out. Lookups of the same names share one resolver thread: a second one started while the
// first is still asking waits for the same answer.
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
    // One question waits this long for its answer, and is asked this many times.
    static const int retryWaitSeconds = 1;
    static const int tries = 2;
    // The names behind the host's addresses are asked for until this long after the start.
    static const int stageSeconds = 5;
    // Set to "ADDRESS:PORT" (IPv4), the DNS server asked instead of the system's: for tests
    // and for a box whose resolver configuration is not the one to use.
    static constexpr const char *nameServerVariable = "QUENLORA_NAMESERVER";

    // Looks up the SRV records of srvName ("_api._tcp.radio-browser.info"); where there are
    // none, the addresses of hostName and the name of each. Started at once.
    eDnsLookup(eMainloop *loop, const char *srvName, const char *hostName);
    ~eDnsLookup();
    eDnsLookup(const eDnsLookup &) = delete;
    eDnsLookup &operator=(const eDnsLookup &) = delete;

    // The servers found ("host" or "host:port"), none when the DNS gave nothing; once.
    SigC::Signal1<void, const std::vector<eString> &> finished;
    // After finished: whether the DNS knew the names at all (an SRV record or an address of
    // hostName). False when it did not answer, or answered that they do not exist.
    bool namesKnown() const;

    struct State;

private:
    std::shared_ptr<State> state;
    struct Watch;
    std::unique_ptr<Watch> watch;
};

// The targets of a DNS answer's SRV records (the answer as res_query gives it), lowest
// priority first and the heaviest first within one, as "target:port"; none when the answer
// cannot be read. Targets that are the box itself or a private network are left out. For tests
// and the lookup above.
std::vector<eString> srvTargets(const unsigned char *answer, int length);

// Whether a server name given by the DNS may be asked: not "localhost", not a name of one
// label (which the search domains would make local), not an address literal of the loopback,
// link-local, private or unspecified ranges.
bool isPublicServerName(const eString &name);

#pragma GCC visibility pop

#endif
