// The response head read line by line, without a network: status lines, fields, and what the
// end of each block means for the transfer.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "response_head.h"

using net::ResponseHead;
using BlockEnd = ResponseHead::BlockEnd;

namespace
{
// A blank line in lines ends a block; "<proxy>" ends one that the client knows to be its
// proxy's answer to CONNECT.
struct Head {
    const char *name;
    // Fed in order, each with its line end still on, so that heads ending lines in CRLF and heads
    // ending them in a bare LF are both read through the same calls.
    std::vector<std::string> lines;
    // Compared with ElementsAreArray, so an extra or missing block end fails as well as a wrong
    // one.
    std::vector<BlockEnd> ends; // what each block's end made of it, in order
    // Status, reason and fields describe the last response only. The expectations show names
    // lowercased, values trimmed, and the fields of an earlier redirect or proxy block dropped.
    int code;
    std::string reason;
    net::HeaderFields fields;
};

// Found by gtest through argument-dependent lookup in this namespace, so a failing case is shown
// by its name rather than as a byte dump of the struct.
void PrintTo(const Head &value, std::ostream *out)
{
    *out << value.name;
}

class ResponseHeadTest : public testing::TestWithParam<Head>
{
};

TEST_P(ResponseHeadTest, ReadsTheLastResponsesHead)
{
    const Head &h = GetParam();
    ResponseHead head;
    std::vector<BlockEnd> ends;
    // Each blank line closes a block. endBlock then says whether another head follows (Interim,
    // Redirect, Tunnel) or this one was the answer (Final).
    for (const std::string &line : h.lines) {
        // The marker is tested first because it ends a block, yet it is not blank, so the blank
        // test would pass it to take as a field line.
        if (line == "<proxy>")
            ends.push_back(head.endBlock(true));
        else if (ResponseHead::isBlankLine(line))
            ends.push_back(head.endBlock());
        else
            head.take(line);
    }
    EXPECT_THAT(ends, testing::ElementsAreArray(h.ends));
    EXPECT_EQ(head.statusCode(), h.code);
    EXPECT_EQ(head.reason(), h.reason);
    EXPECT_EQ(head.fields(), h.fields);
    // Every case begins with a status line, so this holds for all of them.
    EXPECT_TRUE(head.statusLineSeen());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Heads, ResponseHeadTest, testing::Values(
    Head{"http_1_1", {"HTTP/1.1 200 OK\r\n", "Content-Type: audio/mpeg\r\n", "\r\n"},
         {BlockEnd::Final}, 200, "OK", {{"content-type", "audio/mpeg"}}},
    Head{"http_1_0_bare_line_ends", {"HTTP/1.0 200 OK\n", "icy-metaint:8192\n", "\n"},
         {BlockEnd::Final}, 200, "OK", {{"icy-metaint", "8192"}}},
    Head{"icy_200", {"ICY 200 OK\r\n", "icy-name: Loop FM\r\n", "icy-br:128\r\n", "\r\n"},
         {BlockEnd::Final}, 200, "OK", {{"icy-name", "Loop FM"}, {"icy-br", "128"}}},
    Head{"icy_refusal_with_a_reason_of_words", {"ICY 401 Service Unavailable\r\n", "\r\n"},
         {BlockEnd::Final}, 401, "Service Unavailable", {}},
    Head{"no_reason", {"HTTP/1.1 204\r\n", "\r\n"}, {BlockEnd::Final}, 204, "", {}},
    Head{"names_in_any_case_values_trimmed", {"HTTP/1.1 200 OK\r\n", "ICY-Genre :\t Jazz  \r\n", "\r\n"},
         {BlockEnd::Final}, 200, "OK", {{"icy-genre", "Jazz"}}},
    Head{"a_repeated_name_keeps_the_last_value", {"HTTP/1.1 200 OK\r\n", "icy-name: First\r\n", "icy-name: Second\r\n", "\r\n"},
         {BlockEnd::Final}, 200, "OK", {{"icy-name", "Second"}}},
    Head{"a_folded_line_continues_its_field", {"HTTP/1.1 200 OK\r\n", "icy-description: one\r\n", " two\r\n", "\tthree\r\n", "\r\n"},
         {BlockEnd::Final}, 200, "OK", {{"icy-description", "one two three"}}},
    Head{"lines_without_a_name_are_passed_over", {"HTTP/1.1 200 OK\r\n", "no colon here\r\n", ": no name\r\n", "\r: a return\r\n", "\r\n"},
         {BlockEnd::Final}, 200, "OK", {}},
    Head{"an_interim_answer_then_the_response", {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "a: 1\r\n", "\r\n"},
         {BlockEnd::Interim, BlockEnd::Final}, 200, "OK", {{"a", "1"}}},
    Head{"a_redirect_then_the_response", {"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "x: old\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "\r\n"},
         {BlockEnd::Redirect, BlockEnd::Final}, 200, "OK", {}},
    Head{"a_3xx_without_a_location_is_the_answer", {"HTTP/1.1 300 Multiple Choices\r\n", "\r\n"},
         {BlockEnd::Final}, 300, "Multiple Choices", {}},
    Head{"not_modified_is_the_answer_whatever_its_location", {"HTTP/1.1 304 Not Modified\r\n", "Location: /b\r\n", "\r\n"},
         {BlockEnd::Final}, 304, "Not Modified", {{"location", "/b"}}},
    Head{"the_proxys_connect_answer_then_the_servers", {"HTTP/1.1 200 Connection established\r\n", "Proxy-Agent: p\r\n", "<proxy>", "HTTP/1.1 404 Not Found\r\n", "\r\n"},
         {BlockEnd::Tunnel, BlockEnd::Final}, 404, "Not Found", {}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(ResponseHead, KnowsStatusLinesAndBlankLines)
{
    // A status line is told by its start: an uppercase HTTP/ with any version, or ICY followed by
    // a space. Lowercase http, and ICY run straight into the code, are refused.
    EXPECT_TRUE(ResponseHead::isStatusLine("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(ResponseHead::isStatusLine("HTTP/2 200\r\n"));
    EXPECT_TRUE(ResponseHead::isStatusLine("ICY 200 OK\r\n"));
    EXPECT_FALSE(ResponseHead::isStatusLine("ICY200 OK\r\n"));
    EXPECT_FALSE(ResponseHead::isStatusLine("http/1.1 200 OK\r\n"));
    EXPECT_FALSE(ResponseHead::isStatusLine("Content-Type: text/html\r\n"));
    // Only a bare line end, or nothing at all, is blank. A space before CRLF makes a line
    // non-blank, and so do two line ends, since a line holds one.
    for (const char *blank : {"", "\n", "\r\n"})
        EXPECT_TRUE(ResponseHead::isBlankLine(blank)) << blank;
    for (const char *line : {" \r\n", "a\r\n", "\r\n\r\n"})
        EXPECT_FALSE(ResponseHead::isBlankLine(line)) << line;
}

TEST(ResponseHead, ANewStatusLineForgetsTheLastResponse)
{
    ResponseHead head;
    // No blank line comes between the two status lines, yet the second still starts a new
    // response, so the 302's Location must be gone afterwards.
    head.take("HTTP/1.1 302 Found\r\n");
    head.take("Location: /b\r\n");
    head.take("HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(head.statusCode(), 200);
    EXPECT_TRUE(head.fields().empty());
    // A continuation line right after a status line belongs to no field.
    head.take(" stray\r\n");
    EXPECT_TRUE(head.fields().empty());
}
} // namespace
