// The titles heard: kept with their station and time across runs, shown from the main window,
// bounded, and safe whatever the stream calls a song.
#include <gmock/gmock.h>

#include <algorithm>

#include "loop_probe.h"
#include "playback_fixture.h"
#include "title_history.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using namespace testing_support;

namespace
{

class TitleHistoryTest : public PlaybackTest
{
protected:
    std::vector<std::string> songTexts() const
    {
        return driver.textsOf(driver.findAll("eLabel", dialog.get()).at(5));
    }
    std::vector<std::string> historyLines() const
    {
        std::vector<std::string> lines;
        for (const auto &event : driver.events())
            if (event.className == "eLabel" && event.text.find("\xc2\xb7") != std::string::npos)
                lines.push_back(event.text);
        return lines;
    }
};

TEST_F(TitleHistoryTest, TitlesHeardAreKeptWithTheirStationAndShownNewestFirstAfterARestart)
{
    const std::string mp3 = makeMp3({3});
    // Three titles, each for a third of the stream; a title with a tab, a line break and an
    // escape, as a stranger's server may send.
    station(playlistFor(streamOf(mp3, "metaint=4000&title_every=16000&titles=" +
                                          urlEncoded("First|Second\t\x1b[2Jx|Third"))));
    makeDialog();
    play();
    ASSERT_TRUE(
        driver.runUntil([&] { return !songTexts().empty() && songTexts().back() == "'Third'"; },
                        std::chrono::seconds(20)));
    stop();

    // Down to Find stations, Right to Titles, OK: the window of titles, newest first; Exit
    // closes it and Exit the main window.
    dialog.reset();
    driver.clearRecords();
    makeDialog();
    bool shown = false;
    LoopProbe probe([&] {
        if (!driver.find("eWindow", "Title history") || driver.keysPending())
            return false;
        shown = true;
        driver.press({"exit", "exit"});
        return true;
    });
    dialog->show();
    driver.press({"down", "right", "ok"});
    dialog->exec();
    ASSERT_TRUE(shown);
    const auto lines = historyLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(lines[0], HasSubstr("Third  \xc2\xb7  Test"));
    EXPECT_THAT(lines[1], HasSubstr("Second  [2Jx  \xc2\xb7  Test"));
    EXPECT_THAT(lines[2], HasSubstr("First  \xc2\xb7  Test"));
    const std::string kept = readFile(box.file("var/etc/quenlora-titles.txt"));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 3) << kept;
    EXPECT_EQ(kept.find('\x1b'), std::string::npos);
}

TEST_F(TitleHistoryTest, OnlyTheLastFiftyAreKeptAndAFileOfJunkLosesNothingElse)
{
    box.write("var/etc/quenlora-titles.txt",
              "not a line of the history\n2026-01-01 10:00\tOld station\tKept title\n\x01\x02\n");
    TitleHistory history;
    history.load();
    ASSERT_EQ(history.titles().size(), 1u);
    EXPECT_EQ(history.titles()[0].title, "Kept title");
    for (int i = 0; i < 60; ++i)
        history.add("Station", "Song " + std::to_string(i));
    history.add("Station", "Song 59"); // the same title again is no new one
    history.flush();
    TitleHistory again;
    again.load();
    ASSERT_EQ(again.titles().size(), 50u);
    EXPECT_EQ(again.titles().front().title, "Song 10");
    EXPECT_EQ(again.titles().back().title, "Song 59");
    EXPECT_EQ(again.titles().back().station, "Station");
}

// A title that changes hundreds of times a second is no write each: the titles go to the file
// together, once the delay has passed after the first one not yet written, and what is left
// unwritten goes when the history is closed.
TEST_F(TitleHistoryTest, TitlesAreWrittenTogetherAfterTheDelayAndOnTheWayOut)
{
    const std::string file = box.file("var/etc/quenlora-titles.txt");
    {
        TitleHistory history(200);
        for (int i = 0; i < 300; ++i)
            history.add("Flip FM", i % 2 ? "A" : "B");
        EXPECT_FALSE(fileExists(file)) << "written at once, in the stream's path";
        ASSERT_TRUE(driver.runUntil([&] { return fileExists(file); }, std::chrono::seconds(10)));
        const std::string written = readFile(file);
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), long(TitleHistory::mostTitles));

        history.add("Flip FM", "Last");
        EXPECT_EQ(readFile(file), written);
    }
    EXPECT_THAT(readFile(file), HasSubstr("\tFlip FM\tLast\n"));
}

} // namespace
