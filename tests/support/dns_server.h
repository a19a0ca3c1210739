// A DNS server on 127.0.0.1 for tests, on one port over UDP and TCP as real ones are: an
// answer longer than a UDP reply may be goes out over UDP cut to its header with the TC bit
// set, and whole over TCP, where the resolver asks again. The answers come from a function of
// the question's name and type; none (an empty string) leaves the question unanswered.
#ifndef QUENLORA_TESTS_DNS_SERVER_H
#define QUENLORA_TESTS_DNS_SERVER_H

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support
{

// DNS message pieces.
void putDns16(std::string &out, int value);
void putDns32(std::string &out, long value);
std::string dnsName(const std::string &dotted);

// One resource record of an answer section: its name is the question's.
struct DnsRecord {
    int type;
    std::string data;
};
// An SRV record's data.
std::string srvData(int priority, int weight, int port, const std::string &target);
// A reply to query (its id and question) with these records in the answer section, and the
// response code (0: no error, 3: no such name).
std::string dnsReply(const std::string &query, const std::vector<DnsRecord> &records,
                     int responseCode = 0);

class DnsServer
{
public:
    // The reply to a query ("" for none), from its name ("_api._tcp.example.org") and type.
    using Answerer =
        std::function<std::string(const std::string &query, const std::string &name, int type)>;

    explicit DnsServer(Answerer answerer);
    ~DnsServer();
    DnsServer(const DnsServer &) = delete;
    DnsServer &operator=(const DnsServer &) = delete;

    int port() const { return boundPort; }
    // "127.0.0.1:PORT", for QUENLORA_NAMESERVER.
    std::string address() const;
    int questions() const { return asked.load(); }
    int tcpQuestions() const { return askedOverTcp.load(); }

private:
    Answerer answerer;
    int udp = -1, tcp = -1;
    int stopPipe[2] = {-1, -1};
    int boundPort = 0;
    std::atomic<int> asked{0}, askedOverTcp{0};
    std::thread thread;

    void serve();
    void answerUdp();
    void answerTcp();
    std::string replyTo(const std::string &query);
};

} // namespace testing_support

#endif
