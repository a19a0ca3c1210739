// The Find stations window against the directory stand-in of 50,000 stations: found by name and
// by country then genre and played, kept in the station list, the servers' fall-back, the kept
// answers, and answers from strangers.
#include <gmock/gmock.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sys/stat.h>

#include "config_keys.h"
#include "directory_client.h"
#include "dns_server.h"
#include "econfig.h"
#include "ednslookup.h"
#include "loop_probe.h"
#include "playback_fixture.h"
#include "station_file.h"
#include "store.h"

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing_support::DnsRecord;
using testing_support::dnsReply;
using testing_support::DnsServer;
using testing_support::srvData;
using namespace testing_support;

namespace
{

using Clock = std::chrono::steady_clock;

class FinderTest : public PlaybackTest
{
public:
    FinderTest()
    {
        mp3 = makeMp3({4});
        writeStations("<stations><station name=\"Mine\" url=\"http://127.0.0.1:9/mine\"/>"
                      "</stations>");
    }

    // The stand-in's streams play from the radio server.
    std::string playUrl() const { return server.url(streamOf(mp3, "metaint=8000&burst=32000")); }

    void useServers(const std::string &servers)
    {
        box.write("var/etc/quenlora.conf",
                  std::string(DIRECTORY_SERVER_KEY) + "=" + servers + "\n");
        config::useFile(box.file("var/etc/quenlora.conf"));
    }

    // One step of a run: when ready holds, these keys are pressed (made then, from what the
    // windows show).
    struct Step {
        std::function<bool()> ready;
        std::function<std::vector<std::string>()> keys;
        const char *what;
    };
    static std::function<std::vector<std::string>()> keys(std::vector<std::string> names)
    {
        return [names] { return names; };
    }

    // Runs the main window from its first keys through the steps, each waited for (15 s at
    // most) while the windows run; the window closes after the last. Whether every step came.
    bool runSteps(const std::vector<std::string> &first, std::vector<Step> steps)
    {
        size_t next = 0;
        bool timedOut = false;
        auto stepBegan = Clock::now();
        LoopProbe probe([&] {
            if (next == steps.size())
                return true;
            if (Clock::now() - stepBegan > std::chrono::seconds(15)) {
                ADD_FAILURE() << "step " << next + 1 << " never came: " << steps[next].what;
                timedOut = true;
                next = steps.size();
                driver.press({"quit"});
                return true;
            }
            if (driver.keysPending() || !steps[next].ready())
                return false;
            if (steps[next].what)
                stepTimes.push_back(Clock::now());
            driver.press(steps[next].keys());
            ++next;
            stepBegan = Clock::now();
            return next == steps.size();
        });
        if (!dialog)
            makeDialog();
        dialog->show();
        driver.press(first);
        dialog->exec();
        return !timedOut && next == steps.size();
    }

    eComboBox *results() const
    {
        auto boxes = driver.findAll("eComboBox");
        for (eWidget *box : boxes)
            if (box->getParent() && box->getParent()->getText() == "Find stations" &&
                box->getPosition().y() == 90)
                return static_cast<eComboBox *>(box);
        return nullptr;
    }
    std::vector<std::string> resultRows() const
    {
        std::vector<std::string> rows;
        if (eComboBox *box = results())
            for (int i = 0; i < box->getCount(); ++i)
                rows.push_back(box->entryAt(i)->getText());
        return rows;
    }
    // The index of the first result row starting with text, or -1.
    int rowStarting(const std::string &text) const
    {
        const auto rows = resultRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rfind(text, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    std::string finderStatus() const
    {
        for (eWidget *bar : driver.findAll("eStatusBar"))
            if (bar->getParent() && bar->getParent()->getText() == "Find stations")
                return bar->getText();
        return "";
    }
    std::vector<std::string> finderStatusTexts() const
    {
        std::vector<std::string> texts;
        for (const auto &event : driver.events())
            if (event.className == "eStatusBar" && event.widget != statusBar() &&
                event.change == gui::Change::Text)
                texts.push_back(event.text);
        return texts;
    }
    bool sounding() const { return !captured().empty(); }
    bool logged(const std::string &text) const { return log.indexOf(text) >= 0; }
    static bool asked(const DirectoryStandIn &directory, const std::string &text)
    {
        for (const auto &request : directory.requests())
            if (request.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Keys that open a list and move its highlight from row from to row to, then take it.
    static std::vector<std::string> choose(int from, int to)
    {
        std::vector<std::string> keys = {"ok"};
        for (int i = from; i < to; ++i)
            keys.push_back("down");
        keys.push_back("ok");
        return keys;
    }
    std::vector<std::string> stationNames()
    {
        std::vector<std::string> names;
        eString error;
        XMLTreeParser *parser = parseStationFile(box.file("var/etc/stations.xml").c_str(),
                                                 "/var/etc/stations.xml", true, error);
        EXPECT_NE(parser, nullptr) << error;
        if (!parser)
            return names;
        visitStations(
            parser->RootNode(),
            [](void *context, const char *name, const char *) {
                static_cast<std::vector<std::string> *>(context)->push_back(name ? name : "");
            },
            &names);
        delete parser;
        return names;
    }

    std::string mp3;
    std::vector<Clock::time_point> stepTimes;
};

// "bbc" on the digit keys: 2 2, Right (the letter taken), 2 2, Right, 2 2 2, and OK searches.
const std::vector<std::string> openFinderAndTypeBbc = {"down", "ok",    "2", "2", "right", "2",
                                                       "2",    "right", "2", "2", "2",     "ok"};

TEST_F(FinderTest, AStationFoundByNameOnTheDigitKeysPlaysAndItsClickIsCounted)
{
    DirectoryStandIn directory(playUrl());
    useServers(directory.base());
    const bool done = runSteps(
        openFinderAndTypeBbc,
        {{[&] { return rowStarting("BBC Radio 3") == 0; }, keys({"green"}), "the search's rows"},
         {[&] { return sounding() && asked(directory, "/xml/url/"); }, keys({"exit", "exit"}),
          "sound and the click"}});
    ASSERT_TRUE(done);
    EXPECT_TRUE(asked(directory, "/xml/stations/search?hidebroken=true&order=votes"
                                 "&reverse=true&name=bbc&offset=0&limit=50"));
    EXPECT_TRUE(asked(directory, "\"user_agent\": \"Quenlora/"));
    EXPECT_TRUE(asked(directory, "/xml/url/00000000-0000-4000-8000-000000000003"));
    EXPECT_THAT(server.requests(), Contains(HasSubstr("station=3")));
    bool typingShown = false;
    for (const auto &event : driver.events())
        typingShown = typingShown || (event.className == "eLabel" && event.text == "Name: bb[c]");
    EXPECT_TRUE(typingShown) << "the letter being chosen was shown";
    std::cout << "from the search's rows to Play pressed and the first sound: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(stepTimes.at(1) -
                                                                       stepTimes.at(0))
                     .count()
              << " ms (at most, the loop is looked at every 10 ms)\n";
}

TEST_F(FinderTest, AStationFoundByCountryThenGenrePlays)
{
    std::string secondRow;
    DirectoryStandIn directory(playUrl());
    useServers(directory.base());
    // The finder opens on the mode chooser: OK opens it, Down to Countries, OK.
    const bool done =
        runSteps({"down", "ok", "ok", "down", "ok"},
                 {{[&] { return rowStarting("France (") >= 0; },
                   [&] { return choose(0, rowStarting("France (")); }, "the countries"},
                  {[&] { return rowStarting("France") < 0 && !resultRows().empty(); },
                   keys({"up", "ok", "down", "down", "ok"}), "France's stations"},
                  {[&] { return rowStarting("jazz (") >= 0; },
                   [&] { return choose(0, rowStarting("jazz (")); }, "the genres"},
                  {[&] {
                       return asked(directory, "tag=jazz") && !resultRows().empty() &&
                              rowStarting("jazz") < 0;
                   },
                   // OK opens the list, Down highlights the second, Play plays that one.
                   [&] {
                       secondRow = resultRows().at(1);
                       return std::vector<std::string>{"ok", "down", "green"};
                   },
                   "France's jazz stations"},
                  // The click the directory counts is sent beside the playing, not before it.
                  {[&] { return sounding() && asked(directory, "/xml/url/"); },
                   keys({"exit", "exit"}), "sound, and the directory told of the click"}});
    ASSERT_TRUE(done);
    const std::string secondName = secondRow.substr(0, secondRow.find("  \xc2\xb7"));
    EXPECT_THAT(finderStatusTexts(), Contains("Playing: " + secondName));
    EXPECT_TRUE(asked(directory, "/xml/countries?order=stationcount&reverse=true"));
    EXPECT_TRUE(asked(directory, "/xml/tags?order=stationcount&reverse=true"));
    EXPECT_TRUE(asked(directory, "country=France&countryExact=true&tag=jazz&tagExact=true"));
    for (const auto &row : resultRows()) {
        if (row.rfind("[ ", 0) != 0) {
            EXPECT_THAT(row, HasSubstr("France"));
        }
    }
}

TEST_F(FinderTest, KeptStationsAreInTheListAtOnceAndAfterARestartAndMoveAndGo)
{
    DirectoryStandIn directory(playUrl());
    useServers(directory.base());
    ASSERT_TRUE(
        runSteps(openFinderAndTypeBbc,
                 {{[&] { return rowStarting("BBC Radio 3") == 0; }, keys({"yellow", "yellow"}),
                   "the search's rows"},
                  {[&] { return finderStatus().find("Already") == 0; }, keys({"exit"}),
                   "kept, and kept once"},
                  {[&] { return chooser()->getCount() == 2; }, keys({"exit"}), "the new row"}}));
    EXPECT_THAT(stationNames(), testing::ElementsAre("Mine", "BBC Radio 3"));
    EXPECT_THAT(finderStatusTexts(), Contains("Added to the station list: BBC Radio 3"));

    // A new window reads it back. The kept station moves up: Down to Find stations, Right,
    // Right to Move up, OK. Then Mine goes: Up, Up, Up to the chooser, Right to its row, Down,
    // Right four times to Remove, OK, and OK on the question's Yes.
    dialog.reset();
    makeDialog();
    ASSERT_EQ(chooser()->getCount(), 2);
    chooser()->setCurrent(1, false);
    ASSERT_TRUE(runSteps(
        {"down", "right", "right", "ok"},
        {{[&] { return stationNames().front() == "BBC Radio 3"; },
          keys({"up", "up", "up", "right", "down", "right", "right", "right", "right", "ok", "ok"}),
          "moved up"},
         {[&] { return stationNames().size() == 1; }, keys({"exit"}), "removed"}}));
    EXPECT_THAT(stationNames(), testing::ElementsAre("BBC Radio 3"));
    EXPECT_EQ(chooser()->getCount(), 1);
    EXPECT_EQ(chooser()->getCurrent()->getText(), "BBC Radio 3");
    EXPECT_THAT(driver.modalRuns().back().message, HasSubstr("Remove Mine from the station list?"));
}

// A port where nothing listens: its connections are refused at once.
std::string refusingServer()
{
    return "http://127.0.0.1:1";
}

TEST_F(FinderTest, WhenTheFirstServerRefusesOrKeepsSilentTheNextOneAnswers)
{
    DirectoryStandIn directory(playUrl());
    DirectoryStandIn silent(playUrl(), "stall", 10);
    struct Case {
        const char *label;
        std::string first;
        const char *failure;
    } cases[] = {
        {"refused", refusingServer(), "failed: connection refused"},
        {"silent", silent.base(), "failed: no answer in time"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        dialog.reset();
        driver.clearRecords();
        stepTimes.clear();
        useServers(c.first + " " + directory.base());
        const bool done =
            runSteps(openFinderAndTypeBbc, {{[&] { return true; }, keys({}), "typed"},
                                            {[&] { return rowStarting("BBC Radio 3") == 0; },
                                             keys({"exit", "exit"}), "the second server's rows"}});
        ASSERT_TRUE(done);
        EXPECT_GE(log.indexOf(c.first + " " + c.failure), 0);
        std::cout << c.label << " first server: the rows came "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(stepTimes.at(1) -
                                                                           stepTimes.at(0))
                         .count()
                  << " ms after the search\n";
        // The server that answered is asked first the next time.
        eString last;
        ASSERT_EQ(eConfig::instance()->getKey(DIRECTORY_LAST_SERVER_KEY, last), 0);
        EXPECT_EQ(last, directory.base());
        EXPECT_EQ(DirectoryClient::servers().front(), directory.base());
    }
}

TEST_F(FinderTest, WithNoServerTheKeptAnswerShowsMarkedAndWithoutOneTheReasonShows)
{
    {
        DirectoryStandIn directory(playUrl());
        useServers(directory.base());
        ASSERT_TRUE(runSteps(openFinderAndTypeBbc, {{[&] { return rowStarting("BBC") == 0; },
                                                     keys({"exit", "exit"}), "the answer"}}));
    }
    dialog.reset();
    driver.clearRecords();
    useServers(refusingServer());
    ASSERT_TRUE(runSteps(
        openFinderAndTypeBbc,
        {{[&] { return rowStarting("BBC") == 0; }, keys({"0", "ok"}), "the kept answer"},
         {[&] {
              // The rows shown stay.
              return finderStatus().find("Directory not reachable") == 0 && rowStarting("BBC") == 0;
          },
          keys({"exit", "exit"}), "a search never asked before"}}));
    EXPECT_THAT(finderStatusTexts(),
                Contains(AllOf(HasSubstr("Kept answer from "),
                               HasSubstr("(directory not reachable): Stations 1 to 1"))));
    EXPECT_EQ(finderStatusTexts().back(), "Directory not reachable: connection refused");
}

TEST_F(FinderTest, AnswersFromStrangersAreRefusedOrMadeSafe)
{
    struct Case {
        const char *mode;
        std::vector<std::string> keys; // after opening the finder
        std::function<bool(FinderTest &)> shown;
        const char *what;
    } cases[] = {
        {"html",
         {"2", "ok"},
         [](FinderTest &t) {
             return t.finderStatus() ==
                    "Directory not reachable: its answer is no directory answer";
         },
         "an HTML page"},
        {"huge",
         {"2", "ok"},
         // Cut off once 2000 rows are in: the page shows, and nothing waits for the rest.
         [](FinderTest &t) {
             return t.finderStatus().rfind("Stations 1 to ", 0) == 0 &&
                    t.logged("the answer goes on beyond 2000 rows");
         },
         "100,000 rows"},
        {"nested",
         {"2", "ok"},
         [](FinderTest &t) {
             return t.finderStatus() ==
                    "Directory not reachable: its answer is no directory answer";
         },
         "4 MB of nested empty elements"},
        {"lie",
         {"2", "ok"},
         [](FinderTest &t) {
             return t.finderStatus() == "Directory not reachable: the transfer failed";
         },
         "a length ten times the answer's"},
        {"normal",
         {"3", "3", "8", "8", "8", "4", "4", "4", "ok"},
         [](FinderTest &t) { return t.rowStarting("Evil") == 0; },
         "a name with escapes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DirectoryStandIn directory(playUrl(), c.mode);
        useServers(directory.base());
        dialog.reset();
        std::vector<std::string> first = {"down", "ok"};
        first.insert(first.end(), c.keys.begin(), c.keys.end());
        ASSERT_TRUE(
            runSteps(first, {{[&] { return c.shown(*this); }, keys({"exit", "exit"}), c.what}}));
        // XML carries no C0 controls; C1 controls and direction overrides it does carry.
        for (const auto &row : resultRows()) {
            EXPECT_EQ(row.find("\xc2\x9b"), std::string::npos) << row;
            EXPECT_EQ(row.find("\xe2\x80\xae"), std::string::npos) << row;
        }
    }
}

// Without configured servers the DNS names them. An answer far longer than a UDP reply (9 KB,
// read over TCP) whose targets are all the box itself, or a DNS that never answers: the radio
// stays up and the finder says why the directory was not reached.
TEST_F(FinderTest, WhenTheDnsNamesNoUsableServerTheFinderSaysSo)
{
    struct Case {
        bool silent;
        const char *what;
    } cases[] = {{false, "9 KB of SRV records for the box itself"}, {true, "a silent DNS"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DnsServer dns([&](const std::string &query, const std::string &, int type) {
            if (c.silent)
                return std::string();
            if (type != 33)
                return dnsReply(query, {}, 3);
            std::vector<DnsRecord> records;
            std::string reply;
            for (int i = 0; (reply = dnsReply(query, records)).size() < 9 * 1024; ++i)
                records.push_back(
                    {33, srvData(1, 1, i % 2 ? 22 : 6379, i % 2 ? "localhost" : "127.0.0.1")});
            return reply;
        });
        setenv(eDnsLookup::nameServerVariable, dns.address().c_str(), 1);
        box.write("var/etc/quenlora.conf", "");
        config::useFile(box.file("var/etc/quenlora.conf"));
        dialog.reset();
        driver.clearRecords();
        std::string said;
        const bool done =
            runSteps(openFinderAndTypeBbc, {{[&] {
                                                 said = finderStatus();
                                                 return said.find("Directory not") == 0;
                                             },
                                             keys({"exit", "exit"}), "the finder's word"}});
        unsetenv(eDnsLookup::nameServerVariable);
        ASSERT_TRUE(done);
        EXPECT_EQ(said, "Directory not reachable: the directory's name cannot be resolved");
        EXPECT_GE(dns.questions(), 1);
    }
}

// The kept answers have a budget on the box's flash: ten earlier answers of 1 MB, and a new
// search's answer kept beside them, leave the newest within the budget and the oldest gone.
TEST_F(FinderTest, KeptAnswersStayWithinTheirBudgetTheOldestGoingFirst)
{
    const std::string folder = box.path() + "/var/cache/quenlora/directory";
    std::vector<std::string> old;
    for (int i = 0; i < 10; ++i) {
        char name[32];
        snprintf(name, sizeof name, "%016x.xml", 0xa0 + i);
        old.push_back(box.write("var/cache/quenlora/directory/" + std::string(name),
                                "<result>" + std::string(1 << 20, ' ') + "</result>"));
        // Kept at one-minute steps an hour ago, the first oldest.
        const timespec when = {time(nullptr) - 3600 + 60 * i, 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(utimensat(AT_FDCWD, old.back().c_str(), times, 0), 0);
    }
    DirectoryStandIn directory(playUrl());
    useServers(directory.base());
    ASSERT_TRUE(runSteps(openFinderAndTypeBbc, {{[&] { return rowStarting("BBC") == 0; },
                                                 keys({"exit", "exit"}), "the answer"}}));
    long total = 0;
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        total += (long)entry.file_size();
        ++files;
    }
    EXPECT_LE(total, long(DirectoryClient::cacheBudget));
    EXPECT_EQ(files, 6) << "the new answer and the five newest of the old";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fileExists(old[i]), i >= 5) << i;
}

} // namespace
