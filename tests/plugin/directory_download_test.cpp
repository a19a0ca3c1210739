// Download in the settings window: the real wget fetches the directory through a proxy (the
// loopback server), so the command line is the one a box runs. A failed or wrong download
// leaves the old station file as it was.
#include <gmock/gmock.h>

#include <dirent.h>
#include <sys/stat.h>

#include "radio.h"
#include "settings_fixture.h"
#include "volume.h"
#include "volume_keys.h"

using testing::ElementsAre;
using testing::HasSubstr;
using namespace testing_support;

namespace
{

// Written before each test; the failure tests compare the file against it byte for byte, including
// the comment it holds.
const std::string oldStations = "<?xml version=\"1.0\"?>\n<!-- the user's own list -->\n"
                                "<stations>\n"
                                "  <station name=\"Alpha\" url=\"http://a.example/a.pls\"/>\n"
                                "  <station name=\"Beta\" url=\"http://b.example/b.pls\"/>\n"
                                "</stations>\n";

// A directory in the shape the directory service sends: entries in a playlist.
const std::string freshDirectory =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WinampXML><playlist num_entries=\"2\">"
    "<entry Playstring=\"http://d.example/1.pls\"><Name>Fresh One</Name></entry>"
    "<entry Playstring=\"http://d.example/2.pls\"><Name>Fresh Two</Name></entry>"
    "</playlist></WinampXML>\n";

// The station list's last row while a replaced list is kept.
const char *const previousListRow = "[ Bring back the previous station list ]";

// The limit is appended to this address, "100" when the field was left untouched.
const char *const directoryAddress =
    "http://www.shoutcast.com/sbin/xmllister.phtml?service=quenlora&no_compress=1&limit=";

// Settings, Download, Yes, then the keys given for after the download.
std::vector<std::string> downloadThen(const std::vector<std::string> &after)
{
    std::vector<std::string> keys = {"yellow", "yellow", "green"};
    // The keys that follow the ones above answer the boxes that open after the download.
    keys.insert(keys.end(), after.begin(), after.end());
    return keys;
}

class DownloadTest : public SettingsTest
{
protected:
    // served is declared before server and is therefore built first, so its path exists when the
    // server is given it.
    DownloadTest() : server(served.path())
    {
        // wget sends every request to the loopback server as its proxy, so the server records the
        // real address as the target and the directory's name in the Host header.
        useProxy(server.url(""));
        writeStations(oldStations);
    }
    // Removes the proxy setting so that it does not reach the next test.
    ~DownloadTest() override { unsetenv("http_proxy"); }

    // The last argument to setenv overwrites any earlier value, which lets a test replace the
    // constructor's proxy.
    static void useProxy(const std::string &address) { setenv("http_proxy", address.c_str(), 1); }
    // What the directory server answers: its body, and its setting (see the server's notes).
    void serve(const std::string &body, const std::string &setting = "{}")
    {
        // The server answers with this body; the JSON beside it carries settings such as a status
        // code or a stall.
        served.write("directory.xml", body);
        served.write("directory.json", setting);
    }
    std::string stationFile() const { return readFile(box.file("var/etc/stations.xml")); }
    // The files in the station file's folder.
    std::vector<std::string> filesBeside() const
    {
        std::vector<std::string> names;
        DIR *folder = opendir(box.file("var/etc").c_str());
        // Names starting with a dot are skipped, which drops "." and "..". The list is sorted
        // because readdir gives no fixed order.
        while (dirent *entry = readdir(folder))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(folder);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The addresses asked of the directory server.
    std::vector<std::string> askedFor() const
    {
        std::vector<std::string> targets;
        for (const auto &request : server.requests()) {
            // The 11 is the length of the key prefix `"target": "`, so start points at the first
            // character of the address.
            const auto at = request.find("\"target\": \"");
            const auto start = at + 11;
            targets.push_back(request.substr(start, request.find('"', start) - start));
        }
        return targets;
    }
    std::vector<std::string> boxTitles() const
    {
        std::vector<std::string> titles;
        // Gives the box titles in the order in which the boxes were opened.
        for (const auto &run : driver.modalRuns())
            titles.push_back(run.title);
        return titles;
    }
    const gui::TestDriver::ModalRun *runTitled(const std::string &title) const
    {
        // Returns the first box with the title, or a null pointer if no box had it.
        for (const auto &run : driver.modalRuns())
            if (run.title == title)
                return &run;
        return nullptr;
    }

    TempDir served;
    RadioServer server;
};

TEST_F(DownloadTest, SuccessReplacesTheFileAndTheListChangesOnceTheWindowCloses)
{
    serve(freshDirectory);
    // A mode other than the default, so the check at the end can tell that the old file's mode was
    // carried over.
    chmod(box.file("var/etc/stations.xml").c_str(), 0640);
    makeDialog();
    std::vector<std::string> rowsBeforeClosing;
    std::string fileBeforeClosing;
    // Returns false until the settings window shows the completed download. It then takes a
    // snapshot and presses the closing keys itself, so the snapshot is taken while the settings
    // window is still open.
    LoopProbe probe([&] {
        const auto texts = settingsStatusTexts();
        if (texts.empty() || texts.back() != "Download complete...")
            return false;
        // At this point the file is already new but the rows are still the old ones.
        rowsBeforeClosing = rowTexts();
        fileBeforeClosing = stationFile();
        driver.press({"green", "exit"});
        return true;
    });
    runMainWindow(downloadThen({}));

    EXPECT_THAT(settingsStatusTexts(), ElementsAre("Downloading XML...", "Download complete..."));
    EXPECT_THAT(boxTitles(), ElementsAre("Quenlora v1.0...", "Settings...", "Replace"));
    ASSERT_NE(runTitled("Replace"), nullptr);
    EXPECT_EQ(runTitled("Replace")->message,
              "Do you want to replace /var/etc/stations.xml?\nThe list it holds now is kept: the "
              "last row of the station list brings it back.");
    EXPECT_EQ(runTitled("Replace")->flags, 76);
    // Exactly one request was made, with the limit left at 100.
    EXPECT_THAT(askedFor(), ElementsAre(std::string(directoryAddress) + "100"));
    // The Host header names the directory's host, which shows the request went through the proxy.
    EXPECT_THAT(server.requests().at(0), HasSubstr("\"Host\": \"www.shoutcast.com\""));

    EXPECT_THAT(rowsBeforeClosing, ElementsAre("Alpha", "Beta"));
    EXPECT_EQ(fileBeforeClosing, freshDirectory);
    // After the download the list gets a last row whose key is "previous station list" and not an
    // address.
    EXPECT_THAT(rowTexts(), ElementsAre("Fresh One", "Fresh Two", previousListRow));
    EXPECT_THAT(rowKeys(), ElementsAre("http://d.example/1.pls", "http://d.example/2.pls",
                                       "previous station list"));
    // The old list is kept beside the new one as stations.xml.bak.
    EXPECT_THAT(filesBeside(), ElementsAre("quenlora.conf", "stations.xml", "stations.xml.bak"));
    EXPECT_EQ(readFile(box.file("var/etc/stations.xml.bak")), oldStations);
    struct stat st;
    ASSERT_EQ(stat(box.file("var/etc/stations.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the old one's permissions";
}

// The list a Download replaced comes back from the main window's last row, and the
// downloaded one is kept in its turn.
TEST_F(DownloadTest, TheReplacedListIsBroughtBackFromTheMainWindow)
{
    serve(freshDirectory);
    runMainWindow(downloadThen({"green", "ok", "up", "ok", "green", "ok", "exit"}));
    EXPECT_THAT(settingsStatusTexts(), ElementsAre("Downloading XML...", "Download complete..."));
    ASSERT_NE(runTitled("Previous list"), nullptr);
    EXPECT_EQ(stationFile(), oldStations);
    EXPECT_EQ(readFile(box.file("var/etc/stations.xml.bak")), freshDirectory);
    // After the previous list is brought back, the last row is there again, because the downloaded
    // list is now the one kept in the .bak file.
    EXPECT_THAT(rowTexts(), ElementsAre("Alpha", "Beta", previousListRow));
    EXPECT_EQ(statusBar()->getText(), "The previous station list is back.")
        << "the row plays nothing";
}

TEST_F(DownloadTest, WithoutAStationFileTheDownloadMakesOne)
{
    unlink(box.file("var/etc/stations.xml").c_str());
    serve("<stations><station name=\"Only\" url=\"http://o.example/\"/></stations>");
    // The first key answers the box that reports the missing file while the dialog is being built.
    makeDialog({"ok"}); // the missing file's box
    runMainWindow(downloadThen({"green", "exit"}));
    EXPECT_THAT(settingsStatusTexts(), ElementsAre("Downloading XML...", "Download complete..."));
    EXPECT_THAT(rowTexts(), ElementsAre("Only"));
    struct stat st;
    ASSERT_EQ(stat(box.file("var/etc/stations.xml").c_str(), &st), 0);
    // umask can only be read by setting it, so the old mask is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // With no old file to copy a mode from, the new file gets the usual 0666 minus the umask.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(DownloadTest, AStationFileThatIsALinkStaysALinkToTheNewList)
{
    const std::string own = box.write("mine/stations.xml", oldStations);
    const std::string link = box.file("var/etc/stations.xml");
    unlink(link.c_str());
    // The station path becomes a link to a file elsewhere in the box.
    ASSERT_EQ(symlink(own.c_str(), link.c_str()), 0);
    serve(freshDirectory);
    runMainWindow(downloadThen({"green", "exit"}));
    EXPECT_THAT(settingsStatusTexts(), ElementsAre("Downloading XML...", "Download complete..."));
    struct stat st;
    // lstat looks at the link itself rather than at its target, so the check shows that the link
    // was not replaced by a plain file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The new list is written through the link into the file it points to.
    EXPECT_EQ(readFile(own), freshDirectory);
    EXPECT_THAT(rowTexts(), ElementsAre("Fresh One", "Fresh Two", previousListRow));
}

class DeclineTest : public DownloadTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(DeclineTest, LeavesEverythingAsItWas)
{
    serve(freshDirectory);
    // The parameter answers the Replace box in place of "green".
    runMainWindow({"yellow", "yellow", GetParam(), "exit", "exit"});
    EXPECT_THAT(boxTitles(), ElementsAre("Quenlora v1.0...", "Settings...", "Replace"));
    EXPECT_TRUE(settingsStatusTexts().empty());
    // Nothing was fetched, because the download starts only after Yes.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(stationFile(), oldStations);
    EXPECT_THAT(rowTexts(), ElementsAre("Alpha", "Beta"));
    // Unlike the cases where a download began, no quenlora.conf is written either.
    EXPECT_THAT(filesBeside(), ElementsAre("stations.xml"));
}

// Both the red key and Exit decline the Replace box.
INSTANTIATE_TEST_SUITE_P(Answers, DeclineTest, testing::Values("red", "exit"));

struct Limit {
    const char *name;
    std::vector<std::string> typed; // into the limit field, which has the focus
    const char *sent;
};

// Lets the test output show a case by its name.
void PrintTo(const Limit &value, std::ostream *out)
{
    *out << value.name;
}

class LimitTest : public DownloadTest, public testing::WithParamInterface<Limit>
{
};

TEST_P(LimitTest, TheLimitTypedBeforeDownloadIsSent)
{
    serve(freshDirectory);
    // The settings window opens with the focus on the limit field, so the typed digits go straight
    // into it.
    std::vector<std::string> keys = {"yellow"};
    keys.insert(keys.end(), GetParam().typed.begin(), GetParam().typed.end());
    // Download, Yes, then the keys that close both windows.
    keys.insert(keys.end(), {"yellow", "green", "green", "exit"});
    runMainWindow(keys);
    EXPECT_THAT(askedFor(), ElementsAre(std::string(directoryAddress) + GetParam().sent));
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitTest,
                         testing::Values(Limit{"untouched", {}, "100"},
                                         Limit{"three_digits", {"2", "5", "0"}, "250"},
                                         Limit{"one_digit", {"7"}, "7"},
                                         Limit{"above_the_maximum", {"9", "9", "9"}, "300"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct Failure {
    const char *name;
    std::string body;
    std::string setting;
    // When set, the proxy is moved to port 1 on the loopback address, which takes no connection,
    // so the download fails before any request reaches the server.
    bool refused = false; // the proxy's port takes no connection
};

void PrintTo(const Failure &value, std::ostream *out)
{
    *out << value.name;
}

class FailureTest : public DownloadTest, public testing::WithParamInterface<Failure>
{
};

TEST_P(FailureTest, KeepsTheOldFileAndSaysDownloadFailed)
{
    const Failure &f = GetParam();
    serve(f.body, f.setting);
    // Replaces the proxy that the fixture's constructor set.
    if (f.refused)
        useProxy("http://127.0.0.1:1/");
    // "ok" answers the Error box.
    runMainWindow(downloadThen({"ok", "green", "exit"}));

    EXPECT_THAT(settingsStatusTexts(), ElementsAre("Downloading XML...", "Download failed..."));
    EXPECT_THAT(boxTitles(), ElementsAre("Quenlora v1.0...", "Settings...", "Replace", "Error!"));
    ASSERT_NE(runTitled("Error!"), nullptr);
    EXPECT_EQ(runTitled("Error!")->message, "Download failed...");
    EXPECT_EQ(runTitled("Error!")->flags, 129);
    EXPECT_EQ(stationFile(), oldStations) << "the old file is byte for byte as it was";
    // The settings are still saved, but no .bak file and no other file is left beside the station
    // file.
    EXPECT_THAT(filesBeside(), ElementsAre("quenlora.conf", "stations.xml"));
    EXPECT_THAT(rowTexts(), ElementsAre("Alpha", "Beta"));
    // Every queued key was used up, so each box the keys were meant for did open.
    EXPECT_FALSE(driver.keysPending());
}

const std::string htmlPage = "<!DOCTYPE html>\n<html><head><title>Directory</title></head>"
                             "<body><p>The directory has moved.</p></body></html>\n";

INSTANTIATE_TEST_SUITE_P(
    Answers, FailureTest,
    testing::Values(
        Failure{"server_error", htmlPage, "{\"code\": 500}"},
        Failure{"not_found", htmlPage, "{\"code\": 404}"}, Failure{"refused", "", "{}", true},
        Failure{"well_formed_html", htmlPage, "{}"},
        Failure{"broken_html", "<html><body><p>Service unavailable<br></body></html>\n", "{}"},
        Failure{"empty_answer", "", "{}"}, Failure{"no_station", "<stations></stations>", "{}"},
        Failure{"empty_playlist", "<WinampXML><playlist num_entries=\"0\"/></WinampXML>", "{}"},
        Failure{"stations_without_addresses",
                "<stations><station name=\"A\"/><station name=\"B\" url=\"\"/>"
                "<playlist><entry><Name>C</Name></entry></playlist></stations>",
                "{}"},
        Failure{"cut_in_the_middle", freshDirectory.substr(0, 120), "{}"},
        Failure{"stations_elsewhere",
                "<list><group><station name=\"Deep\" url=\"http://x.example/\"/></group></list>",
                "{}"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DownloadTest, AStalledServerIsGivenUpAndTheOldFileKept)
{
    // The stalled download keeps the settings window's run going until wget gives up, so runs are
    // allowed to last longer than the 70 seconds checked below.
    allowModalRunsFor(90000);
    serve(freshDirectory, "{\"stall\": true}");
    const auto start = std::chrono::steady_clock::now();
    runMainWindow(downloadThen({"ok", "green", "exit"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(70));
    EXPECT_THAT(settingsStatusTexts(), ElementsAre("Downloading XML...", "Download failed..."));
    EXPECT_EQ(stationFile(), oldStations);
    EXPECT_THAT(filesBeside(), ElementsAre("quenlora.conf", "stations.xml"));
}

TEST_F(DownloadTest, ADirectoryOver16MegabytesIsRefused)
{
    std::string huge = "<stations>";
    const std::string row = "<station name=\"Filler station with a long name\" "
                            "url=\"http://filler.example/a/long/playlist/address.pls\"/>\n";
    // Rows are added until the text reaches 17 MiB, one MiB above the limit in the test's name.
    while (huge.size() < 17u << 20)
        huge += row;
    serve(huge + "</stations>");
    runMainWindow(downloadThen({"ok", "green", "exit"}));
    EXPECT_THAT(settingsStatusTexts(), ElementsAre("Downloading XML...", "Download failed..."));
    EXPECT_EQ(stationFile(), oldStations);
    EXPECT_THAT(filesBeside(), ElementsAre("quenlora.conf", "stations.xml"));
}

} // namespace

namespace
{
// A Radio Browser search answer: stations as the directory describes them.
std::string radioBrowserAnswer(const std::string &stations)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<result>" + stations + "</result>\n";
}

// The resolved address is empty and hls is "0" unless given, so each case only states how it
// differs.
std::string rbStation(const std::string &name, const std::string &url, const std::string &codec,
                      const std::string &resolved = "", const std::string &hls = "0")
{
    return "<station changeuuid=\"c\" stationuuid=\"s\" name=\"" + name + "\" url=\"" + url +
           "\" url_resolved=\"" + resolved +
           "\" homepage=\"\" tags=\"pop\" country=\"Germany\" countrycode=\"DE\" "
           "votes=\"100\" codec=\"" +
           codec + "\" bitrate=\"128\" hls=\"" + hls + "\" lastcheckok=\"1\"/>";
}

class RadioBrowserTest : public DownloadTest
{
protected:
    // The Radio Browser directory is chosen in the stored configuration before the dialog reads
    // it.
    RadioBrowserTest() { storeConfig("/quenlora/directory=radiobrowser\n"); }
};

TEST_F(DownloadTest, RadioBrowserChosenInTheWindowIsAskedAndItsStationsListed)
{
    // FLAC, UNKNOWN and the rtsp address are left out of the list; url_resolved replaces url where
    // it is set; the HLS station is kept.
    serve(radioBrowserAnswer(
        rbStation("Caf\xc3\xa9 &amp; &quot;Jazz&quot;", "http://j.example/live.pls", "MP3") +
        rbStation("AAC One", "http://a.example/aac", "AAC") +
        rbStation("Lossless", "http://f.example/flac", "FLAC") +
        rbStation("Resolved", "http://r.example/listen.m3u", "MP3", "http://r.example/stream") +
        rbStation("Segments", "http://h.example/x.m3u8", "MP3", "", "1") +
        rbStation("Unknown", "http://u.example/", "UNKNOWN") +
        rbStation("No web", "rtsp://x.example/", "MP3")));
    // Down to the directory chooser, open it, the second row, take it; Download; Yes.
    runMainWindow(
        {"yellow", "down", "down", "ok", "down", "ok", "yellow", "green", "green", "exit"});

    const auto asked = askedFor();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "http://all.api.radio-browser.info/xml/stations/search"
                        "?order=votes&reverse=true&hidebroken=true&limit=100");
    EXPECT_THAT(server.requests().at(0), HasSubstr("\"Host\": \"all.api.radio-browser.info\""));
    EXPECT_THAT(server.requests().at(0), HasSubstr("\"User-Agent\": \"Quenlora/1.0\""));
    // The written file keeps only the name, address, codec, bitrate and country, and the name's
    // entity references stay escaped.
    EXPECT_EQ(stationFile(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<stations>\n"
              "  <station name=\"Caf\xc3\xa9 &amp; &quot;Jazz&quot;\" "
              "url=\"http://j.example/live.pls\" codec=\"MP3\" bitrate=\"128\" "
              "country=\"Germany\"/>\n"
              "  <station name=\"AAC One\" url=\"http://a.example/aac\" codec=\"AAC\" "
              "bitrate=\"128\" country=\"Germany\"/>\n"
              "  <station name=\"Resolved\" url=\"http://r.example/stream\" codec=\"MP3\" "
              "bitrate=\"128\" country=\"Germany\"/>\n"
              "  <station name=\"Segments\" url=\"http://h.example/x.m3u8\" codec=\"MP3\" "
              "bitrate=\"128\" country=\"Germany\"/>\n"
              "</stations>\n");
    // The rows show the names with their references resolved.
    EXPECT_THAT(rowTexts(), ElementsAre("Caf\xc3\xa9 & \"Jazz\"", "AAC One", "Resolved", "Segments",
                                        previousListRow));
    // The directory chosen in the window is saved in the configuration.
    EXPECT_THAT(readFile(box.file("var/etc/quenlora.conf")),
                HasSubstr("/quenlora/directory=radiobrowser\n"));
}

TEST_F(RadioBrowserTest, TheStoredChoiceAndTheLimitAreUsed)
{
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "<station name=\"S" + std::to_string(i) + "\" url=\"http://s.example/" +
                std::to_string(i) + "\" codec=\"MP3\"/>";
    // The answer holds 100,000 stations, but only the first seven are listed, because the limit
    // typed is 7.
    serve(radioBrowserAnswer(many));
    runMainWindow({"yellow", "7", "yellow", "green", "green", "exit"});
    EXPECT_THAT(askedFor(), ElementsAre(HasSubstr("all.api.radio-browser.info/xml/stations/search?"
                                                  "order=votes&reverse=true&hidebroken=true"
                                                  "&limit=7")));
    EXPECT_THAT(rowTexts(), ElementsAre("S0", "S1", "S2", "S3", "S4", "S5", "S6", previousListRow));
}

// The download goes on while the loop turns: a server that sends half its answer and then
// nothing leaves the window answering (the volume keys act, the screen is drawn), and Exit
// stops the download at once with the old file as it was; the window stays, and a second
// Exit closes it. So for each directory: wget's whole command is ended.
class StoppedDownloadTest : public DownloadTest, public testing::WithParamInterface<const char *>
{
protected:
    // GetParam can already be called in the constructor, so the directory is stored before the
    // dialog is made.
    StoppedDownloadTest() { storeConfig(std::string("/quenlora/directory=") + GetParam() + "\n"); }
    ~StoppedDownloadTest() override
    {
        // The volume key's step must not reach the next test's sound.
        audio::Volume::instance().set(audio::Volume::Full, false);
        audio::Volume::instance().store();
    }
};

TEST_P(StoppedDownloadTest, AStalledDownloadAnswersKeysAndExitStopsItAtOnce)
{
    serve(radioBrowserAnswer(rbStation("A", "http://a.example/", "MP3") +
                             rbStation("B", "http://b.example/", "MP3")),
          "{\"stall\": true}");
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Clock::time_point exitPressed, stopped;
    bool barSeen = false;
    LoopProbe probe([&] {
        // Phase one waits until the request is in and the download has reported its status.
        if (!barSeen) {
            // The request is in and half the answer out: the download waits for the rest.
            if (server.requests().empty() || settingsStatusTexts().empty())
                return false;
            if (!input::VolumeKeys::instance().bar()) {
                // Presses volume- only when no keys are waiting, so a single press is queued until
                // the volume bar appears.
                if (!driver.keysPending())
                    driver.press({"volume-"});
                return false;
            }
            barSeen = true;
            // A key the busy window holds back does not hold Exit back behind it.
            driver.press({"down", "exit"});
            // Taken right after Exit is queued; the one-second check below measures from here.
            exitPressed = Clock::now();
            return false;
        }
        // Phase two waits until the download reports that it was stopped, then presses the keys
        // that close both windows.
        if (settingsStatusTexts().back() != "Download stopped.")
            return false;
        stopped = Clock::now();
        driver.press({"exit", "exit"});
        return true;
    });
    runMainWindow(downloadThen({}));

    EXPECT_TRUE(barSeen) << "the volume key acted during the download";
    EXPECT_THAT(settingsStatusTexts(), ElementsAre("Downloading XML...", "Download stopped."));
    // A default time point here would mean the probe never saw the download stop.
    ASSERT_NE(stopped, Clock::time_point());
    EXPECT_LT(stopped - exitPressed, std::chrono::seconds(1));
    // Far below the time-out allowed for the stalled case above, so the stop did not come from
    // wget giving up.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(15)) << "nothing waited for a time-out";
    EXPECT_EQ(stationFile(), oldStations) << "the old file is byte for byte as it was";
    EXPECT_THAT(filesBeside(), ElementsAre("quenlora.conf", "stations.xml"));
    EXPECT_THAT(rowTexts(), ElementsAre("Alpha", "Beta"));
    EXPECT_THAT(boxTitles(), ElementsAre("Quenlora v1.0...", "Settings...", "Replace"));
}

INSTANTIATE_TEST_SUITE_P(Directories, StoppedDownloadTest,
                         testing::Values("shoutcast", "radiobrowser"),
                         [](const auto &info) { return std::string(info.param); });

class RadioBrowserFailureTest : public RadioBrowserTest, public testing::WithParamInterface<Failure>
{
};

TEST_P(RadioBrowserFailureTest, KeepsTheOldFile)
{
    serve(GetParam().body, GetParam().setting);
    runMainWindow(downloadThen({"ok", "green", "exit"}));
    EXPECT_THAT(settingsStatusTexts(), ElementsAre("Downloading XML...", "Download failed..."));
    EXPECT_EQ(stationFile(), oldStations) << "the old file is byte for byte as it was";
    EXPECT_THAT(filesBeside(), ElementsAre("quenlora.conf", "stations.xml"));
    EXPECT_THAT(rowTexts(), ElementsAre("Alpha", "Beta"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RadioBrowserFailureTest,
    testing::Values(
        Failure{"empty", "", "{}"}, Failure{"html", htmlPage, "{}"},
        Failure{"server_error", htmlPage, "{\"code\": 503}"},
        Failure{"no_stations", radioBrowserAnswer(""), "{}"},
        Failure{"cut_short",
                radioBrowserAnswer(rbStation("A", "http://a.example/", "MP3")).substr(0, 150),
                "{}"},
        Failure{"only_stations_it_cannot_play",
                radioBrowserAnswer(rbStation("F", "http://f.example/", "FLAC") +
                                   rbStation("U", "http://u.example/", "UNKNOWN")),
                "{}"},
        Failure{"a_station_file_instead",
                "<stations><station name=\"A\" url=\"http://a.example/\"/></stations>", "{}"},
        // Entities would make a megabyte of answer a station file of hundreds: refused.
        Failure{"entities_declared",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE result [<!ENTITY n \"" +
                    std::string(100, 'n') + "\">]>\n<result>" +
                    rbStation("&n;", "http://a.example/", "MP3") + "</result>\n",
                "{}"}),
    [](const auto &info) { return std::string(info.param.name); });
} // namespace
