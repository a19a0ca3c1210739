/*
 * Feeds metadata block texts through a probe into a started run, then checks the stream title and
 * URL the run keeps, the three now-playing rows and the "unknown tag" lines in the log. Each Block
 * row lists its texts in arrival order. The expected values keep the value's quotes as the parser
 * leaves them. A text that is not in pair form becomes the whole title. A separate test checks
 * that the name and genre rows stay empty when the sink gets no headers.
 */
#include <gmock/gmock.h>

#include "run_fixture.h"

using testing::ElementsAre;

namespace
{
// One case of the table: a name for the output, the texts fed in, and what the run must keep and
// log afterwards.
struct Block {
    const char *name;
    std::vector<std::string> texts;   // blocks in order
    std::string title, url;           // what the run keeps
    std::vector<std::string> unknown; // "unknown tag" lines logged
};

// Lets gtest print a parameter as its name only, so a failure names the row rather than dumping
// its strings.
void PrintTo(const Block &value, std::ostream *out)
{
    *out << value.name;
}

class MetadataTest : public RunTest, public testing::WithParamInterface<Block>
{
};

TEST_P(MetadataTest, PairsBecomeTheSongLine)
{
    const Block &b = GetParam();
    start(8192);
    // The headers fill the first two now-playing rows; the third row is the title the metadata
    // texts set.
    probe->sinkWithHeaders({{"icy-name", "Loop FM"}, {"icy-genre", "Jazz"}});
    // Texts go in one after another, so a later block can keep, replace or clear what an earlier
    // one set.
    for (const auto &text : b.texts)
        probe->metaData(text);
    EXPECT_EQ(probe->streamTitle(), b.title);
    EXPECT_EQ(probe->streamUrl(), b.url);
    // The title row shows the kept title exactly, quotes included, e.g. "'Artist - Song'" for the
    // first row.
    EXPECT_THAT(nowPlaying(), ElementsAre("Loop FM", "Jazz", b.title));
    std::vector<std::string> unknown;
    // rfind with position 0 only matches at the start, so this keeps just the lines that begin
    // with the prefix.
    for (const auto &line : log.lines())
        if (line.rfind("unknown tag: ", 0) == 0)
            unknown.push_back(line);
    EXPECT_EQ(unknown, b.unknown);
}

// The rows show that a blank after ';' becomes part of the next key, so " StreamUrl" is logged as
// unknown and the URL stays empty. An unquoted last pair without ';' leaves the earlier title,
// while a quoted one replaces it. Each case is named after its row.
INSTANTIATE_TEST_SUITE_P(
    Blocks, MetadataTest,
    testing::Values(
        Block{"title_and_empty_url",
              {"StreamTitle='Artist - Song';StreamUrl='';"},
              "'Artist - Song'",
              "''",
              {}},
        Block{"not_in_pair_form_blank", {" StreamTitle='x';"}, " StreamTitle='x';", "", {}},
        Block{"not_in_pair_form_lower_case", {"streamTitle='x';"}, "streamTitle='x';", "", {}},
        Block{"empty_block_clears_the_song", {"StreamTitle='a';", ""}, "", "", {}},
        Block{"stream_alone_keeps_the_title", {"StreamTitle='a';", "Stream"}, "'a'", "", {}},
        Block{"quoted_last_pair_without_semicolon",
              {"StreamTitle='a';", "StreamTitle='b'"},
              "'b'",
              "",
              {}},
        Block{"unquoted_last_pair_without_semicolon",
              {"StreamTitle='a';", "StreamTitle=b"},
              "'a'",
              "",
              {}},
        Block{"semicolon_inside_the_quotes",
              {"StreamTitle='Simon & Garfunkel; Live';StreamUrl='u';"},
              "'Simon & Garfunkel; Live'",
              "'u'",
              {}},
        Block{"quotes_inside_the_quotes",
              {"StreamTitle='Guns N' Roses - Don't Cry';"},
              "'Guns N' Roses - Don't Cry'",
              "",
              {}},
        Block{"pair_form_inside_the_quotes", {"StreamTitle='a;b=c';"}, "'a;b=c'", "", {}},
        Block{"unquoted_value_runs_to_the_semicolon",
              {"StreamTitle=Rock;StreamUrl=u;"},
              "Rock",
              "u",
              {}},
        Block{"unclosed_quote_runs_to_the_semicolon", {"StreamTitle='Rock;"}, "'Rock", "", {}},
        Block{"equals_stays_in_the_title", {"StreamTitle='a=b';"}, "'a=b'", "", {}},
        Block{"blank_after_semicolon_is_part_of_the_key",
              {"StreamTitle='a'; StreamUrl='u';"},
              "'a'",
              "",
              {"unknown tag:  StreamUrl = 'u'"}},
        Block{"other_stream_key",
              {"StreamNext='x';StreamTitle='t';"},
              "'t'",
              "",
              {"unknown tag: StreamNext = 'x'"}},
        Block{"block_without_title_keeps_the_earlier",
              {"StreamTitle='a';", "StreamUrl='u';"},
              "'a'",
              "'u'",
              {}}),
    [](const auto &info) { return std::string(info.param.name); });

// With no headers at all, the name and genre rows are empty strings rather than "None", while the
// title still comes from the metadata.
TEST_F(RunTest, WithoutHeadersNameAndGenreAreEmpty)
{
    start(8192);
    probe->sinkWithHeaders({});
    probe->metaData("StreamTitle='t';");
    EXPECT_THAT(nowPlaying(), ElementsAre("", "", "'t'"));
}
} // namespace
