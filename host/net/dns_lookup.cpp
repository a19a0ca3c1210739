#include "ednslookup.h"

#include <algorithm>
#include <arpa/nameser.h>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "edebug.h"
#include "emainloop.h"

namespace
{
// The most servers taken from one answer.
constexpr size_t mostServers = 32;

struct Record {
    int priority, weight;
    eString server;
};

std::vector<eString> addressNames(const std::string &host)
{
    std::vector<eString> names;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return names;
    for (addrinfo *a = found; a && names.size() < mostServers; a = a->ai_next) {
        char name[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, name, sizeof name, nullptr, 0, NI_NAMEREQD))
            continue;
        if (std::find(names.begin(), names.end(), eString(name)) == names.end())
            names.push_back(name);
    }
    freeaddrinfo(found);
    return names;
}
} // namespace

std::vector<eString> srvTargets(const unsigned char *answer, int length)
{
    std::vector<Record> records;
    ns_msg message;
    if (ns_initparse(answer, length, &message) < 0)
        return {};
    const int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count && records.size() < mostServers; ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) < 0)
            break;
        if (ns_rr_type(record) != ns_t_srv || ns_rr_rdlen(record) < 7)
            continue;
        const unsigned char *data = ns_rr_rdata(record);
        char target[NS_MAXDNAME];
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, target, sizeof target) <
                0 ||
            !*target)
            continue;
        const int port = ns_get16(data + 4);
        eString server = target;
        if (port != 443 && port != 80)
            server += ":" + std::to_string(port);
        records.push_back({(int)ns_get16(data), (int)ns_get16(data + 2), server});
    }
    std::stable_sort(records.begin(), records.end(), [](const Record &a, const Record &b) {
        return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
    });
    std::vector<eString> servers;
    for (const Record &r : records)
        servers.push_back(r.server);
    return servers;
}

// What the resolver's thread and the lookup share: the thread's result, and the pipe that
// wakes the main loop. The thread holds it too, so a lookup deleted meanwhile leaves it be.
struct eDnsLookup::State {
    std::mutex lock;
    std::vector<eString> servers;
    int wake[2] = {-1, -1};
    ~State()
    {
        for (int fd : wake)
            if (fd >= 0)
                close(fd);
    }
};

struct eDnsLookup::Watch {
    eSocketNotifier notifier;
    Watch(eMainloop *loop, int fd) : notifier(loop, fd, eSocketNotifier::Read, true) {}
};

eDnsLookup::eDnsLookup(eMainloop *loop, const char *srvName, const char *hostName)
    : state(std::make_shared<State>())
{
    if (pipe2(state->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        eDebug("[dns] no pipe for a lookup");
        return;
    }
    watch = std::make_unique<Watch>(loop, state->wake[0]);
    watch->notifier.activated.connect([this](int) {
        watch->notifier.stop();
        std::vector<eString> servers;
        {
            std::lock_guard<std::mutex> guard(state->lock);
            servers = state->servers;
        }
        finished.emit(servers);
    });
    std::thread([shared = state, srv = std::string(srvName), host = std::string(hostName)] {
        unsigned char answer[NS_PACKETSZ * 4];
        std::vector<eString> servers;
        struct __res_state resolver {
        };
        if (res_ninit(&resolver) == 0) {
            const int length =
                res_nquery(&resolver, srv.c_str(), ns_c_in, ns_t_srv, answer, sizeof answer);
            if (length > 0)
                servers = srvTargets(answer, length);
            res_nclose(&resolver);
        }
        if (servers.empty() && !host.empty())
            servers = addressNames(host);
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->servers = servers;
        }
        const char done = 1;
        if (write(shared->wake[1], &done, 1) < 0) {
            // The lookup is gone and its pipe full or closed: nobody waits for the answer.
        }
    }).detach();
}

eDnsLookup::~eDnsLookup() = default;
