// The finder's parts on their own: phone-key text, and the directory's answers made rows.
#include <gmock/gmock.h>

#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <unistd.h>

#include "directory_client.h"
#include "directory_rows.h"
#include "phone_text.h"
#include "store.h"
#include "test_support.h"
#include "text_utf8.h"

namespace
{

// Each case types its keys into a fresh PhoneText, so no open letter carries over between cases.
// shown() marks the open letter in brackets, while text() already counts it. In "22>22>222", two
// presses open b, '>' takes it, the same again gives bb, and three presses leave c open, showing
// "bb[c]" with text "bbc".
TEST(PhoneTextTest, DigitKeysTypeAsOnAPhone)
{
    struct Case {
        const char *keys; // digits, '>' takes the open letter, '<' erases, a letter types
        const char *shown;
        const char *text;
    } cases[] = {
        {"22>22>222", "bb[c]", "bbc"},
        {"2", "[a]", "a"},
        {"22222", "[a]", "a"}, // a b c 2, then round again
        {"2222", "[2]", "2"},
        {"7777", "[s]", "s"},
        {"9999", "[z]", "z"},
        {"0", "[ ]", " "},
        {"23", "a[d]", "ad"}, // another digit takes the open letter
        {"22<", "", ""},      // erase drops the open letter
        {"2>3><", "a", "a"},  // then the last letter
        {"5j", "jj", "jj"},   // a keyboard's letter takes the open one too
        {"<<<", "", ""},
    };
    for (const Case &c : cases) {
        PhoneText text;
        for (const char *k = c.keys; *k; ++k) {
            if (*k >= '0' && *k <= '9')
                text.digit(*k - '0');
            else if (*k == '>')
                text.commit();
            else if (*k == '<')
                text.erase();
            else
                text.character(*k);
        }
        EXPECT_EQ(text.shown(), c.shown) << c.keys;
        EXPECT_EQ(text.text(), c.text) << c.keys;
    }
}

// A thousand rounds each type a digit and then a letter, which takes the open digit's letter. That
// feeds in up to two thousand letters, and the text must still end within PhoneText::longest.
TEST(PhoneTextTest, TheTextIsBounded)
{
    PhoneText text;
    for (int i = 0; i < 1000; ++i) {
        text.digit(2 + i % 2);
        text.character('x');
    }
    EXPECT_LE(text.text().size(), PhoneText::longest);
}

// Each case checks asOneLine on text it cannot trust. Surrounding blanks are trimmed. A bell or
// escape byte becomes a space, so "Bell\x07 and" keeps two spaces and the escape's "[2J" stays as
// plain text. The two-byte C1 control also becomes a space, while the direction override is
// dropped outright. Long input is cut to longest.
TEST(OneLineTest, StrangersTextBecomesOneSafeLine)
{
    struct Case {
        std::string in;
        size_t longest;
        std::string out;
    } cases[] = {
        {"Plain", 100, "Plain"},
        {"  Blanks\t\n", 100, "Blanks"},
        {"Bell\x07 and \x1b[2J escape", 100, "Bell  and  [2J escape"},
        {"C1\xc2\x9b"
         "31m",
         100, "C1 31m"},
        {"\xe2\x80\xae"
         "reversed",
         100, "reversed"},
        {"Caf\xe9", 100, "Caf\xc3\xa9"}, // Latin-1
        {"Caf\xc3\xa9", 100, "Caf\xc3\xa9"},
        {std::string(10240, 'x'), 200, std::string(200, 'x')},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\xc3\xa9"}, // cut at a character's start
    };
    for (const Case &c : cases)
        EXPECT_EQ(asOneLine(c.in, c.longest), c.out) << c.in.substr(0, 40);
}

// Six stations go in and three come out. u2 failed its last check, u4 is FLAC and u5 has an ftp
// address, so those three are dropped and each adds one to leftOut. u6 has an empty name, so it
// takes url_resolved as both address and name, and its negative bitrate reads as 0.
TEST(DirectoryRowsTest, StationsTheRadioCannotPlayAreLeftOutAndCounted)
{
    const char *answer =
        "<result>"
        "<station stationuuid=\"u1\" name=\"Good\" url=\"http://a.example/1\" codec=\"MP3\" "
        "bitrate=\"128\" country=\"France\" lastcheckok=\"1\" hls=\"0\"/>"
        "<station stationuuid=\"u2\" name=\"Broken\" url=\"http://a.example/2\" codec=\"MP3\" "
        "lastcheckok=\"0\"/>"
        "<station stationuuid=\"u3\" name=\"Segments\" url=\"http://a.example/3.m3u8\" "
        "codec=\"AAC\" hls=\"1\"/>"
        "<station stationuuid=\"u4\" name=\"Lossless\" url=\"http://a.example/4\" "
        "codec=\"FLAC\"/>"
        "<station stationuuid=\"u5\" name=\"Nowhere\" url=\"ftp://a.example/5\" codec=\"MP3\"/>"
        "<station stationuuid=\"u6\" name=\"\" url=\"http://a.example/6\" "
        "url_resolved=\"http://b.example/6\" codec=\"AAC\" bitrate=\"-5\"/>"
        "</result>";
    XMLTreeParser parser;
    ASSERT_TRUE(parser.Parse(answer, (int)strlen(answer), 1));
    std::vector<FoundStation> stations;
    int leftOut = 0;
    readStations(parser.RootNode(), 50, stations, &leftOut);
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(leftOut, 3);
    // A row joins name, codec with bitrate in k, and country, each part set off by two spaces
    // around a middle dot.
    EXPECT_EQ(stationRow(stations[0]), "Good  \xc2\xb7  MP3 128k  \xc2\xb7  France");
    // An HLS station plays like any other.
    EXPECT_EQ(stations[1].name, "Segments");
    EXPECT_EQ(stations[2].address, "http://b.example/6");
    EXPECT_EQ(stations[2].name, "http://b.example/6");
    EXPECT_EQ(stations[2].bitrate, 0);

    // The same parsed answer is read again with a limit of 1. Its size of 1 shows that the vector
    // is refilled rather than appended to.
    readStations(parser.RootNode(), 1, stations, &leftOut);
    EXPECT_EQ(stations.size(), 1u) << "no more than asked, whatever the answer holds";
}

// Only elements named "country" are read, in the answer's order, so the tag is ignored. The empty
// name and the zero count are both dropped. Germany's 99999999999 is too large for an int and is
// held at 1000000000.
TEST(DirectoryRowsTest, CategoriesKeepTheirOrderAndCounts)
{
    const char *answer = "<result><country name=\"France\" stationcount=\"3126\"/>"
                         "<country name=\"\" stationcount=\"9\"/>"
                         "<country name=\"Empty\" stationcount=\"0\"/>"
                         "<country name=\"Germany\" stationcount=\"99999999999\"/>"
                         "<tag name=\"jazz\" stationcount=\"5\"/></result>";
    XMLTreeParser parser;
    ASSERT_TRUE(parser.Parse(answer, (int)strlen(answer), 1));
    std::vector<Category> categories;
    readCategories(parser.RootNode(), "country", 100, categories);
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].name, "France");
    EXPECT_EQ(categories[0].stations, 3126);
    EXPECT_EQ(categories[1].stations, 1000000000);
}

} // namespace

namespace
{

// Every test here starts from an empty configuration file, made in the box and put in use before
// any servers() call.
class DirectoryServersTest : public testing_support::BoxTest
{
protected:
    DirectoryServersTest()
    {
        box.write("var/etc/quenlora.conf", "");
        config::useFile(box.file("var/etc/quenlora.conf"));
    }
    const std::vector<eString> found = {"de1.api.example.org", "fi1.api.example.org",
                                        "nl1.api.example.org", "at1.api.example.org:8443",
                                        "us1.api.example.org", "fr1.api.example.org"};
};

TEST_F(DirectoryServersTest, TheDnsServersAreAskedOverHttpsThenTheDirectorysOwnName)
{
    const std::vector<eString> order = DirectoryClient::servers(found);
    ASSERT_EQ(order.size(), found.size() + 1);
    for (const eString &server : order)
        EXPECT_EQ(server.find("https://"), 0u) << server;
    EXPECT_EQ(order.back(), "https://all.api.radio-browser.info");
    EXPECT_THAT(order, testing::Contains(eString("https://at1.api.example.org:8443")));
}

// Run as a program of its own by the test below: prints the first server of its run.
TEST_F(DirectoryServersTest, FirstServerOfThisRun)
{
    // Only the parent test below sets this variable, so in a normal run this test is skipped and
    // prints nothing.
    if (!getenv("QUENLORA_TEST_FIRST_SERVER"))
        GTEST_SKIP() << "run by EachRunShufflesTheServersItsOwnWay";
    std::cout << "first server: " << DirectoryClient::servers(found).front() << "\n";
}

// Each run shuffles in an order of its own, so that boxes spread over the directory's
// servers: the runs are new processes of this program.
TEST_F(DirectoryServersTest, EachRunShufflesTheServersItsOwnWay)
{
    // Each popen starts a new process that runs only FirstServerOfThisRun. The text after the
    // 14-character prefix is kept, newline included. The set then collects how many distinct first
    // servers the eight runs gave.
    const int runs = 8;
    const std::string command = "QUENLORA_TEST_FIRST_SERVER=1 " +
                                testing_support::thisProgramCommand() +
                                " --gtest_filter=DirectoryServersTest.FirstServerOfThisRun";
    std::set<std::string> firsts;
    for (int run = 0; run < runs; ++run) {
        FILE *output = popen(command.c_str(), "r");
        ASSERT_NE(output, nullptr);
        char line[512];
        std::string first;
        while (fgets(line, sizeof line, output))
            if (!strncmp(line, "first server: ", 14))
                first = line + 14;
        pclose(output);
        ASSERT_FALSE(first.empty());
        firsts.insert(first);
    }
    // Eight runs that all put the same one of six first: one chance in 6^7 where each run
    // shuffles its own way.
    EXPECT_GT(firsts.size(), 1u);
}

} // namespace
