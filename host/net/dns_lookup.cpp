#include "ednslookup.h"

#include <algorithm>
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "edebug.h"
#include "emainloop.h"

namespace
{
// The most servers taken from one answer.
constexpr size_t mostServers = 32;
// The largest DNS message there is (its length is 16 bits over TCP): an answer read into this
// much is never cut.
constexpr size_t largestMessage = 65536;

using Clock = std::chrono::steady_clock;

struct Record {
    int priority, weight;
    eString server;
};

bool isPrivateIPv4(const unsigned char *a)
{
    return a[0] == 0 || a[0] == 10 || a[0] == 127 || (a[0] == 169 && a[1] == 254) ||
           (a[0] == 172 && (a[1] & 0xf0) == 16) || (a[0] == 192 && a[1] == 168) ||
           (a[0] == 100 && (a[1] & 0xc0) == 64) || a[0] >= 224;
}

bool isPrivateIPv6(const unsigned char *a)
{
    static const unsigned char zero[16] = {};
    if (!memcmp(a, zero, 15) && (a[15] == 0 || a[15] == 1)) // :: and ::1
        return true;
    static const unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (!memcmp(a, mappedPrefix, 12))
        return isPrivateIPv4(a + 12);
    return (a[0] & 0xfe) == 0xfc ||                   // unique local
           (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) || // link-local
           a[0] == 0xff;                              // multicast
}

// The resolver of one lookup, each question bounded in time, and the DNS server of
// QUENLORA_NAMESERVER where that is set.
class Resolver
{
public:
    Resolver()
    {
        memset(&state, 0, sizeof state);
        ok = res_ninit(&state) == 0;
        if (!ok)
            return;
        state.retrans = eDnsLookup::retryWaitSeconds;
        state.retry = eDnsLookup::tries;
        useConfiguredServer();
    }
    ~Resolver()
    {
        if (ok)
            res_nclose(&state);
    }
    Resolver(const Resolver &) = delete;
    Resolver &operator=(const Resolver &) = delete;

    bool ready() const { return ok; }

    // The answer to one question, read whole into answer: its length, or -1. res_nquery
    // returns the length of the whole answer even where it copied only what the buffer held,
    // so the length used is never more than the buffer.
    int ask(const std::string &name, int type, std::vector<unsigned char> &answer)
    {
        answer.resize(largestMessage);
        const int returned =
            res_nquery(&state, name.c_str(), ns_c_in, type, answer.data(), (int)answer.size());
        if (returned < 0) {
            silent = silent || state.res_h_errno == TRY_AGAIN;
            return -1;
        }
        answered = true;
        return std::min(returned, (int)answer.size());
    }

    // No question so far had an answer, and at least one went unanswered.
    bool neverAnswered() const { return silent && !answered; }

private:
    struct __res_state state;
    bool ok = false;
    bool silent = false;
    bool answered = false;

    void useConfiguredServer()
    {
        const char *configured = getenv(eDnsLookup::nameServerVariable);
        if (!configured || !*configured)
            return;
        const std::string text = configured;
        const size_t colon = text.rfind(':');
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port =
            htons(colon == std::string::npos ? NS_DEFAULTPORT
                                             : (unsigned short)atoi(text.c_str() + colon + 1));
        if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &address.sin_addr) != 1) {
            eDebug("[dns] %s=%s is no IPv4 address and port: not used",
                   eDnsLookup::nameServerVariable, configured);
            return;
        }
        state.nsaddr_list[0] = address;
        state.nscount = 1;
    }
};

// The records of one type in an answer's answer section.
template <typename Take>
void forEachRecord(const unsigned char *answer, int length, int type, Take take)
{
    ns_msg message;
    if (length <= 0 || ns_initparse(answer, length, &message) < 0)
        return;
    const int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count; ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) < 0)
            return;
        if (ns_rr_type(record) == type && !take(message, record))
            return;
    }
}

// The public addresses of a host, as the bytes of in_addr or in6_addr.
std::vector<std::string> publicAddresses(Resolver &resolver, const std::string &host)
{
    std::vector<std::string> addresses;
    std::vector<unsigned char> answer;
    for (const int type : {ns_t_a, ns_t_aaaa}) {
        const size_t size = type == ns_t_a ? 4 : 16;
        const int length = resolver.ask(host, type, answer);
        forEachRecord(answer.data(), length, type, [&](ns_msg &, ns_rr &record) {
            if (ns_rr_rdlen(record) != size)
                return true;
            const unsigned char *data = ns_rr_rdata(record);
            if (size == 4 ? isPrivateIPv4(data) : isPrivateIPv6(data))
                return true;
            addresses.emplace_back(reinterpret_cast<const char *>(data), size);
            return addresses.size() < mostServers;
        });
        if (resolver.neverAnswered())
            break;
    }
    return addresses;
}

// The name a reverse lookup of the address asks for ("4.3.2.1.in-addr.arpa", or the nibbles
// of an IPv6 address under ip6.arpa).
std::string reverseName(const std::string &address)
{
    std::string name;
    char part[8];
    if (address.size() == 4) {
        for (size_t i = 4; i-- > 0;) {
            snprintf(part, sizeof part, "%u.", (unsigned char)address[i]);
            name += part;
        }
        return name + "in-addr.arpa";
    }
    for (size_t i = address.size(); i-- > 0;) {
        const unsigned char byte = address[i];
        snprintf(part, sizeof part, "%x.%x.", byte & 0xf, byte >> 4);
        name += part;
    }
    return name + "ip6.arpa";
}

// The names behind a host's addresses, asked one after another until the deadline.
std::vector<eString> addressNames(Resolver &resolver, const std::vector<std::string> &addresses,
                                  Clock::time_point deadline)
{
    std::vector<eString> names;
    std::vector<unsigned char> answer;
    for (const std::string &address : addresses) {
        if (Clock::now() >= deadline || resolver.neverAnswered()) {
            eDebug("[dns] the names of %d addresses were not asked for in time",
                   (int)(addresses.size() - (&address - addresses.data())));
            break;
        }
        const int length = resolver.ask(reverseName(address), ns_t_ptr, answer);
        forEachRecord(answer.data(), length, ns_t_ptr, [&](ns_msg &message, ns_rr &record) {
            char name[NS_MAXDNAME];
            if (dn_expand(ns_msg_base(message), ns_msg_end(message), ns_rr_rdata(record), name,
                          sizeof name) < 0)
                return true;
            eString server = name;
            if (isPublicServerName(server) &&
                std::find(names.begin(), names.end(), server) == names.end())
                names.push_back(server);
            return false; // one name an address
        });
    }
    return names;
}

struct Found {
    std::vector<eString> servers;
    bool namesKnown = false;
};

Found lookUp(const std::string &srv, const std::string &host)
{
    const Clock::time_point deadline =
        Clock::now() + std::chrono::seconds(eDnsLookup::stageSeconds);
    Found found;
    Resolver resolver;
    if (!resolver.ready()) {
        eDebug("[dns] the resolver cannot be set up");
        return found;
    }
    std::vector<unsigned char> answer;
    const int length = resolver.ask(srv, ns_t_srv, answer);
    if (length > 0) {
        found.servers = srvTargets(answer.data(), length);
        found.namesKnown = !found.servers.empty();
    }
    if (!found.servers.empty() || host.empty())
        return found;
    if (resolver.neverAnswered()) {
        eDebug("[dns] no answer from the DNS");
        return found;
    }
    const std::vector<std::string> addresses = publicAddresses(resolver, host);
    found.namesKnown = !addresses.empty();
    found.servers = addressNames(resolver, addresses, deadline);
    return found;
}
} // namespace

bool isPublicServerName(const eString &given)
{
    std::string name = given;
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name.empty())
        return false;
    unsigned char address[16];
    if (inet_pton(AF_INET, name.c_str(), address) == 1)
        return !isPrivateIPv4(address);
    if (inet_pton(AF_INET6, name.c_str(), address) == 1)
        return !isPrivateIPv6(address);
    static const char local[] = "localhost";
    const size_t localSize = sizeof local - 1;
    if (!strcasecmp(name.c_str(), local) ||
        (name.size() > localSize && name[name.size() - localSize - 1] == '.' &&
         !strcasecmp(name.c_str() + name.size() - localSize, local)))
        return false;
    return name.find('.') != std::string::npos;
}

std::vector<eString> srvTargets(const unsigned char *answer, int length)
{
    std::vector<Record> records;
    forEachRecord(answer, length, ns_t_srv, [&](ns_msg &message, ns_rr &record) {
        if (ns_rr_rdlen(record) < 7)
            return true;
        const unsigned char *data = ns_rr_rdata(record);
        char target[NS_MAXDNAME];
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, target, sizeof target) <
                0 ||
            !*target || !isPublicServerName(target))
            return true;
        const int port = ns_get16(data + 4);
        eString server = target;
        if (port != 443 && port != 80)
            server += ":" + std::to_string(port);
        records.push_back({(int)ns_get16(data), (int)ns_get16(data + 2), server});
        return records.size() < mostServers;
    });
    std::stable_sort(records.begin(), records.end(), [](const Record &a, const Record &b) {
        return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
    });
    std::vector<eString> servers;
    for (const Record &r : records)
        servers.push_back(r.server);
    return servers;
}

// One resolver thread and what it found, shared by every lookup of the same names started
// while it asks. Each lookup waits on a pipe of its own, which the thread writes to once done.
struct eDnsLookup::State {
    std::string srv, host;
    std::mutex lock;
    bool done = false;
    Found found;
    std::vector<int> waiting; // the write ends of the lookups' pipes
};

namespace
{
std::mutex runningLock;
std::weak_ptr<eDnsLookup::State> running;

void finish(const std::shared_ptr<eDnsLookup::State> &state, Found found)
{
    std::lock_guard<std::mutex> guard(state->lock);
    state->found = std::move(found);
    state->done = true;
    const char done = 1;
    for (int fd : state->waiting)
        if (write(fd, &done, 1) < 0) {
            // The pipe is new and written once: it cannot be full.
        }
}
} // namespace

struct eDnsLookup::Watch {
    int wake[2] = {-1, -1};
    std::unique_ptr<eSocketNotifier> notifier;
    ~Watch()
    {
        notifier.reset();
        for (int fd : wake)
            if (fd >= 0)
                close(fd);
    }
};

eDnsLookup::eDnsLookup(eMainloop *loop, const char *srvName, const char *hostName)
    : watch(std::make_unique<Watch>())
{
    if (pipe2(watch->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        eDebug("[dns] no pipe for a lookup");
        state = std::make_shared<State>();
        return;
    }
    watch->notifier =
        std::make_unique<eSocketNotifier>(loop, watch->wake[0], eSocketNotifier::Read);
    watch->notifier->activated.connect([this](int) {
        watch->notifier->stop();
        std::vector<eString> servers;
        {
            std::lock_guard<std::mutex> guard(state->lock);
            servers = state->found.servers;
        }
        finished.emit(servers);
    });

    bool startThread = false;
    {
        std::lock_guard<std::mutex> guard(runningLock);
        state = running.lock();
        if (state && (state->srv != srvName || state->host != hostName))
            state.reset();
        if (state) {
            std::lock_guard<std::mutex> stateGuard(state->lock);
            if (state->done)
                state.reset();
            else
                state->waiting.push_back(watch->wake[1]);
        }
        if (!state) {
            state = std::make_shared<State>();
            state->srv = srvName;
            state->host = hostName;
            state->waiting.push_back(watch->wake[1]);
            running = state;
            startThread = true;
        }
    }
    if (!startThread) {
        eDebug("[dns] a lookup of %s is under way: its answer is awaited", srvName);
        return;
    }
    std::thread([shared = state] { finish(shared, lookUp(shared->srv, shared->host)); }).detach();
}

eDnsLookup::~eDnsLookup()
{
    if (!state)
        return;
    // The thread writes to the pipe under the lock: once this lookup is off the list it never
    // touches the pipe, which goes with the watch.
    std::lock_guard<std::mutex> guard(state->lock);
    auto &waiting = state->waiting;
    waiting.erase(std::remove(waiting.begin(), waiting.end(), watch->wake[1]), waiting.end());
}

bool eDnsLookup::namesKnown() const
{
    std::lock_guard<std::mutex> guard(state->lock);
    return state->found.namesKnown;
}
