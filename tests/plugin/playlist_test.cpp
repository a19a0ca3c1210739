/*
 * Checks the playlist helpers. gettag is tested on files written into the test box, including how
 * it logs to stdout. strip and shellQuoted are tested on their own, readPlaylist on each playlist
 * form it accepts, and encodedAddress on one address. Each parameterised suite carries a case name
 * that both PrintTo and the suite's name generator use, so a failing case is labelled by its name
 * rather than by its contents.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "playlist.h"
#include "playlist_forms.h"
#include "radio.h"
#include "shell_words.h"
#include "stream_address.h"
#include "test_support.h"

using namespace testing_support;

namespace
{
// One gettag case: the playlist text to write, the return gettag must give (1 found, -1 not), and
// the value expected when it is found.
struct Lookup {
    const char *name;
    std::string file;
    int expected;
    std::string value;
};

// gtest prints a failing parameter through PrintTo; printing only the name keeps twenty-kilobyte
// files out of the failure message.
void PrintTo(const Lookup &value, std::ostream *out)
{
    *out << value.name;
}

// BoxTest supplies the box that holds the file gettag is expected to read; the parameter supplies
// the case.
class GettagTest : public BoxTest, public testing::WithParamInterface<Lookup>
{
};

TEST_P(GettagTest, FindsTheWholeValueOfTheExactKey)
{
    const Lookup &l = GetParam();
    box.write("tmp/qnlora.tmp", l.file);
    char value[PLAYLIST_VALUE_SIZE];
    // The buffer is filled with '#' and terminated first, so that on a miss the test can see
    // whether gettag wrote anything into it.
    memset(value, '#', sizeof value);
    value[sizeof value - 1] = 0;
    // The cast is needed because gettag takes a non-const char pointer.
    EXPECT_EQ(gettag((char *)"File1", value), l.expected);
    if (l.expected == 1) {
        EXPECT_EQ(std::string(value), l.value);
    } else {
        // On -1 the buffer must still hold all PLAYLIST_VALUE_SIZE - 1 of its '#' bytes: a failed
        // lookup leaves no partial value behind.
        EXPECT_EQ(std::string(value), std::string(PLAYLIST_VALUE_SIZE - 1, '#')) << "touched";
    }
}

const std::string longAddress = "http://example.org/" + std::string(8173, 'a'); // 8192 bytes

// Taken together, the cases show that the key must match exactly but in any letter case, and must
// start the line. Blanks around '=' and at the ends of the value are dropped, the first match
// wins, and a NUL ends the value. Binary junk before the entry does not stop the search.
INSTANTIATE_TEST_SUITE_P(
    Playlists, GettagTest,
    testing::Values(
        Lookup{"plain", "[playlist]\nNumberOfEntries=1\nFile1=http://a/b\nTitle1=x\n", 1,
               "http://a/b"},
        Lookup{"query_part_kept", "File1=http://a/s?x=1&y=2\n", 1, "http://a/s?x=1&y=2"},
        Lookup{"file10_is_not_file1", "File10=http://ten/\nFile1=http://one/\n", 1, "http://one/"},
        Lookup{"blanks_before_equals", "File1 \t= http://a/\n", 1, "http://a/"},
        Lookup{"trimmed_value", "File1= \t http://a/ b \r\n", 1, "http://a/ b"},
        Lookup{"no_newline_at_the_end", "File1=http://a/", 1, "http://a/"},
        Lookup{"first_match_counts", "File1=http://first/\nFile1=http://second/\n", 1,
               "http://first/"},
        Lookup{"empty_value", "File1=\n", 1, ""},
        Lookup{"longest_value_that_fits", "File1=" + longAddress + "\n", 1, longAddress},
        Lookup{"value_too_long", "File1=" + longAddress + "b\n", -1, ""},
        Lookup{"thousand_byte_address", "File1=http://a/" + std::string(1000, 'x') + "\n", 1,
               "http://a/" + std::string(1000, 'x')},
        Lookup{"twenty_thousand_byte_line", "File1=http://a/" + std::string(20000, 'x') + "\n", -1,
               ""},
        Lookup{"lower_case_key", "file1=http://a/\n", 1, "http://a/"},
        Lookup{"upper_case_key", "FILE1 = http://a/\n", 1, "http://a/"},
        Lookup{"leading_blank", " File1=http://a/\n", -1, ""},
        Lookup{"no_equals", "File1 http://a/\n", -1, ""},
        Lookup{"no_file1", "[playlist]\nFile2=http://a/\n", -1, ""},
        Lookup{"empty_file", "", -1, ""},
        Lookup{"binary_junk_then_entry",
               std::string("\x00\xff\xfe\x01junk\n", 9) + std::string(10000, '\x80') +
                   "\nFile1=http://after/\n",
               1, "http://after/"},
        Lookup{"nul_inside_the_line", std::string("File1=http://a/\x00zzz\n", 20), 1, "http://a/"}),
    [](const auto &info) { return std::string(info.param.name); });

// The logged value is the raw text after '=', before trimming. In case two, the blank and "\r\n"
// are printed as they are. When the file has no final newline, the output ends one "\n" shorter.
TEST_F(BoxTest, GettagLogsTheTagAndTheValueAsTheLineHoldsIt)
{
    const struct {
        std::string file, printed;
    } cases[] = {
        {"File1=http://a/b\n", "Tag -> File1\nValue -> http://a/b\n\n"},
        {"File1= http://a/b \r\n", "Tag -> File1\nValue ->  http://a/b \r\n\n"},
        {"[playlist]\nFile1=http://a/", "Tag -> File1\nValue -> http://a/\n"},
    };
    for (const auto &c : cases) {
        box.write("tmp/qnlora.tmp", c.file);
        char value[PLAYLIST_VALUE_SIZE];
        testing::internal::CaptureStdout();
        gettag((char *)"File1", value);
        // gettag's output may still sit in the stdio buffer; flushing it first puts it in what
        // CaptureStdout collects.
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetTag Requested -> File1\n" + c.printed)
            << c.file;
    }
}

// Nothing is written to the box here, so there is no file: gettag must answer -1 and leave the
// buffer as it was.
TEST_F(BoxTest, GettagWithoutAFileIsNotFound)
{
    char value[PLAYLIST_VALUE_SIZE] = "untouched";
    EXPECT_EQ(gettag((char *)"File1", value), -1);
    EXPECT_STREQ(value, "untouched");
}

// Only space, tab, CR and LF are trimmed; form feed and vertical tab stay. The returned pointer
// must lie inside the buffer it was given.
TEST(Strip, TrimsBlanksTabsAndLineEndsOnly)
{
    struct Case {
        std::string in, out;
    };
    for (const Case &c : std::vector<Case>{{" \t\r\na b\r\n \t", "a b"},
                                           {"", ""},
                                           {" \t\r\n", ""},
                                           {"\fa\v", "\fa\v"},
                                           {"x", "x"}}) {
        // strip works in place on a NUL-terminated buffer, so each case is copied into a writable
        // vector with its own terminator.
        std::vector<char> text(c.in.begin(), c.in.end());
        text.push_back(0);
        char *kept = strip(text.data());
        EXPECT_EQ(std::string(kept), c.out);
        EXPECT_GE(kept, text.data());
        EXPECT_LT(kept, text.data() + text.size());
    }
}

TEST(ShellQuoted, TheShellReadsEveryTextBackUnchanged)
{
    // The texts cover quotes, command substitution, shell metacharacters, a leading dash, a
    // newline, backslashes and glob characters. Each one, quoted and passed to printf %s by a real
    // shell, must come back byte for byte.
    for (std::string text : {"plain", "a b", "it's", "''", "$(touch /tmp/x)", "`id`;id&|<>",
                             "-O /etc/passwd", "new\nline", "\\back\\", "*?[x]~#!"}) {
        const std::string command = "printf %s " + shellQuoted(text.c_str());
        EXPECT_EQ(commandOutput(command), text);
    }
}
} // namespace

namespace
{
// One readPlaylist case: the downloaded text, the kind of result expected, and the resolved
// entries in order.
struct Reading {
    const char *name;
    std::string text;
    PlaylistReading expected;
    std::vector<std::string> entries;
};

void PrintTo(const Reading &value, std::ostream *out)
{
    *out << value.name;
}

class ReadPlaylistTest : public BoxTest, public testing::WithParamInterface<Reading>
{
};

// The playlist as downloaded from http://h/dir/list.pls, redirects followed.
TEST_P(ReadPlaylistTest, FindsEveryUsableEntryInOrder)
{
    const Reading &r = GetParam();
    PlaylistEntries entries;
    // The text is passed as a pointer and a length, not as a C string, so the embedded NUL cases
    // reach readPlaylist intact.
    EXPECT_EQ(readPlaylist(r.text.data(), (int)r.text.size(), "http://h/dir/list.pls", entries),
              r.expected);
    // The entries are copied into a vector so gtest can compare them and print them as a list.
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.end()), r.entries);
}

std::string manyEntries()
{
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < 100000; ++i)
        text +=
            "#EXTINF:-1,Station " + std::to_string(i) + "\nhttp://h/" + std::to_string(i) + "\n";
    return text;
}

std::vector<std::string> numbered(int count)
{
    std::vector<std::string> addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back("http://h/" + std::to_string(i));
    return addresses;
}

// Relative M3U lines are resolved against the playlist address: "song one.mp3" becomes
// dir/song%20one.mp3, "../" climbs out of dir, "//other" keeps the scheme, and "?q=1" replaces the
// query on list.pls. M3U drops non-HTTP schemes while PLS keeps any value. PLS wins over M3U lines
// in the same text, and its entries go by number: repeats and empty values are passed over. An HLS
// master playlist gives playlistHls and no entries.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadPlaylistTest,
    testing::Values(
        Reading{"m3u_address_in_upper_case", "HTTPS://H/S\n", playlistEntry, {"HTTPS://H/S"}},
        Reading{"m3u_hundred_thousand_entries_read_up_to_the_bound", manyEntries(), playlistEntry,
                numbered(mostPlaylistEntries)},
        Reading{"m3u_entry_of_twenty_kilobytes_passed_over",
                "http://h/" + std::string(20000, 'x') + "\nhttp://h/short\n",
                playlistEntry,
                {"http://h/short"}},
        Reading{"m3u_nul_ends_the_line",
                std::string("http://h/a\0junk\n", 16),
                playlistEntry,
                {"http://h/a"}},
        Reading{"m3u_relative_entries_against_the_playlist",
                "#EXTM3U\r\nsong one.mp3\r\n/live\r\n../up.aac\r\n//other/x\r\n?q=1\r\n",
                playlistEntry,
                {"http://h/dir/song%20one.mp3", "http://h/live", "http://h/up.aac",
                 "http://other/x", "http://h/dir/list.pls?q=1"}},
        Reading{"m3u_other_schemes_passed_over",
                "file:///etc/passwd\nftp://h/x\nmms://h/x\njavascript:alert(1)\nC:\\Music\\a.mp3\n"
                "rtsp://h/x\nhttp://h/ok\n",
                playlistEntry,
                {"http://h/ok"}},
        Reading{"binary_junk", std::string("\x00\xff\xfe\x01\x80\x81", 6), playlistNoEntry, {}},
        Reading{"pls_before_m3u_lines",
                "http://h/m3u\n[playlist]\nFile1=http://h/pls\n",
                playlistEntry,
                {"http://h/pls"}},
        Reading{
            "pls_keeps_any_value", "[playlist]\nFile1=ftp://h/x\n", playlistEntry, {"ftp://h/x"}},
        Reading{"pls_mirrors_in_the_order_of_their_numbers",
                "[playlist]\nNumberOfEntries=3\nFile2=http://h/2\nFile10=http://h/10\n"
                "File1=http://h/1\nTitle1=One\nFile2=http://h/second-two\nFile3=\n",
                playlistEntry,
                {"http://h/1", "http://h/2", "http://h/10"}},
        Reading{"pls_keys_in_any_letter_case",
                "[PlayList]\nnumberofentries=2\nfile1=http://h/1\nFILE2 = http://h/2\n",
                playlistEntry,
                {"http://h/1", "http://h/2"}},
        Reading{"pls_relative_entry",
                "[playlist]\nFile1=stream.mp3\n",
                playlistEntry,
                {"http://h/dir/stream.mp3"}},
        Reading{"reference_file",
                "[Reference]\r\nRef1=http://h/a?MSWMExt=.asf\r\nRef2=http://h/b\r\n",
                playlistEntry,
                {"http://h/a?MSWMExt=.asf", "http://h/b"}},
        Reading{"xspf_latin1_undeclared",
                "<playlist><trackList><track><location>http://h/caf\xe9</location></track>"
                "</trackList></playlist>",
                playlistEntry,
                {"http://h/caf\xc3\xa9"}},
        Reading{"xspf_every_track_in_order",
                "<playlist><trackList><track><location>http://h/1</location>"
                "<location>http://h/1b</location></track><track><title>none</title></track>"
                "<track><location>http://h/2</location></track></trackList></playlist>",
                playlistEntry,
                {"http://h/1", "http://h/1b", "http://h/2"}},
        Reading{"xspf_address_ends_at_its_first_blank",
                "<playlist><trackList><track><location> http://h:8000 extraparam=1 </location>"
                "</track></trackList></playlist>",
                playlistEntry,
                {"http://h:8000"}},
        Reading{"xspf_xml_base",
                "<playlist xml:base=\"http://base.example/radio/\"><trackList>"
                "<track><location>live.ogg</location></track>"
                "<track xml:base=\"sub/\"><location>b.ogg</location></track>"
                "</trackList></playlist>",
                playlistEntry,
                {"http://base.example/radio/live.ogg", "http://base.example/radio/sub/b.ogg"}},
        Reading{"xspf_relative_location_without_a_base",
                "<playlist><trackList><track><location>live.ogg</location></track></trackList>"
                "</playlist>",
                playlistEntry,
                {"http://h/dir/live.ogg"}},
        Reading{"asx_bare_ampersands",
                "<asx><entry><ref href=\"http://h/s?a=1&b=2&amp;c=3\"/>"
                "</entry></asx>",
                playlistEntry,
                {"http://h/s?a=1&b=2&c=3"}},
        Reading{
            "asx_entry_without_ref_then_one_with",
            "<ASX><ENTRY><TITLE>x</TITLE></ENTRY><ENTRY><REF HREF=\"http://h/2\"/></ENTRY></ASX>",
            playlistEntry,
            {"http://h/2"}},
        Reading{"asx_other_schemes_passed_over",
                "<asx><entry><ref href=\"mms://h/x\"/><ref href=\"http://h/y\"/></entry></asx>",
                playlistEntry,
                {"http://h/y"}},
        Reading{"xml_of_another_kind",
                "<rss><item><link>http://h/</link></item></rss>",
                playlistNoEntry,
                {}},
        Reading{"hls_master_playlist",
                "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nhttp://h/low.m3u8\n",
                playlistHls,
                {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Lines that are no addresses are relative entries only in what is known to be an M3U: by its
// first line, or by its address.
TEST(ReadPlaylist, RelativeLinesCountOnlyInAnM3u)
{
    // The text has no #EXTM3U line, so only the base address can mark it as M3U. The ending .m3u
    // or .m3u8 counts in any letter case and with a query after it; "answer" gives no entries.
    const std::string text = "Hello world\nsong.mp3\n";
    const struct {
        const char *base;
        std::vector<std::string> entries;
    } cases[] = {
        {"http://h/dir/answer", {}},
        {"http://h/dir/list.M3U?x=1", {"http://h/dir/Hello%20world", "http://h/dir/song.mp3"}},
        {"http://h/dir/list.m3u8", {"http://h/dir/Hello%20world", "http://h/dir/song.mp3"}},
    };
    for (const auto &c : cases) {
        PlaylistEntries entries;
        readPlaylist(text.data(), (int)text.size(), c.base, entries);
        EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.end()), c.entries) << c.base;
    }
}

TEST(EncodedAddress, EncodesWhatCannotStandInAnAddressOnly)
{
    // Space, the double quote, <, >, |, ` and the byte 0xE9 become uppercase %XX escapes. The
    // single quote, the existing %20 and the query's ? & = are left as they are.
    EXPECT_EQ(encodedAddress("http://h/a b\"c'd\xe9%20?x=1&y=<2>|`"),
              "http://h/a%20b%22c'd%E9%20?x=1&y=%3C2%3E%7C%60");
}
} // namespace
