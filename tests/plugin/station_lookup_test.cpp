// Play's lookup from a station's address to its stream, against the loopback radio server:
// every playlist form, playlists inside playlists, the stream itself, and the ways a station
// cannot be reached.
#include "playback_fixture.h"

#include "station_lookup.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using testing::ElementsAre;
using namespace testing_support;

namespace
{
// Replaces every occurrence of marker. The next search starts after the inserted text, so a
// replacement that contains the marker is not replaced again. Example: "a&b&c" with "&" by "&amp;"
// replaces at 1, searches again from 6, finds '&' at 7 and gives "a&amp;b&amp;c".
std::string replaced(std::string text, const std::string &marker, const std::string &by)
{
    for (size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + by.size()))
        text.replace(at, marker.size(), by);
    return text;
}

// A station whose address is a file on the server; {stream} in it stands for the stream's
// address, {stream-path} for its path from the server's root ("/stream?..."), {other} for the
// server's address of the file named other.
struct Form {
    // Used both as the printed parameter and, through the suite's name generator, as the test's
    // name.
    const char *name;
    std::string file;  // served as /files/station with the query below
    std::string query; // e.g. "?type=audio/x-mpegurl"
    std::string other; // a second file, served as /files/other
};

// GoogleTest calls this to print a parameter, so failure messages show only the form's name and
// not its whole file text.
void PrintTo(const Form &value, std::ostream *out)
{
    *out << value.name;
}

class FormTest : public PlaybackTest, public testing::WithParamInterface<Form>
{
protected:
    // {xml-stream}: the stream's address as XML text; {stream} as it is, which hand-written
    // XML files often carry with their ampersands bare.
    std::string filled(const std::string &text, const std::string &stream) const
    {
        // Escaping "&" gives the form of the address that may appear inside XML text or
        // attributes.
        const std::string inXml = replaced(stream, "&", "&amp;");
        const std::string path = stream.substr(stream.find('/', strlen("http://")));
        const std::string xmlPath = replaced(path, "&", "&amp;");
        std::string filledIn = replaced(text, "{xml-stream}", inXml);
        filledIn = replaced(filledIn, "{xml-stream-path}", xmlPath);
        filledIn = replaced(filledIn, "{stream-path}", path);
        filledIn = replaced(filledIn, "{stream}", stream);
        // server.url("") is the server's root address; the xml:base form uses it as the base for a
        // relative location.
        filledIn = replaced(filledIn, "{server}", server.url(""));
        return replaced(filledIn, "{other}", server.url("files/other"));
    }
};

// For each form the station's address is the served file plus the form's query. Play must reach
// the title 'T' within 10 seconds, then "Playing...", with the stream's own name shown. The first
// two status texts must be the lookup's and the connection's, in that order, and the log must have
// no unreachable line.
TEST_P(FormTest, ReachesPlayingAndShowsTheTitle)
{
    const Form &form = GetParam();
    const std::string stream = server.url(
        streamOf(makeMp3({}), "metaint=8192&titles=T&name=Form%20FM&rate=16000&burst=20000"));
    box.write("station", filled(form.file, stream));
    // Only forms that point from one playlist to a second one serve a file named other.
    if (!form.other.empty())
        box.write("other", filled(form.other, stream));
    station(server.url("files/station" + form.query));
    makeDialog();
    play();
    ASSERT_TRUE(driver.runUntil([&] { return nowPlaying()[2] == "'T'"; }, std::chrono::seconds(10)))
        << status();
    ASSERT_TRUE(driver.runUntil([&] { return status() == "Playing..."; }));
    EXPECT_EQ(nowPlaying()[0], "Form FM");
    const auto texts = statusTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Locating Server...");
    EXPECT_EQ(texts[1], "Connecting...");
    EXPECT_EQ(log.indexOf("station not reachable"), -1);
}

// Appended to an entry's address, so that the address is over a thousand bytes long.
const std::string padding(1000, 'p');

// Forms cover a missing or absent type, a BOM with CRLF lines and EXTINF, lines that are no web
// address being skipped, XSPF and ASX with their first usable entry, nested playlists, lower-case
// keys, reference files, and relative entries resolved against the playlist's address or xml:base.
// Where a second entry points to port 1, the first must already play.
INSTANTIATE_TEST_SUITE_P(
    Playlists, FormTest,
    testing::Values(
        Form{"pls", "[playlist]\nNumberOfEntries=1\nFile1={stream}\n", "", ""},
        Form{"pls_without_a_type", "[playlist]\nFile1={stream}\n", "?type=none", ""},
        Form{"pls_with_a_thousand_byte_address", "[playlist]\nFile1={stream}&pad=" + padding + "\n",
             "", ""},
        Form{"m3u", "{stream}\n", "?type=audio/x-mpegurl", ""},
        Form{"m3u8_with_extinf",
             "\xef\xbb\xbf#EXTM3U\r\n#EXTINF:-1,Caf\xe9 Radio\r\n{stream}\r\n#EXTINF:-1,Two\r\n"
             "http://127.0.0.1:1/second\r\n",
             "?type=application/vnd.apple.mpegurl", ""},
        Form{"m3u_skipping_what_is_no_web_address",
             "#EXTM3U\nfile:///etc/passwd\nftp://127.0.0.1/x\njavascript:alert(1)\n-O/etc/passwd\n"
             "relative/path.mp3\n  {stream}  \n",
             "", ""},
        Form{"xspf",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
             "<track><title>No location</title></track>"
             "<track><location>{xml-stream}</location></track></trackList></playlist>",
             "?type=application/xspf%2Bxml", ""},
        Form{"asx_in_mixed_case",
             "<ASX version=\"3.0\"><Title>x</Title><Entry><Ref HREF=\"{stream}\"/></Entry>"
             "<entry><ref href=\"http://127.0.0.1:1/second\"/></entry></ASX>",
             "?type=video/x-ms-asf", ""},
        Form{"m3u_naming_a_pls", "#EXTM3U\n{other}\n", "", "[playlist]\nFile1={stream}\n"},
        Form{"pls_with_lower_case_keys", "[playlist]\nnumberofentries=1\nfile1={stream}\n", "", ""},
        Form{"reference_file", "[Reference]\r\nRef1={stream}\r\n", "?type=video/x-ms-asf", ""},
        Form{"m3u_relative_entry", "#EXTM3U\n..{stream-path}\n", "?type=audio/x-mpegurl", ""},
        Form{"xspf_with_xml_base",
             "<playlist xmlns=\"http://xspf.org/ns/0/\" xml:base=\"{server}files/\"><trackList>"
             "<track><location>..{xml-stream-path}</location></track></trackList></playlist>",
             "?type=application/xspf%2Bxml", ""},
        Form{"xspf_location_with_a_blank_and_more",
             "<playlist><trackList><track><location>{xml-stream} extraparam=1</location></track>"
             "</trackList></playlist>",
             "", ""},
        Form{"pls_naming_an_xspf_without_a_type", "[playlist]\nFile1={other}?type=none\n", "",
             "<playlist><trackList><track><location>{stream}</location></track></trackList>"
             "</playlist>"}),
    [](const auto &info) { return std::string(info.param.name); });

// A station's mirrors: the entries are tried in order, and the first that answers with a
// stream plays, on loopback within moments of Play.
TEST_F(PlaybackTest, APlaylistsEntriesAreTriedUntilOneAnswersWithAStream)
{
    const std::string stream = server.url(streamOf(makeMp3({}), "metaint=8192&titles=Third"));
    // Entry 1 points to port 1 on loopback, where the test expects a refused connection; entry 2
    // answers 404; only entry 3 is the stream.
    box.write("mirrors.pls", "[playlist]\nNumberOfEntries=3\nFile1=http://127.0.0.1:1/refused\n"
                             "File2=" +
                                 server.url("status?code=404") + "\nFile3=" + stream + "\n");
    station(server.url("files/mirrors.pls"));
    makeDialog();
    const auto took = timeFromPlayToPlaying(" past two dead mirrors");
    ASSERT_TRUE(took) << status();
    // Refused connections and a 404 on loopback fail at once, so reaching the third mirror must
    // take under 3 seconds.
    EXPECT_LT(*took, std::chrono::seconds(3));
    EXPECT_TRUE(driver.modalRuns().empty());
    ASSERT_TRUE(driver.runUntil([&] { return nowPlaying()[2] == "'Third'"; }));
    // The log numbers each entry as "i of n", both when it is tried and when it fails, so these
    // lines show the order in which the mirrors were tried.
    EXPECT_TRUE(log.contains("playlist entry 1 of 3: http://127.0.0.1:1/refused"));
    EXPECT_TRUE(log.contains("playlist entry 1 of 3 failed: connection refused"));
    EXPECT_TRUE(log.contains("playlist entry 2 of 3 failed: HTTP 404 (Not Found)"));
    EXPECT_TRUE(log.contains("playlist entry 3 of 3: " + stream));
}

// When no entry answers, what the user is told is the first entry's failure.
TEST_F(PlaybackTest, WhenNoMirrorAnswersTheFirstOnesFailureIsShown)
{
    box.write("dead.pls",
              "[playlist]\nFile1=http://127.0.0.1:1/first\nFile2=" + server.url("status?code=404") +
                  "\nFile3=" + server.url("status?code=500") + "\n");
    station(server.url("files/dead.pls"));
    makeDialog();
    // Queued before Play so that the error box that ends the lookup can be answered.
    driver.press({"ok"}); // answers the error box
    play();
    ASSERT_TRUE(
        driver.runUntil([&] { return !driver.modalRuns().empty(); }, std::chrono::seconds(15)))
        << status();
    EXPECT_EQ(driver.modalRuns()[0].message, "Can't connect!");
    EXPECT_EQ(status(), "Can't connect!");
    // The third entry's failure is logged even though the message shows the outcome for the first,
    // so every entry was tried.
    EXPECT_TRUE(log.contains("playlist entry 3 of 3 failed: HTTP 500 (Internal Server Error)"));
}

// PlaybackTest's own PLS route, with "pls?to=" paths that have no file name extension, nested.
TEST_F(PlaybackTest, APlaylistNamingAPlaylistWithoutAnExtensionIsFollowed)
{
    const std::string stream = streamOf(makeMp3({}), "metaint=8192&titles=T&rate=16000");
    // The address is URL-encoded once for each level, so each "pls?to=" value survives as one
    // query value. The outer playlist names the inner one, which names the stream.
    station(server.url("pls?to=" + urlEncoded("pls?to=" + urlEncoded(stream))));
    makeDialog();
    play();
    ASSERT_TRUE(driver.runUntil([&] { return nowPlaying()[2] == "'T'"; })) << status();
}

// The box's playlist file is a copy for others: the address comes from what was downloaded,
// whether the copy could be made or not (root writes anywhere, so the file cannot be
// written here because a folder stands in its place, and is full as /dev/full is).
TEST_F(PlaybackTest, APlaylistPlaysWhenTheBoxsPlaylistFileCannotBeWritten)
{
    const std::string stream = streamOf(makeMp3({}), "metaint=8192&titles=Downloaded&rate=16000");
    const std::string playlistFile = box.file("tmp/qnlora.tmp");
    // Each case makes the copy in the box's temporary file fail in a different way before Play.
    const struct {
        const char *name;
        std::function<void()> spoil;
    } cases[] = {
        {"unwritable", [&] { ASSERT_EQ(mkdir(playlistFile.c_str(), 0700), 0); }},
        {"full", [&] { ASSERT_EQ(symlink("/dev/full", playlistFile.c_str()), 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // std::remove takes away both an empty directory and a link, so each case spoils a path
        // that the previous case left clear.
        std::remove(playlistFile.c_str());
        c.spoil();
        // Log lines before this index belong to earlier cases, so the search below looks only at
        // this case's lines.
        const int from = static_cast<int>(log.lines().size());
        station(playlistFor(stream));
        makeDialog();
        play();
        ASSERT_TRUE(driver.runUntil([&] { return nowPlaying()[2] == "'Downloaded'"; })) << status();
        EXPECT_NE(log.indexOf("the playlist could not be written to /tmp/qnlora.tmp", from), -1);
        // Stopping ends this case's playback before the next case changes the file and starts
        // another.
        stop();
    }
}

// A stream that names no type is told by its first bytes, however few come first.
TEST_F(PlaybackTest, AnUntypedStreamWhoseFirstPieceIsTwoBytesIsTakenForAStream)
{
    // Per the test's name, the server's first piece of the untyped stream is two bytes, followed
    // by a pause; the type must still be recognised as a stream from those bytes.
    station(server.url(streamOf(makeMp3({}), "type=none&pause_at=2&pause=0.5")));
    makeDialog();
    pressPlay();
    ASSERT_TRUE(driver.runUntil([&] { return status() == "Playing..."; }, std::chrono::seconds(10)))
        << status();
}

TEST_F(PlaybackTest, AStationWhoseAddressIsTheStreamPlaysItAtOnce)
{
    const std::string mp3 = makeMp3({});
    station(server.url(streamOf(mp3, "metaint=8192&titles=T&name=Direct")));
    makeDialog();
    // A direct stream needs no playlist download, so waiting for a download's time limit would
    // push this past the 5-second bound below.
    const auto took = timeFromPlayToPlaying("");
    ASSERT_TRUE(took) << status();
    EXPECT_LT(*took, std::chrono::seconds(5)) << "no download that waits for a time limit";
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    // The captured audio must equal mpg123's decoding of the same file, so no bytes at the start
    // were used up by the lookup.
    EXPECT_TRUE(samePcm(captured(), mpg123Pcm(mp3))) << "the stream is played from its first byte";
    EXPECT_THAT(nowPlaying(), ElementsAre("Direct", "", "'T'"));
    // One connection: the lookup's answer is the run's.
    int streamRequests = 0;
    // Counting requests that contain "/stream?" shows that the stream was requested exactly once,
    // not once for the lookup and again for playback.
    for (const std::string &request : server.requests())
        streamRequests += request.find("/stream?") != std::string::npos;
    EXPECT_EQ(streamRequests, 1);
}

// A server that sends an MP3 file as a plain download, typed as anything or nothing.
class UntypedStreamTest : public PlaybackTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(UntypedStreamTest, IsKnownByItsFirstBytes)
{
    const std::string mp3 = makeMp3({});
    box.write("song.mp3", readFile(mp3));
    // Each parameter is passed as the served type; "none" is the value the other tests use for an
    // untyped answer.
    station(server.url(std::string("files/song.mp3?type=") + GetParam()));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played..")) << status();
    EXPECT_TRUE(samePcm(captured(), mpg123Pcm(mp3)));
}

INSTANTIATE_TEST_SUITE_P(Types, UntypedStreamTest,
                         testing::Values("application/octet-stream", "none", "text/plain"));

struct Unreachable {
    const char *name;
    std::string address; // a path on the server, or a whole address
    std::string file;    // served as /files/station when not empty
    std::string status;
    // When set, address is used exactly as given; otherwise it is a path appended to the server's
    // address.
    bool whole = false;
};

void PrintTo(const Unreachable &value, std::ostream *out)
{
    *out << value.name;
}

class UnreachableTest : public PlaybackTest, public testing::WithParamInterface<Unreachable>
{
};

TEST_P(UnreachableTest, SaysSoAndOffersPlayAgain)
{
    const Unreachable &u = GetParam();
    // {self} becomes the address of this same file, so a playlist can name itself.
    if (!u.file.empty())
        box.write("station", replaced(u.file, "{self}", server.url("files/station")));
    station(u.whole ? u.address : server.url(u.address));
    makeDialog();
    play();
    // The status is checked straight after play(), with no runUntil loop.
    EXPECT_EQ(status(), u.status);
    // After a failed lookup the idle controls come back: Play and Settings are shown, Stop is
    // hidden, and no decoder run or stream sink was started.
    EXPECT_TRUE(button("Play")->isShown());
    EXPECT_TRUE(button("Settings")->isShown());
    EXPECT_FALSE(button("Stop")->isShown());
    EXPECT_EQ(StreamDecoderProbe::runOf(*dialog), nullptr);
    EXPECT_FALSE(log.contains("HTTP stream sink created!"));
    EXPECT_TRUE(driver.modalRuns().empty()) << "no error box: the status line says it";
}

// Per case, the expected status names the reason. Zero-byte content gives its length of 18 because
// the literal holds zero bytes that would otherwise end it. In the entities case a is 10
// characters and each of b to g names the level below ten times, so g would expand to 10^7
// characters; any entity declaration is refused regardless of size.
INSTANTIATE_TEST_SUITE_P(
    Stations, UnreachableTest,
    testing::Values(
        Unreachable{"unknown_host", "http://no-such-host.invalid/radio.pls", "",
                    "Station not reachable: host not found", true},
        Unreachable{"refused", "http://127.0.0.1:1/radio.pls", "",
                    "Station not reachable: connection refused", true},
        Unreachable{"not_a_web_address", "ftp://127.0.0.1/radio.pls", "",
                    "Station not reachable: not a web address", true},
        Unreachable{"playlist_not_found", "status?code=404", "",
                    "Station not reachable: HTTP 404 (Not Found)"},
        Unreachable{"pls_with_an_empty_entry", "files/station", "[playlist]\nFile1=\n",
                    "Station not reachable: no stream address in the playlist"},
        Unreachable{"pls_without_entries", "files/station",
                    "[playlist]\nNumberOfEntries=1\nTitle1=Nothing here\nLength1=-1\n",
                    "Station not reachable: no stream address in the playlist"},
        Unreachable{"only_entries_that_are_no_web_address", "files/station",
                    "#EXTM3U\nfile:///etc/passwd\nftp://x/y\njavascript:alert(1)\nmms://x/y\n",
                    "Station not reachable: no stream address in the playlist"},
        Unreachable{"blank_answer", "files/station", "\r\n \n\t\n",
                    "Station not reachable: no stream address in the playlist"},
        Unreachable{"utf16_text_without_a_type", "files/station?type=none",
                    std::string("\xff\xfe#\0E\0X\0T\0M\0\x33\0\x55\0\n\0", 18),
                    "Station not reachable: no stream address in the playlist"},
        Unreachable{"html_page", "files/station?type=text/html",
                    "<!DOCTYPE html><html><body><a href=\"http://x/\">x</a></body></html>",
                    "Station not reachable: no stream address in the playlist"},
        Unreachable{"xspf_not_well_formed", "files/station",
                    "<playlist><trackList><track><location>http://127.0.0.1:1/</track>",
                    "Station not reachable: no stream address in the playlist"},
        Unreachable{
            "xml_entities_beyond_bounds", "files/station",
            "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;"
            "&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;"
            "&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
            "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]><playlist><trackList><track>"
            "<location>&g;</location></track></trackList></playlist>",
            "Station not reachable: the playlist declares entities, which are not accepted"},
        // One that expat's own limit lets through: refused all the same.
        Unreachable{"xml_entity_within_expats_bounds", "files/station",
                    "<!DOCTYPE p [<!ENTITY a \"http://127.0.0.1:1/\">]><playlist><trackList>"
                    "<track><location>&a;</location></track></trackList></playlist>",
                    "Station not reachable: the playlist declares entities, which are not "
                    "accepted"},
        Unreachable{"playlist_naming_itself", "files/station", "#EXTM3U\n{self}\n",
                    "Station not reachable: too many nested playlists"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, AStationWithoutAnAddressSaysSo)
{
    // The station element has a name but no url attribute, so Play must stop before any stream
    // command is logged.
    writeStations("<stations><station name=\"No address\"/></stations>");
    makeDialog();
    play();
    EXPECT_EQ(status(), "Station not reachable: the station has no address");
    EXPECT_TRUE(button("Play")->isShown());
    EXPECT_EQ(log.indexOf("play stream command"), -1);
}

TEST_F(PlaybackTest, PlayWorksAgainAfterAStationWasNotReachable)
{
    // No file named later.pls exists yet, so the first Play ends on a 404.
    station(server.url("files/later.pls"));
    makeDialog();
    play();
    ASSERT_EQ(status(), "Station not reachable: HTTP 404 (Not Found)");
    box.write("later.pls",
              "[playlist]\nFile1=" + server.url(streamOf(makeMp3({}), "metaint=8192&titles=T")));
    // The same station, now served, must play: the earlier failure leaves nothing that blocks a
    // second lookup.
    play();
    ASSERT_TRUE(driver.runUntil([&] { return nowPlaying()[2] == "'T'"; })) << status();
}

TEST_F(PlaybackTest, StopEndsALookupThatWaitsForAStalledServer)
{
    station(server.url("silent"));
    makeDialog();
    pressPlay();
    // A predicate that is always false makes runUntil run the event loop for the whole 500 ms.
    driver.runUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(status(), "Locating Server...");
    const auto began = std::chrono::steady_clock::now();
    stop();
    // Stop must end the waiting lookup at once, without waiting for the stalled server to answer.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    EXPECT_EQ(status(), "Stopped.");
    EXPECT_TRUE(button("Play")->isShown());
    // The loop runs another 300 ms so that any late report from the ended lookup would have time
    // to replace "Stopped.".
    driver.runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(status(), "Stopped.") << "the ended lookup reported later";
    EXPECT_EQ(StreamDecoderProbe::runOf(*dialog), nullptr);
}

TEST_F(PlaybackTest, APlaylistServerThatTricklesIsGivenUpWithinTheLookupsBound)
{
    station(server.url("trickle"));
    makeDialog();
    const auto began = std::chrono::steady_clock::now();
    pressPlay();
    ASSERT_TRUE(
        driver.runUntil([&] { return button("Play")->isShown(); }, std::chrono::seconds(30)));
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(status(), "Station not reachable: no answer");
    // The lookup must give up no sooner than its limit and within 5 seconds after it, even though
    // the server keeps sending bytes.
    EXPECT_GE(took, std::chrono::milliseconds(StationLookup::lookupLimitMs));
    EXPECT_LT(took, std::chrono::milliseconds(StationLookup::lookupLimitMs + 5000));
}

TEST_F(PlaybackTest, APlaylistOverOneMegabyteIsReadUpToIt)
{
    const std::string stream = server.url(streamOf(makeMp3({}), "metaint=8192&titles=T"));
    // The entry comes first, followed by 2 << 20 (2 MiB) of '#', so the usable line falls within
    // the first MiB that is read.
    box.write("huge.m3u", "#EXTM3U\n" + stream + "\n" + std::string(2 << 20, '#'));
    station(server.url("files/huge.m3u"));
    makeDialog();
    play();
    ASSERT_TRUE(driver.runUntil([&] { return nowPlaying()[2] == "'T'"; })) << status();
    // The box's copy of the playlist holds at most 1 << 20 bytes, the point up to which the
    // playlist is read.
    EXPECT_LE(readFile(box.file("tmp/qnlora.tmp")).size(), 1u << 20);
}

TEST_F(PlaybackTest, AddressesWithShellCharactersRunNoCommand)
{
    const std::string marker = box.file("pwned");
    // Each address carries shell syntax that would create the marker file if it were passed to a
    // shell; the file must never appear.
    const std::vector<std::string> hostile = {"http://127.0.0.1:1/$(touch " + marker + ")",
                                              "http://127.0.0.1:1/x';touch " + marker + ";'",
                                              "http://127.0.0.1:1/x`touch " + marker + "`",
                                              "-O" + marker,
                                              "x;touch " + marker,
                                              "http://127.0.0.1:1/x\ntouch " + marker};
    for (const std::string &address : hostile) {
        station(address);
        makeDialog();
        play();
        EXPECT_TRUE(button("Play")->isShown()) << address;
        EXPECT_THAT(status(), testing::StartsWith("Station not reachable: ")) << address;
        // The dialog is dropped after each address, so each attempt starts from a fresh dialog.
        dialog.reset();
    }
    // The same as a playlist's entries: fetched percent-encoded, never run.
    std::string m3u = "#EXTM3U\n";
    for (const std::string &address : hostile)
        m3u += address + "\n";
    box.write("hostile.m3u", m3u);
    station(server.url("files/hostile.m3u"));
    makeDialog();
    driver.press({"ok"}); // the error box of the refused stream
    play();
    // The wait's result is not checked; it only gives any command started by the entries time to
    // create the marker before the check below.
    driver.runUntil([&] { return !driver.modalRuns().empty(); }, std::chrono::seconds(5));
    EXPECT_FALSE(fileExists(marker));
}
} // namespace
