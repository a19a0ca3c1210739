// The directory's servers from a DNS answer's SRV records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ednslookup.h"

namespace
{

void put16(std::string &out, int value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xff);
}

std::string name(const std::string &dotted)
{
    std::string out;
    size_t at = 0;
    while (at < dotted.size()) {
        const size_t end = dotted.find('.', at);
        const std::string label = dotted.substr(at, end == std::string::npos ? end : end - at);
        out += static_cast<char>(label.size());
        out += label;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out + '\0';
}

struct Srv {
    int priority, weight, port;
    std::string target;
};

// A DNS answer to an SRV question with these records.
std::string answer(const std::vector<Srv> &records)
{
    std::string out;
    put16(out, 0x1234); // id
    put16(out, 0x8180); // a response, recursion available
    put16(out, 1);      // one question
    put16(out, static_cast<int>(records.size()));
    put16(out, 0);
    put16(out, 0);
    out += name("_api._tcp.radio-browser.info");
    put16(out, 33); // SRV
    put16(out, 1);  // IN
    for (const Srv &r : records) {
        put16(out, 0xc00c); // the question's name
        put16(out, 33);
        put16(out, 1);
        put16(out, 0);
        put16(out, 300); // ttl
        const std::string target = name(r.target);
        put16(out, static_cast<int>(6 + target.size()));
        put16(out, r.priority);
        put16(out, r.weight);
        put16(out, r.port);
        out += target;
    }
    return out;
}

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
    const std::string message = answer({{10, 5, 443, "de1.api.radio-browser.info"},
                                        {5, 1, 443, "fi1.api.radio-browser.info"},
                                        {10, 50, 8080, "at1.api.radio-browser.info"},
                                        {5, 9, 80, "nl1.api.radio-browser.info"}});
    EXPECT_EQ(targets(message),
              (std::vector<std::string>{"nl1.api.radio-browser.info", "fi1.api.radio-browser.info",
                                        "at1.api.radio-browser.info:8080",
                                        "de1.api.radio-browser.info"}));
}

TEST(DnsTest, AnAnswerCutShortOrOfJunkGivesNoServer)
{
    const std::string message = answer({{1, 1, 443, "de1.api.radio-browser.info"}});
    EXPECT_TRUE(targets(message.substr(0, message.size() - 5)).empty());
    EXPECT_TRUE(targets(std::string(3, '\xff')).empty());
    EXPECT_TRUE(targets(std::string(512, '\xc0')).empty());
    EXPECT_TRUE(targets(answer({})).empty());
}

} // namespace
