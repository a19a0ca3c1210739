// The settings window: its widgets, the stored buffer size in both directions, and the
// station file read again whenever the window closes.
#include <gmock/gmock.h>

#include "playback_fixture.h"
#include "settings_dialog.h"
#include "settings_fixture.h"
#include "stream_probe.h"

using testing::ElementsAre;
using testing_support::LogCapture;

namespace
{

// The list most tests start from; ClosingTest expects exactly these two rows before the window
// opens and none of them after.
const char *const twoStations = "<stations>"
                                "<station name=\"Alpha\" url=\"http://a.example/a.pls\"/>"
                                "<station name=\"Beta\" url=\"http://b.example/b.pls\"/>"
                                "</stations>";

TEST_F(SettingsTest, EveryWidgetHasItsPlaceSizeTextKeyAndFont)
{
    writeStations(twoStations);
    bool opened = false;
    bool mainShownMeanwhile = true;
    std::string focusedText;
    // Runs for each modal window the main window opens; the title check skips any other window, so
    // the EXPECTs inside run only for the settings window.
    driver.onModalRun([&](const eWidget &window) {
        if (window.getText() != "Settings...")
            return;
        opened = true;
        // Read while the settings window runs, so it records what shows meanwhile; it is checked
        // after the run, like the focus read next.
        mainShownMeanwhile = dialog->isShown();
        focusedText = window.getFocus() ? window.getFocus()->getText() : "(none)";
        EXPECT_EQ(window.getClientPosition().x(), 100);
        EXPECT_EQ(window.getClientPosition().y(), 110);
        EXPECT_EQ(window.getClientSize().width(), 510);
        EXPECT_EQ(window.getClientSize().height(), 280);

        // Each row gives a child's class, its position and size within the client area, its text,
        // its colour key (empty for none), then a flag and its font's name and size.
        expectChildren(
            window,
            {
                {"eLabel", 10, 20, 220, 30, "SHOUTcast download limit:", "", true, "Nimbus", 16},
                {"eNumber", 240, 20, 50, 30, "100", "", true, "Nimbus", 16},
                {"eLabel", 10, 60, 220, 30, "Minimum buffer size (KB):", "", true, "Nimbus", 16},
                {"eNumber", 240, 60, 50, 30, "8", "", true, "Nimbus", 16},
                {"eLabel", 10, 100, 220, 30, "Directory:", "", true, "Nimbus", 16},
                {"eComboBox", 240, 100, 200, 30, "SHOUTcast", "", true, "Blue.Regular", 24},
                {"eLabel", 10, 140, 220, 30, "Reconnect after a drop:", "", true, "Nimbus", 16},
                {"eComboBox", 240, 140, 200, 30, "No", "", true, "Blue.Regular", 24},
                {"eLabel", 10, 180, 490, 30,
                 "Press download button to download SHOUTcast playlist.", "", true, "Nimbus", 16},
                {"eButton", 20, 210, 110, 30, "OK", "green", true, "Blue.Regular", 24},
                {"eButton", 140, 210, 110, 30, "Download", "yellow", true, "Blue.Regular", 24},
                {"eStatusBar", 0, 250, 510, 30, "", "", true, "Nimbus", 18},
            });
        const auto children = window.getChildren();
        ASSERT_EQ(children.size(), 12u);
        // The casts rely on the children keeping the order of the rows above: index 1 is the limit
        // field and index 3 the buffer field, so a widget added before them breaks the casts.
        const auto *limit = static_cast<const eNumber *>(children[1]);
        const auto *buffer = static_cast<const eNumber *>(children[3]);
        EXPECT_EQ(limit->getMinimum(), 1);
        EXPECT_EQ(limit->getMaximum(), 300);
        EXPECT_EQ(buffer->getMinimum(), 1);
        // The buffer field counts kilobytes, so 64 here is the 65536 bytes StoredSizeTest expects
        // as the largest stored size.
        EXPECT_EQ(buffer->getMaximum(), 64);
    });
    LogCapture log;
    // Yellow opens the settings window, the first exit closes it, and the second leaves the main
    // window.
    runMainWindow({"yellow", "exit", "exit"});

    ASSERT_TRUE(opened) << "Settings opened no window";
    EXPECT_FALSE(mainShownMeanwhile);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(focusedText, "100") << "the download limit has the focus";
    EXPECT_TRUE(settingsStatusTexts().empty()) << "no status text when the window opens";
    // Each search starts from the index found before it, so the three lines must come in this
    // order: the constructor's start and end, then the destructor.
    const int start = log.indexOf("QuenloSettingsDialog::QuenloSettingsDialog - start");
    const int end = log.indexOf("QuenloSettingsDialog::QuenloSettingsDialog - end", start);
    const int gone = log.indexOf("QuenloSettingsDialog::~QuenloSettingsDialog - start/end", end);
    EXPECT_GE(start, 0);
    EXPECT_GT(end, start);
    EXPECT_GT(gone, end);
    EXPECT_EQ(storedBufferSize(), "(none)") << "Exit stores nothing";
}

struct StoredSize {
    const char *name;
    const char *config; // the config file's text, or null for none
    const char *shown;  // the buffer field when the window opens
    const char *stored; // the stored value after OK
};

// Prints the row by its name, so a failing case is named rather than dumped as bytes.
void PrintTo(const StoredSize &value, std::ostream *out)
{
    *out << value.name;
}

class StoredSizeTest : public SettingsTest, public testing::WithParamInterface<StoredSize>
{
};

TEST_P(StoredSizeTest, ShowsInKilobytesAndOkStoresTheFieldInBytes)
{
    const StoredSize &c = GetParam();
    writeStations(twoStations);
    if (c.config)
        storeConfig(c.config);
    std::string shown;
    driver.onModalRun([&](const eWidget &window) {
        if (window.getText() == "Settings...")
            shown = driver.findAll("eNumber", &window).at(1)->getText();
    });
    // Yellow opens the window, green is OK, exit leaves the main window.
    runMainWindow({"yellow", "green", "exit"});
    EXPECT_EQ(shown, c.shown);
    // Worked through: 1536 bytes shows as 1 (whole kilobytes only) and OK stores 1 times 1024;
    // nothing stored, 0 or a word shows the default 8 and stores 8192; -4096 shows the minimum 1
    // and stores 1024.
    EXPECT_EQ(storedBufferSize(), c.stored);
    int read = 0;
    // Reads the value back through eConfig as well, which must return 0 and give the same number.
    EXPECT_EQ(eConfig::instance()->getKey("/quenlora/minbuffersize", read), 0);
    EXPECT_EQ(std::to_string(read), c.stored) << "the store itself holds the new value";
}

// A stored value below 1024 gives the field 0, which it shows as its minimum, 1; one above
// 65536 shows as the maximum, 64.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StoredSizeTest,
    testing::Values(
        StoredSize{"nothing_stored", nullptr, "8", "8192"},
        StoredSize{"zero", "/quenlora/minbuffersize=0\n", "8", "8192"},
        StoredSize{"not_a_number", "/quenlora/minbuffersize=lots\n", "8", "8192"},
        StoredSize{"one_and_a_half_kb", "/quenlora/minbuffersize=1536\n", "1", "1024"},
        StoredSize{"sixteen_kb", "/quenlora/minbuffersize=16384\n", "16", "16384"},
        StoredSize{"largest", "/quenlora/minbuffersize=65536\n", "64", "65536"},
        StoredSize{"one_byte", "/quenlora/minbuffersize=1\n", "1", "1024"},
        StoredSize{"under_a_kb", "/quenlora/minbuffersize=1023\n", "1", "1024"},
        StoredSize{"above_the_field", "/quenlora/minbuffersize=131072\n", "64", "65536"},
        StoredSize{"largest_int", "/quenlora/minbuffersize=2147483647\n", "64", "65536"},
        StoredSize{"negative", "/quenlora/minbuffersize=-4096\n", "1", "1024"}),
    [](const auto &info) { return std::string(info.param.name); });

// The keys are pressed inside the settings window after it opens, and must close it themselves
// with green or exit.
struct StoredReconnect {
    const char *name;
    const char *config;            // the config file's text, or null for none
    std::vector<std::string> keys; // in the settings window
    const char *shown;             // the chooser when the window opens
    const char *stored;            // the stored value afterwards
};

void PrintTo(const StoredReconnect &value, std::ostream *out)
{
    *out << value.name;
}

class StoredReconnectTest : public SettingsTest, public testing::WithParamInterface<StoredReconnect>
{
};

// The chooser below the fields; OK stores a choice that differs from what is stored, and only
// then: a value it cannot read stays in the file as it was.
TEST_P(StoredReconnectTest, TheChooserShowsAndOkStoresTheChoice)
{
    const StoredReconnect &c = GetParam();
    writeStations(twoStations);
    if (c.config)
        storeConfig(c.config);
    std::string shown;
    driver.onModalRun([&](const eWidget &window) {
        if (window.getText() == "Settings...")
            shown = driver.findAll("eComboBox", &window).at(1)->getText();
    });
    // Yellow opens the settings window before the case's keys, and the final exit leaves the main
    // window.
    std::vector<std::string> keys = {"yellow"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back("exit");
    runMainWindow(keys);
    EXPECT_EQ(shown, c.shown);
    // Reads the file itself, so a value kept as it was shows here exactly; an absent key reads as
    // (none).
    eConfig::Store store(box.file("var/etc/quenlora.conf"));
    EXPECT_EQ(store.get("/quenlora/reconnect").value_or("(none)"), c.stored);
}

// Focus starts on the limit field, so three downs pass the buffer field and the directory chooser
// to reach the reconnect chooser, and ok on it lets the next keys choose.
const std::vector<std::string> toReconnect = {"down", "down", "down", "ok"};

// From No, down chooses Yes; from Yes, up chooses No; the ok after the move takes the choice and
// green presses OK.
std::vector<std::string> chooseReconnect(const char *move)
{
    std::vector<std::string> keys = toReconnect;
    keys.insert(keys.end(), {move, "ok", "green"});
    return keys;
}

// In exit_stores_nothing Yes is chosen but the window is left with exit, so the file gets no key;
// yes and 2 both show as No, as nothing stored does.
INSTANTIATE_TEST_SUITE_P(
    Choices, StoredReconnectTest,
    testing::Values(
        StoredReconnect{"nothing_stored_is_no", nullptr, {"green"}, "No", "(none)"},
        StoredReconnect{"yes_is_stored_as_one", nullptr, chooseReconnect("down"), "No", "1"},
        StoredReconnect{"one_shows_yes", "/quenlora/reconnect=1\n", {"green"}, "Yes", "1"},
        StoredReconnect{"no_is_stored_as_zero", "/quenlora/reconnect=1\n", chooseReconnect("up"),
                        "Yes", "0"},
        StoredReconnect{"exit_stores_nothing",
                        nullptr,
                        {"down", "down", "down", "ok", "down", "ok", "exit"},
                        "No",
                        "(none)"},
        StoredReconnect{
            "a_word_is_no_and_stays", "/quenlora/reconnect=yes\n", {"green"}, "No", "yes"},
        StoredReconnect{"two_is_no_and_stays", "/quenlora/reconnect=2\n", {"green"}, "No", "2"}),
    [](const auto &info) { return std::string(info.param.name); });

// The digits go into the buffer field in order, and stored is the bytes OK writes.
struct Typed {
    const char *name;
    std::vector<std::string> digits; // typed into the buffer field
    const char *stored;
};

void PrintTo(const Typed &value, std::ostream *out)
{
    *out << value.name;
}

class TypedSizeTest : public SettingsTest, public testing::WithParamInterface<Typed>
{
};

TEST_P(TypedSizeTest, OkStoresTheTypedSize)
{
    writeStations(twoStations);
    // Down moves the focus from the download limit to the buffer field before the digits are
    // typed.
    std::vector<std::string> keys = {"yellow", "down"};
    keys.insert(keys.end(), GetParam().digits.begin(), GetParam().digits.end());
    keys.insert(keys.end(), {"green", "exit"});
    runMainWindow(keys);
    EXPECT_EQ(storedBufferSize(), GetParam().stored);
}

// Worked through: 1 then 6 gives 16 KB, stored as 16384; 5 gives 5120; 99 is held at the maximum
// 64 and stores 65536; 0 is raised to the minimum 1 and stores 1024.
INSTANTIATE_TEST_SUITE_P(Typing, TypedSizeTest,
                         testing::Values(Typed{"sixteen", {"1", "6"}, "16384"},
                                         Typed{"one_digit", {"5"}, "5120"},
                                         Typed{"above_the_maximum", {"9", "9"}, "65536"},
                                         Typed{"zero", {"0"}, "1024"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The captions name the directory chosen: SHOUTcast's, or Radio Browser's once it is chosen
// (or stored).
TEST_F(SettingsTest, TheCaptionsNameTheDirectoryChosen)
{
    // The first label is the limit's caption and the last the instruction line under the fields.
    const auto captions = [&](const eWidget &window) {
        const auto labels = driver.findAll("eLabel", &window);
        return std::vector<std::string>{labels.at(0)->getText(), labels.back()->getText()};
    };
    {
        QuenloSettingsDialog settings;
        EXPECT_EQ(captions(settings),
                  (std::vector<std::string>{"SHOUTcast download limit:",
                                            "Press download button to download SHOUTcast "
                                            "playlist."}));
        // Choosing the second directory in the first chooser changes both captions while the
        // window stays open.
        static_cast<eComboBox *>(driver.findAll("eComboBox", &settings).at(0))->setCurrent(1, true);
        EXPECT_EQ(captions(settings),
                  (std::vector<std::string>{"Radio Browser limit:",
                                            "Press download button to download the Radio "
                                            "Browser list."}));
    }
    // A stored directory sets the captions as the window is built, with no choice made in it.
    storeConfig("/quenlora/directory=radiobrowser\n");
    QuenloSettingsDialog stored;
    EXPECT_EQ(captions(stored).at(0), "Radio Browser limit:");
}

TEST_F(SettingsTest, ExitKeepsTheStoredSizeAndTheLimitIsNeverStored)
{
    writeStations(twoStations);
    storeConfig("# the box's settings\n/quenlora/minbuffersize=1536\n");
    std::vector<std::string> limitShown;
    driver.onModalRun([&](const eWidget &window) {
        if (window.getText() == "Settings...")
            limitShown.push_back(driver.findAll("eNumber", &window).at(0)->getText());
    });
    // Typed and left with Exit; then a limit of 250 and OK; then opened once more.
    runMainWindow({"yellow", "down", "3", "2", "exit", "yellow", "2", "5", "0", "green", "yellow",
                   "exit", "exit"});
    // Three openings: the first types 32 into the buffer field and leaves with exit, the second
    // types 250 into the limit and presses OK, the third only looks; the limit shows 100 each
    // time, so 250 was never kept.
    EXPECT_THAT(limitShown, ElementsAre("100", "100", "100"));
    // The 1536 in the file shows as 1 KB, so OK in the second opening writes 1024 and the 32 typed
    // before exit is gone; the comment line stays as it was.
    EXPECT_EQ(testing_support::readFile(box.file("var/etc/quenlora.conf")),
              "# the box's settings\n/quenlora/minbuffersize=1024\n")
        << "OK stored the buffer size alone";
}

// Settings that cannot be written (here: the file's folder is gone) keep the window open with
// what was chosen, and say so; OK once they can be written stores and closes.
TEST_F(SettingsTest, OkSaysSoWhenTheSettingsCannotBeWrittenAndStaysOpen)
{
    writeStations(twoStations);
    const std::string folder = box.file("var/etc/settings");
    const std::string file = folder + "/quenlora.conf";
    // The settings go to a file inside a folder that does not exist yet, so the first OK cannot
    // write.
    config::useFile(file);
    int opened = 0;
    driver.onModalRun([&](const eWidget &window) {
        // The folder is made only when the window opens a second time, so the second OK finds it
        // and stores 16 KB as 16384.
        if (window.getText() == "Settings..." && ++opened == 2) {
            EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        }
    });
    // OK fails and Exit leaves; then OK once more in a window opened again.
    runMainWindow(
        {"yellow", "down", "1", "6", "green", "exit", "yellow", "down", "1", "6", "green", "exit"});
    EXPECT_EQ(opened, 2) << "the first OK closed the window";
    EXPECT_THAT(settingsStatusTexts(), testing::Contains("The settings could not be saved."));
    EXPECT_EQ(testing_support::readFile(file), "/quenlora/minbuffersize=16384\n");
}

class ClosingTest : public SettingsTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(ClosingTest, ReadsTheStationFileAgain)
{
    writeStations(twoStations);
    // The station file changes while the settings window is open, so only reading it again on
    // closing can show Gamma.
    driver.onModalRun([&](const eWidget &window) {
        if (window.getText() == "Settings...")
            writeStations("<stations><station name=\"Gamma\" url=\"http://c.example/\"/>"
                          "</stations>");
    });
    makeDialog();
    EXPECT_THAT(rowTexts(), ElementsAre("Alpha", "Beta"));
    runMainWindow({"yellow", GetParam(), "exit"});
    EXPECT_THAT(rowTexts(), ElementsAre("Gamma"));
    EXPECT_EQ(chooser()->getCurrentIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ClosingTest, testing::Values("green", "exit"));

TEST_F(SettingsTest, TheChosenStationStaysChosenWhenTheNewListHasIt)
{
    writeStations("<stations><station name=\"Alpha\" url=\"http://a.example/\"/>"
                  "<station name=\"Beta\" url=\"http://b.example/\"/></stations>");
    // Beta moves from row 1 to row 2 here, so the chooser has to follow the station, not its
    // index.
    std::string next = "<stations><station name=\"New\" url=\"http://n.example/\"/>"
                       "<station name=\"Alpha\" url=\"http://a.example/\"/>"
                       "<station name=\"Beta\" url=\"http://b.example/\"/></stations>";
    // Captures next by reference, so each opening writes whatever next holds at that moment.
    driver.onModalRun([&](const eWidget &window) {
        if (window.getText() == "Settings...")
            writeStations(next);
    });
    makeDialog();
    // Beta chosen (right on the closed chooser), then the settings window.
    runMainWindow({"right", "yellow", "exit", "exit"});
    EXPECT_THAT(rowTexts(), ElementsAre("New", "Alpha", "Beta"));
    EXPECT_EQ(chooser()->getCurrentIndex(), 2);
    EXPECT_EQ(chooser()->getText(), "Beta");

    // A list without it: the first row, as before.
    next = "<stations><station name=\"Other\" url=\"http://o.example/\"/></stations>";
    runMainWindow({"yellow", "exit", "exit"});
    EXPECT_EQ(chooser()->getCurrentIndex(), 0);
    EXPECT_EQ(chooser()->getText(), "Other");
}

TEST_F(PlaybackTest, TheNextPlayUsesTheSizeStoredInTheSettingsWindow)
{
    station(playlistFor(streamOf(testing_support::makeMp3({1}))));
    makeDialog();
    // The keys move to the buffer field, type 16 and press OK in the window that selecting the
    // Settings button opens.
    driver.press({"down", "1", "6", "green"});
    button("Settings")->selected.emit();
    play();
    // The run that play started, taken from the dialog; null means play made no run.
    StreamDecoder *run = StreamDecoderProbe::runOf(*dialog);
    ASSERT_NE(run, nullptr);
    // 16 KB typed in the window becomes 16384 bytes in the run's minimum buffer.
    EXPECT_EQ(StreamDecoderProbe(*run).minBuffer(), 16384);
}

} // namespace
