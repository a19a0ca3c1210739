// The directory's servers from the DNS: SRV answers read, answers of any size, a DNS that
// keeps silent, names behind addresses, and targets that point at the box itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "dns_server.h"
#include "ednslookup.h"
#include "emainloop.h"
#include "mainloop.h"

using namespace std::chrono_literals;
using testing_support::DnsRecord;
using testing_support::dnsReply;
using testing_support::DnsServer;
using testing_support::srvData;

namespace
{

// The SRV name every answer here is for, and the host name whose addresses stand in when there is
// no SRV record.
const char srvName[] = "_api._tcp.radio-browser.example";
const char hostName[] = "all.api.radio-browser.example";

// One SRV record's fields, in the order srvData takes them.
struct Srv {
    int priority, weight, port;
    std::string target;
};

// A DNS answer to an SRV question with these records.
std::string answer(const std::vector<Srv> &records)
{
    // The query the reply is built on: id, flags asking for recursion, then a count of one
    // question.
    std::string query;
    testing_support::putDns16(query, 0x1234);
    testing_support::putDns16(query, 0x0100);
    testing_support::putDns16(query, 1);
    // The answer, authority and additional counts, all zero; dnsReply builds the answer part from
    // the rows.
    query += std::string(6, '\0');
    query += testing_support::dnsName(srvName);
    // Type 33 is SRV, class 1 is IN.
    testing_support::putDns16(query, 33);
    testing_support::putDns16(query, 1);
    std::vector<DnsRecord> rows;
    for (const Srv &r : records)
        rows.push_back({33, srvData(r.priority, r.weight, r.port, r.target)});
    return dnsReply(query, rows);
}

// Reads the targets out of a raw answer as plain strings, so a test can compare them with a
// vector.
std::vector<std::string> targets(const std::string &message)
{
    std::vector<std::string> out;
    for (const eString &server : srvTargets(reinterpret_cast<const unsigned char *>(message.data()),
                                            static_cast<int>(message.size())))
        out.push_back(server);
    return out;
}

TEST(DnsTest, SrvTargetsComeByPriorityThenWeightWithTheirPorts)
{
    // Priorities 5 and 10 are each given twice, with different weights and ports.
    const std::string message = answer({{10, 5, 443, "de1.api.radio-browser.info"},
                                        {5, 1, 443, "fi1.api.radio-browser.info"},
                                        {10, 50, 8080, "at1.api.radio-browser.info"},
                                        {5, 9, 80, "nl1.api.radio-browser.info"}});
    // The lower priority comes first and, within one priority, the heavier weight: nl1 (5, 9), fi1
    // (5, 1), at1 (10, 50), de1 (10, 5). Ports 443 and 80 leave the target bare, while 8080 is
    // kept as a suffix.
    EXPECT_EQ(targets(message),
              (std::vector<std::string>{"nl1.api.radio-browser.info", "fi1.api.radio-browser.info",
                                        "at1.api.radio-browser.info:8080",
                                        "de1.api.radio-browser.info"}));
}

TEST(DnsTest, AnAnswerCutShortOrOfJunkGivesNoServer)
{
    const std::string message = answer({{1, 1, 443, "de1.api.radio-browser.info"}});
    // Dropping the last five bytes leaves the one record incomplete, and no server comes of it.
    EXPECT_TRUE(targets(message.substr(0, message.size() - 5)).empty());
    EXPECT_TRUE(targets(std::string(3, '\xff')).empty());
    EXPECT_TRUE(targets(std::string(512, '\xc0')).empty());
    // An answer with no records is no error, just an empty list.
    EXPECT_TRUE(targets(answer({})).empty());
}

TEST(DnsTest, TargetsOnTheBoxOrAPrivateNetworkAreLeftOut)
{
    // Only the last target is a public name; the others are loopback, under localhost, a single
    // label or a private address.
    const std::string message = answer({{1, 1, 22, "localhost"},
                                        {1, 1, 6379, "127.0.0.1"},
                                        {1, 1, 443, "db.localhost"},
                                        {1, 1, 443, "router"},
                                        {1, 1, 443, "192.168.1.1"},
                                        {1, 1, 443, "de1.api.radio-browser.info"}});
    EXPECT_EQ(targets(message), (std::vector<std::string>{"de1.api.radio-browser.info"}));

    struct Case {
        const char *name;
        bool usable;
    };
    const Case cases[] = {
        {"de1.api.radio-browser.info", true},
        {"de1.api.radio-browser.info.", true},
        {"93.184.216.34", true},
        {"2001:db8::1", true},
        {"LOCALHOST", false},
        {"x.localhost.", false},
        {"nas", false},
        {"", false},
        {"127.0.0.53", false},
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.32.0.1", true},
        {"169.254.1.1", false},
        {"0.0.0.0", false},
        {"::1", false},
        {"[::1]", false},
        {"fe80::1", false},
        {"fd00::5", false},
        {"::ffff:192.168.0.1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPublicServerName(c.name), c.usable) << c.name;
}

// A lookup against a DNS server of the test's own, as the radio makes it.
class DnsLookupTest : public ::testing::Test
{
protected:
    // Filled in by the finished slot; done stays false if the lookup never reports.
    struct Outcome {
        bool done = false;
        std::vector<std::string> servers;
        bool namesKnown = false;
    };

    // The lookup takes its name server's address from this variable, so each test points it at its
    // own server.
    void useServer(const DnsServer &server)
    {
        setenv(eDnsLookup::nameServerVariable, server.address().c_str(), 1);
    }
    // Unset again, so that no later test asks a server that is gone.
    ~DnsLookupTest() override { unsetenv(eDnsLookup::nameServerVariable); }

    // Starts a lookup whose outcome lands in outcome.
    std::unique_ptr<eDnsLookup> start(Outcome &outcome)
    {
        auto lookup = std::make_unique<eDnsLookup>(eApp, srvName, hostName);
        // The slot keeps a raw pointer because the unique_ptr moves out to the caller; outcome
        // must outlive the lookup.
        eDnsLookup *raw = lookup.get();
        lookup->finished.connect([&outcome, raw](const std::vector<eString> &found) {
            outcome.done = true;
            for (const eString &server : found)
                outcome.servers.push_back(server);
            // Read at the moment of finishing, while the lookup is still alive.
            outcome.namesKnown = raw->namesKnown();
        });
        return lookup;
    }

    Outcome lookUp(std::chrono::milliseconds limit = 20s)
    {
        Outcome outcome;
        auto lookup = start(outcome);
        // Turns the loop until the slot has run or the limit has passed. The lookup is destroyed
        // on return either way, so done tells which of the two happened.
        eApp->runUntil([&] { return outcome.done; }, limit);
        return outcome;
    }
};

// res_nquery gives the length of the whole answer even where it copied less: an answer far
// longer than a UDP reply, which comes again over TCP, is read whole and only as long as it is.
TEST_F(DnsLookupTest, LongSrvAnswersAreReadWholeAndNoFurther)
{
    for (const size_t bytes : {size_t(9) << 10, size_t(60) << 10}) {
        SCOPED_TRACE(bytes);
        DnsServer server([&](const std::string &query, const std::string &name, int type) {
            // Any other question gets an empty answer with code 3, a name error.
            if (type != 33 || name != srvName)
                return dnsReply(query, {}, 3);
            std::vector<DnsRecord> records;
            std::string reply;
            // Records are added one at a time and the reply is rebuilt after each. The first reply
            // at or past the wanted size is the one sent.
            for (int i = 0; (reply = dnsReply(query, records)).size() < bytes; ++i)
                records.push_back(
                    {33, srvData(1, 1, 443, "s" + std::to_string(i) + ".example.org")});
            return reply;
        });
        useServer(server);
        const Outcome outcome = lookUp();
        ASSERT_TRUE(outcome.done);
        // A reply that long must have been asked for again over TCP.
        EXPECT_GE(server.tcpQuestions(), 1);
        // Far more records than 32 were sent; 32 servers come out, each a whole target from the
        // answer.
        ASSERT_EQ(outcome.servers.size(), 32u);
        for (const std::string &target : outcome.servers)
            EXPECT_TRUE(std::regex_match(target, std::regex("s[0-9]+\\.example\\.org"))) << target;
        EXPECT_TRUE(outcome.namesKnown);
    }
}

TEST_F(DnsLookupTest, ASilentDnsEndsTheLookupInBoundedTimeKnowingNoName)
{
    // The handler gives nothing back to any question.
    DnsServer server([](const std::string &, const std::string &, int) { return std::string(); });
    useServer(server);
    const auto began = std::chrono::steady_clock::now();
    const Outcome outcome = lookUp();
    ASSERT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.servers.empty());
    // With no answer, no name is known either.
    EXPECT_FALSE(outcome.namesKnown);
    // Only the first question is asked (tries of it, over the one server): a DNS that does not
    // answer is not asked the rest.
    EXPECT_LE(server.questions(), eDnsLookup::tries + 1);
    // The whole lookup ends within one stage's seconds plus five seconds of slack.
    EXPECT_LT(std::chrono::steady_clock::now() - began,
              std::chrono::seconds(eDnsLookup::stageSeconds + 5));
}

TEST_F(DnsLookupTest, WithoutSrvRecordsThePublicAddressesGiveTheirNames)
{
    DnsServer server([](const std::string &query, const std::string &name, int type) {
        // Three A records for the host: two public addresses with a loopback one between them.
        if (name == hostName && type == 1)
            return dnsReply(query, {{1, std::string("\x5d\xb8\xd8\x22", 4)},   // 93.184.216.34
                                    {1, std::string("\x7f\x00\x00\x01", 4)},   // 127.0.0.1
                                    {1, std::string("\x5d\xb8\xd8\x23", 4)}}); // 93.184.216.35
        if (name == "34.216.184.93.in-addr.arpa" && type == 12)
            return dnsReply(query, {{12, testing_support::dnsName("de1.api.example.org")}});
        // The second public address is named localhost, so that name is left out too.
        if (name == "35.216.184.93.in-addr.arpa" && type == 12)
            return dnsReply(query, {{12, testing_support::dnsName("localhost")}});
        // The loopback address must be dropped before any PTR question is asked for it.
        if (name == "1.0.0.127.in-addr.arpa")
            ADD_FAILURE() << "the name of a loopback address was asked for";
        // The SRV question gets an empty answer without error, and the lookup falls back to the
        // addresses; every other name gets code 3.
        return dnsReply(query, {}, name == srvName ? 0 : 3);
    });
    useServer(server);
    const Outcome outcome = lookUp();
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.servers, (std::vector<std::string>{"de1.api.example.org"}));
    EXPECT_TRUE(outcome.namesKnown);
}

TEST_F(DnsLookupTest, LookupsStartedWhileOneAsksShareItsQuestion)
{
    // Counts the SRV questions the server receives.
    std::atomic<int> srvQuestions{0};
    // The answer waits until every lookup below has started.
    std::promise<void> allStarted;
    std::shared_future<void> gate = allStarted.get_future().share();
    DnsServer server([&](const std::string &query, const std::string &, int type) {
        if (type != 33)
            return dnsReply(query, {}, 3);
        ++srvQuestions;
        // Holds the answer until all five lookups have started, so each later one begins while the
        // first question is still out; the wait is bounded at ten seconds.
        gate.wait_for(10s);
        return dnsReply(query, {{33, srvData(1, 1, 443, "de1.api.example.org")}});
    });
    useServer(server);
    std::vector<Outcome> outcomes(5);
    std::vector<std::unique_ptr<eDnsLookup>> lookups;
    for (Outcome &outcome : outcomes)
        lookups.push_back(start(outcome));
    // Lookup 2 is deleted while the shared question is still unanswered, so its slot must never
    // run.
    lookups[2].reset(); // one given up meanwhile takes nothing from the others
    allStarted.set_value();
    // Waits only for the four lookups still alive.
    eApp->runUntil(
        [&] {
            for (size_t i = 0; i < outcomes.size(); ++i)
                if (i != 2 && !outcomes[i].done)
                    return false;
            return true;
        },
        20s);
    for (size_t i = 0; i < outcomes.size(); ++i) {
        if (i == 2) {
            EXPECT_FALSE(outcomes[i].done);
            continue;
        }
        EXPECT_TRUE(outcomes[i].done) << i;
        EXPECT_EQ(outcomes[i].servers, (std::vector<std::string>{"de1.api.example.org"})) << i;
    }
    // Five lookups were started, yet only one SRV question reached the server.
    EXPECT_EQ(srvQuestions.load(), 1);
}

} // namespace
