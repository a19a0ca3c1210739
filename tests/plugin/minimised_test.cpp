// Minimise: the bar stands in for the main window while the stream plays on, and OK brings
// the window back as it was.
#include <gmock/gmock.h>

#include "net_settings.h"
#include "playback_fixture.h"
#include "realtime_reader.h"
#include "stream_probe.h"
#include "timer.h"

using testing::ElementsAre;
using namespace testing_support;

namespace
{

// Compared exactly against the bar's text, and also used to find the bar among open windows while
// an error box is up.
const char *const barTitle = "Quenlora - Press OK Button To Restore...";

// The buttons of the main window that are offered.
std::vector<std::string> shownButtons(const gui::TestDriver &driver, const eWidget *window)
{
    std::vector<std::string> texts;
    for (const eWidget *button : driver.findAll("eButton", window))
        if (button->isShown())
            texts.push_back(button->getText());
    return texts;
}

// The Minimise press only returns once the bar's modal run has ended. So everything checked inside
// onModalRun happens while the bar is up, and everything after it happens once the window is back.
TEST_F(PlaybackTest, TheBarIsATitleBelowTheMainWindowAndOkRestoresIt)
{
    station(
        playlistFor(streamOf(makeMp3({10}), "metaint=8192&titles=Song&burst=65536&rate=16000")));
    makeDialog();
    play();
    ASSERT_TRUE(driver.runUntil([&] { return status() == "Playing..."; }));
    // Kept to prove afterwards that restoring did not start a new run.
    StreamDecoder *run = StreamDecoderProbe::runOf(*dialog);
    const auto rows = rowTexts();

    // Starts true, so the check below also fails if the modal callback never ran.
    bool mainShownMeanwhile = true;
    // Runs when the bar's modal loop begins, which is the only moment the main window can be seen
    // hidden.
    driver.onModalRun([&](const eWidget &bar) {
        mainShownMeanwhile = dialog->isShown();
        EXPECT_EQ(bar.getText(), barTitle);
        EXPECT_EQ(bar.getClientPosition().x(), 100);
        EXPECT_EQ(bar.getClientPosition().y(), 550);
        EXPECT_EQ(bar.getClientSize().width(), 510);
        // A height of 0 leaves the bar as a title line with no client area.
        EXPECT_EQ(bar.getClientSize().height(), 0);
        const auto children = bar.getChildren();
        // The bar's one child is an empty, zero-sized button with the focus, so an OK press lands
        // on it and closes the bar.
        ASSERT_EQ(children.size(), 1u);
        EXPECT_STREQ(children[0]->className(), "eButton");
        EXPECT_EQ(children[0]->getText(), "");
        EXPECT_EQ(children[0]->getSize().width(), 0);
        EXPECT_EQ(children[0]->getSize().height(), 0);
        EXPECT_EQ(bar.getFocus(), children[0]);
        // Restoring reads nothing again.
        writeStations("<stations><station name=\"Other\" url=\"http://o.example/\"/></stations>");
        // Ends the bar's modal run, and with it the emit below.
        driver.press({"ok"});
    });
    button("Minimise")->selected.emit();

    EXPECT_FALSE(mainShownMeanwhile);
    // Exactly one modal run: the bar, with no other window opened on the way.
    ASSERT_EQ(driver.modalRuns().size(), 1u);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_THAT(shownButtons(driver, dialog.get()),
                ElementsAre("Find stations", "Titles", "Move up", "Move down", "Remove", "Stop",
                            "Minimise"));
    EXPECT_EQ(StreamDecoderProbe::runOf(*dialog), run) << "the same run plays on";
    // Had the restore reloaded the stations, the rows would now show the "Other" station written
    // during the bar.
    EXPECT_EQ(rowTexts(), rows);
    // The bar's constructor must log its start and end in that order, and its destructor only
    // after both.
    const int start = log.indexOf("QuenloMinimisedDialog::QuenloMinimisedDialog - start");
    const int end = log.indexOf("QuenloMinimisedDialog::QuenloMinimisedDialog - end", start);
    EXPECT_GE(start, 0);
    EXPECT_GT(end, start);
    EXPECT_GT(log.indexOf("QuenloMinimisedDialog::~QuenloMinimisedDialog - start/end", end), end);
    // The capture must still grow after the restore, so the run is still writing to the device.
    const size_t before = captured().size();
    EXPECT_TRUE(driver.runUntil([&] { return captured().size() > before; }));
    stop();
}

TEST_F(PlaybackTest, TheDeviceNeverRunsDryWhileTheBarIsUp)
{
    allowModalRunsFor(90000);
    const std::string mp3 = makeMp3({20});
    // The PCM mpg123 makes of the same file: the length the reader waits for and the bytes it must
    // match.
    const std::string expected = mpg123Pcm(mp3);
    station(playlistFor(streamOf(mp3, "metaint=16000&titles=A&burst=65536&rate=16000&chunk=1460")));
    // Reads the FIFO at CD pace, counting each time it found nothing ready as an underrun.
    RealTimeReader reader(useFifoDevice(), cdBytesPerSecond, expected.size());
    makeDialog();
    play();
    ASSERT_TRUE(
        driver.runUntil([&] { return status() == "Playing..."; }, std::chrono::seconds(10)));
    const int underrunsBefore = reader.underruns();
    const size_t consumedBefore = reader.consumed();

    // The bar's modal loop keeps the main loop turning, so this timer still fires and presses OK
    // eight seconds into the bar.
    eTimer restore(eApp);
    restore.timeout.connect([&] { driver.press({"ok"}); });
    restore.start(8000);
    button("Minimise")->selected.emit();
    const size_t playedWhileMinimised = reader.consumed() - consumedBefore;
    EXPECT_EQ(reader.underruns(), underrunsBefore) << "the device ran dry while the bar was up";
    // Eight seconds at 176,400 bytes a second, less what the reader's 10 ms steps leave.
    EXPECT_GT(playedWhileMinimised, 7 * 176400u);

    // After the bar, the run must still play to its end with no new underrun, and match mpg123
    // byte for byte.
    ASSERT_TRUE(waitForLog("ok, everything played..", 30));
    EXPECT_TRUE(driver.runUntil([&] { return reader.consumed() >= expected.size(); }));
    EXPECT_EQ(reader.underruns(), underrunsBefore);
    EXPECT_TRUE(samePcm(reader.pcm(), expected));
}

TEST_F(PlaybackTest, AnErrorMeanwhileOpensItsBoxOverTheBarWhichStaysUntilOk)
{
    // Shorter answer and idle limits make the stalled body fail within seconds. The saved settings
    // are put back once the bar has closed.
    const net::Settings saved = net::settings();
    net::settings().idleMs = 1500;
    net::settings().answerMs = 1500;
    // The playlist file points at a path whose body stalls after the headers.
    box.write("list.pls", "[playlist]\nFile1=" + server.url("stall_body") + "\n");
    station(server.url("files/list.pls"));
    makeDialog();
    play();

    // The box takes its OK at once; half a second later the bar, alone again, takes its own.
    bool barShownUnderTheBox = false;
    bool barShownAfterTheBox = false;
    eTimer afterTheBox(eApp);
    // Fires half a second after the error box took its OK. It records whether the bar alone is
    // showing again, then closes it.
    afterTheBox.timeout.connect([&] {
        const eWidget *bar = driver.find("eWindow", barTitle);
        barShownAfterTheBox = !driver.find("eMessageBox") && bar && bar->isShown();
        driver.press({"ok"});
    });
    // The bar's own modal run also comes through here; only the error box is acted on.
    driver.onModalRun([&](const eWidget &window) {
        if (window.getText() != "Error!")
            return;
        const eWidget *bar = driver.find("eWindow", barTitle);
        barShownUnderTheBox = bar && bar->isShown();
        driver.press({"ok"});
        afterTheBox.start(500);
    });
    button("Minimise")->selected.emit();
    net::settings() = saved;

    // The bar comes first, and the error box opens while the bar is still up.
    ASSERT_EQ(driver.modalRuns().size(), 2u);
    EXPECT_EQ(driver.modalRuns()[0].title, barTitle);
    EXPECT_EQ(driver.modalRuns()[1].title, "Error!");
    EXPECT_EQ(driver.modalRuns()[1].message, "Stream failed: no answer");
    EXPECT_TRUE(barShownUnderTheBox);
    EXPECT_TRUE(barShownAfterTheBox);
    EXPECT_TRUE(dialog->isShown());
    // The status line keeps the error text that was set while the window was hidden.
    EXPECT_EQ(status(), "Stream failed: no answer") << "the status set meanwhile shows";
    EXPECT_THAT(shownButtons(driver, dialog.get()),
                ElementsAre("Find stations", "Titles", "Move up", "Move down", "Remove", "Stop",
                            "Minimise"));
    stop();
    EXPECT_EQ(status(), "Stopped.");
}

} // namespace
