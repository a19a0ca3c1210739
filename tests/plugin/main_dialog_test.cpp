// The main window: its widgets, the error and About boxes, leaving, the decoder word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "decoder.h"
#include "dialog_fixture.h"
#include "econfig.h"
#include "emessagebox.h"
#include "plugin.h"
#include "timer.h"

using testing_support::LogCapture;

namespace
{

const char *const threeStations = "<stations>"
                                  "<station name=\"Alpha\" url=\"http://a.example/a.pls\"/>"
                                  "<station name=\"Beta\" url=\"http://b.example/b.pls\"/>"
                                  "<station name=\"Gamma\" url=\"http://c.example/c.pls\"/>"
                                  "</stations>";

// Pins the whole layout of the main window: its title, client position and size, and each child's
// class, geometry, text, colour key, visibility and font, in the order the dialog creates its
// children.
TEST_F(DialogTest, EveryWidgetHasItsPlaceSizeTextKeyAndVisibility)
{
    writeStations(threeStations);
    QuenloDialog &d = makeDialog();
    EXPECT_EQ(d.getText(), "Quenlora v1.0...");
    EXPECT_EQ(d.getClientPosition().x(), 100);
    EXPECT_EQ(d.getClientPosition().y(), 110);
    EXPECT_EQ(d.getClientSize().width(), 510);
    EXPECT_EQ(d.getClientSize().height(), 280);

    // Stop shares its place with Close, and Minimise shares its place with Settings. Only one of
    // each pair is shown at a time: Close and Settings while nothing plays. The three value labels
    // start as "None".
    expectChildren(
        d, {
               {"eComboBox", 10, 10, 490, 30, "Alpha", "", true, "Blue.Regular", 24},
               {"eLabel", 10, 80, 110, 35, "Stream Title:", "", true, "Nimbus", 16},
               {"eLabel", 130, 80, 370, 35, "None", "", true, "Nimbus", 16},
               {"eLabel", 10, 100, 110, 35, "Stream Genre:", "", true, "Nimbus", 16},
               {"eLabel", 130, 100, 370, 35, "None", "", true, "Nimbus", 16},
               {"eLabel", 10, 120, 110, 35, "Current Song:", "", true, "Nimbus", 16},
               {"eLabel", 130, 120, 370, 35, "None", "", true, "Nimbus", 16},
               {"eButton", 10, 165, 94, 30, "Find stations", "", true, "Blue.Regular", 24},
               {"eButton", 108, 165, 94, 30, "Titles", "", true, "Blue.Regular", 24},
               {"eButton", 206, 165, 94, 30, "Move up", "", true, "Blue.Regular", 24},
               {"eButton", 304, 165, 94, 30, "Move down", "", true, "Blue.Regular", 24},
               {"eButton", 402, 165, 94, 30, "Remove", "", true, "Blue.Regular", 24},
               {"eButton", 20, 210, 110, 30, "Play", "green", true, "Blue.Regular", 24},
               {"eButton", 140, 210, 110, 30, "Stop", "red", false, "Blue.Regular", 24},
               {"eButton", 140, 210, 110, 30, "Close", "red", true, "Blue.Regular", 24},
               {"eButton", 260, 210, 110, 30, "Settings", "yellow", true, "Blue.Regular", 24},
               {"eButton", 260, 210, 110, 30, "Minimise", "yellow", false, "Blue.Regular", 24},
               {"eButton", 380, 210, 110, 30, "About", "blue", true, "Blue.Regular", 24},
               {"eStatusBar", 0, 250, 510, 30, "", "", true, "Nimbus", 18},
           });
    // Focus starts on the station chooser, with its first entry current, and a readable station
    // file opens no error box.
    EXPECT_EQ(d.getFocus(), chooser());
    EXPECT_EQ(chooser()->getCurrentIndex(), 0);
    EXPECT_TRUE(driver.modalRuns().empty()) << "no box when the station file is fine";
}

// setWidgetFont changes the point size only when the family matches exactly: "Blue.Regular"
// becomes 24 and "Nimbus" becomes 16. A different case, a trailing blank, a longer name or an
// empty family keeps the size it came with. In every case the family stays as set.
TEST_F(DialogTest, SetWidgetFontSizesByExactFamily)
{
    struct Case {
        const char *family;
        int size;
        int expected;
    } cases[] = {
        {"Blue.Regular", 20, 24},
        {"Nimbus", 20, 16},
        {"blue.regular", 20, 20},
        {"NIMBUS", 18, 18},
        {"Nimbus Sans", 18, 18},
        {"Blue.Regular ", 30, 30},
        {"", 12, 12},
    };
    for (const Case &c : cases) {
        eWidget widget;
        widget.setFont(gFont(c.family, c.size));
        setWidgetFont(&widget);
        EXPECT_EQ(widget.getFont().pointSize, c.expected) << '"' << c.family << '"';
        EXPECT_EQ(widget.getFont().family, c.family);
    }
}

// plugin_exec runs the whole program: the decoder's apid is set aside for the run and put back
// before the dialog is destroyed.
TEST_F(DialogTest, CloseEndsTheProgramAndTheDecoderWordIsRestored)
{
    writeStations(threeStations);
    // 0x44 is 68, the number the restore line in the log must show.
    Decoder::parms.apid = 0x44;
    LogCapture log;
    int apidWhileRunning = 0;
    // Records the apid when a modal run starts, so that the value seen during the run can be
    // checked after plugin_exec returns.
    driver.onModalRun([&](const eWidget &) { apidWhileRunning = Decoder::parms.apid; });
    // The two downs move focus off the chooser. Red still closes the program, so the result is -1.
    driver.press({"down", "down", "red"}); // focus elsewhere: the red key still closes
    const int result = plugin_exec(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(apidWhileRunning, 8190);
    EXPECT_EQ(Decoder::parms.apid, 0x44);
    // Each search starts past the previous hit, which fixes the order: the apid set to 8190, then
    // restored to 68, then the destructor's line.
    const int set = log.indexOf("apid 8190");
    const int restored = log.indexOf("apid 68", set + 1);
    const int destroyed = log.indexOf("QuenloDialog::~QuenloDialog - start/end");
    EXPECT_GE(set, 0);
    EXPECT_GT(restored, set);
    EXPECT_GT(destroyed, restored);
    EXPECT_TRUE(log.contains("QuenloDialog::QuenloDialog - start"));
    EXPECT_TRUE(log.contains("QuenloDialog::QuenloDialog - end"));
}

// With no station file, the constructor opens an error box. A quit pressed there must end
// plugin_exec within three seconds, with no main window run, and the apid is still restored.
TEST_F(DialogTest, QuitDuringTheErrorBoxBeforeTheMainRunEndsEverything)
{
    // No station file: the constructor's error box is open when the quit comes.
    Decoder::parms.apid = 0x21;
    driver.press({"quit"});
    const auto start = eMainloop::Clock::now();
    EXPECT_EQ(plugin_exec(nullptr), -1);
    // Bounds the time, so a run that went on waiting for further keys or for a timeout fails here.
    EXPECT_LT(eMainloop::Clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(Decoder::parms.apid, 0x21);
    ASSERT_EQ(driver.modalRuns().size(), 1u) << "the main run returned at once after the quit";
    EXPECT_EQ(driver.modalRuns()[0].title, "Error!");
}

// An empty error text changes nothing visible and opens no box. A real one goes both to the status
// bar and to a modal "Error!" box with flags 129.
TEST_F(DialogTest, SetErrorShowsTheTextInTheStatusAndInABox)
{
    writeStations(threeStations);
    QuenloDialog &d = makeDialog();
    d.setError("");
    EXPECT_EQ(statusBar()->getText(), "");
    EXPECT_TRUE(driver.modalRuns().empty());

    // The OK is queued before setError, because the box's modal run does not return until a key
    // closes it.
    driver.press({"ok"});
    d.setError("Can't connect!");
    EXPECT_EQ(statusBar()->getText(), "Can't connect!");
    ASSERT_EQ(driver.modalRuns().size(), 1u);
    EXPECT_EQ(driver.modalRuns()[0].title, "Error!");
    EXPECT_EQ(driver.modalRuns()[0].message, "Can't connect!");
    EXPECT_EQ(driver.modalRuns()[0].flags, 129);
    EXPECT_FALSE(driver.keysPending()) << "setError returned after the box took its OK";
}

// Blue opens About, OK closes it, and exit ends the main run. The About box is therefore the
// second modal run, after the main window's own.
TEST_F(DialogTest, AboutShowsTheFiveLinesAtItsPlace)
{
    writeStations(threeStations);
    makeDialog().show();
    driver.press({"blue", "ok", "exit"});
    dialog->exec();
    ASSERT_EQ(driver.modalRuns().size(), 2u);
    const auto &about = driver.modalRuns()[1];
    EXPECT_EQ(about.title, "About");
    EXPECT_EQ(about.flags, 17);
    EXPECT_EQ(about.x, 160);
    EXPECT_EQ(about.y, 130);
    // rfind from position 0 checks a prefix. The four newlines counted below mean exactly five
    // lines: the title, a blank line, Author, Home and Support.
    EXPECT_TRUE(about.message.rfind("Quenlora v1.0\n\nAuthor: ", 0) == 0) << about.message;
    EXPECT_NE(about.message.find("\nHome: "), std::string::npos);
    EXPECT_NE(about.message.find("\nSupport: "), std::string::npos);
    EXPECT_EQ(std::count(about.message.begin(), about.message.end(), '\n'), 4);
}

// The raw title holds a zero byte inside its length, and the label shows only the part before it.
TEST_F(DialogTest, NowPlayingSettersShowTheValueUpToAZeroByte)
{
    writeStations(threeStations);
    QuenloDialog &d = makeDialog();
    // sizeof counts the terminator, so one is taken off; this keeps the embedded zero and "hidden"
    // inside the eString's length.
    const char raw[] = "Artist\0hidden";
    eString title(raw, sizeof raw - 1), genre("Jazz"), name("Station One");
    d.setStreamTitle(title);
    d.setIcyGenre(genre);
    d.setIcyName(name);
    const auto children = d.getChildren();
    // Children 2, 4 and 6 are the value labels beside the three captions, following the layout
    // order checked above. The name setter fills the "Stream Title:" row.
    EXPECT_EQ(children[2]->getText(), "Station One");
    EXPECT_EQ(children[4]->getText(), "Jazz");
    EXPECT_EQ(children[6]->getText(), "Artist");
}

// Renders the window to an 80 by 24 text canvas. It checks captions, buttons and the help row,
// using a station name that carries a terminal control byte.
TEST_F(DialogTest, DrawsAt80By24WithEveryCaptionWholeAndNoWidgetOverAnother)
{
    // U+009B is the 8-bit CSI: legal in XML, a command to a terminal.
    writeStations("<s><station name=\"Evil\x9b[2J name\" url=\"u\"/></s>");
    ScreenCapture screenCapture(24, 80);
    const render::MemoryCanvas &canvas = screenCapture.canvas;
    makeDialog().show();
    screenCapture.turnTheLoop();
    const std::string screen = canvas.text();

    for (const char *caption : {"Stream Title:", "Stream Genre:", "Current Song:"}) {
        const auto at = canvas.find(caption);
        ASSERT_GE(at.first, 0) << caption << "\n" << screen;
        // Each value must start one column after its caption ends: the caption's column, plus its
        // length, plus the blank.
        EXPECT_EQ(canvas.rowText(at.first).find("None"),
                  canvas.rowText(at.first).find(caption) + strlen(caption) + 1)
            << "the value follows its caption on the same row after a blank\n"
            << screen;
    }
    EXPECT_NE(canvas.find("Stream Title:").first, canvas.find("Stream Genre:").first);
    EXPECT_NE(canvas.find("Stream Genre:").first, canvas.find("Current Song:").first);
    for (const char *text : {"Play", "Close", "Settings", "About"})
        EXPECT_GE(canvas.find(text).first, 0) << text << "\n" << screen;
    // Stop and Minimise are hidden while nothing plays, so neither may reach the screen.
    for (const char *text : {"Stop", "Minimise"})
        EXPECT_LT(canvas.find(text).first, 0) << text << "\n" << screen;
    // The control byte must appear on the canvas as the expected replacement sequence, with the
    // rest of the name kept around it.
    EXPECT_GE(canvas.find("Evil\xef\xbf\xbd[2J name").first, 0) << "control characters replaced";
    const auto play = canvas.find("Play");
    // The cell two columns before "Play" carries the button's colour key, which is green.
    EXPECT_EQ(canvas.styleAt(play.first, play.second - 2).colour, render::Colour::Green);
    // Row 23, the last, holds the key help.
    const auto help = canvas.rowText(23);
    EXPECT_NE(help.find("Esc"), std::string::npos);
    EXPECT_NE(help.find("F1/r"), std::string::npos);
}

// Changes are gathered and drawn in one flush when the loop turns. A change the screen cannot show
// causes no flush at all.
TEST_F(DialogTest, EveryVisibleChangeReachesTheScreenAndHiddenOnesDoNot)
{
    writeStations(threeStations);
    ScreenCapture screenCapture(24, 80);
    const render::MemoryCanvas &canvas = screenCapture.canvas;
    QuenloDialog &d = makeDialog();
    d.show();
    screenCapture.turnTheLoop();
    int flushes = canvas.flushCount();
    d.setStatus("Connecting...");
    d.setStatus("Locating Server...");
    EXPECT_EQ(canvas.flushCount(), flushes) << "drawn when the loop turns, not at each change";
    screenCapture.turnTheLoop();
    EXPECT_EQ(canvas.flushCount(), flushes + 1);
    EXPECT_GE(canvas.find("Locating Server...").first, 0);

    flushes = canvas.flushCount();
    // The entry is given to the chooser's list, which is closed, so appending it draws nothing.
    new eListBoxEntryText(chooser(), "Appended", nullptr);
    screenCapture.turnTheLoop();
    EXPECT_EQ(canvas.flushCount(), flushes) << "a row appended to a closed list draws nothing";
}

} // namespace

namespace
{

// An error text of seventeen words is longer than one row at 80 columns. It must wrap inside its
// box with every word visible.
TEST_F(DialogTest, LongErrorTextWrapsInsideItsBoxAt80By24)
{
    writeStations(threeStations);
    ScreenCapture screenCapture(24, 80);
    const render::MemoryCanvas &canvas = screenCapture.canvas;
    QuenloDialog &d = makeDialog();
    d.show();
    std::string shown;
    // The callback runs when a modal run has been drawn, copying the canvas while the error box is
    // still open.
    screenCapture.lookWhenARunIsDrawn(driver, [&] { shown = canvas.text(); });
    const std::string words[] = {"first",     "second",  "third",      "fourth",     "fifth",
                                 "sixth",     "seventh", "eighth",     "ninth",      "tenth",
                                 "eleventh",  "twelfth", "thirteenth", "fourteenth", "fifteenth",
                                 "sixteenth", "last"};
    std::string text;
    for (const std::string &word : words)
        text += word + " ";
    driver.press({"ok"});
    d.setError(text.c_str());
    // The box is drawn once its run has begun; every word must be on the screen then.
    driver.onModalRun(nullptr);
    ASSERT_FALSE(shown.empty());
    // Each word is looked for with a blank before it. A word cut apart at a wrap, or run into the
    // frame, would not be found.
    for (const std::string &word : words)
        EXPECT_NE(shown.find(" " + word), std::string::npos) << word << "\n" << shown;
}

// Keys queued together go to the run that is open when their turn comes. OK closes the error box,
// and red then closes the main window, leaving no key pending.
TEST_F(DialogTest, KeysQueuedTogetherReachTheWindowOpenWhenTheirTurnComes)
{
    // No station file: OK closes the constructor's error box; the red that follows it in the
    // same queue must wait for the main window's run instead of going to the closing box.
    driver.press({"ok", "red"});
    EXPECT_EQ(plugin_exec(nullptr), -1);
    ASSERT_EQ(driver.modalRuns().size(), 2u);
    EXPECT_EQ(driver.modalRuns()[0].title, "Error!");
    EXPECT_EQ(driver.modalRuns()[1].title, "Quenlora v1.0...");
    EXPECT_FALSE(driver.keysPending());
}

// The station last played is chosen again at the next start, as long as the list still has it.
TEST_F(DialogTest, TheStationLastPlayedIsChosenAgainAtTheNextStart)
{
    // Stations without addresses: Play ends at once, and red then closes.
    writeStations("<stations><station name=\"A\" url=\"\"/><station name=\"B\" url=\"\"/>"
                  "<station name=\"C\" url=\"\"/></stations>");
    // These keys choose the third station and press Play, and red then closes the program. The
    // choice is stored by name under the last-station key.
    driver.press({"ok", "down", "down", "ok", "green", "red"});
    EXPECT_EQ(plugin_exec(nullptr), -1);
    eString stored;
    // getKey returns 0 when the key exists.
    ASSERT_EQ(eConfig::instance()->getKey("/quenlora/laststation/name", stored), 0);
    EXPECT_EQ(stored, "C");

    // A new dialog reads the stored name and selects "C", at index 2.
    makeDialog();
    EXPECT_EQ(chooser()->getCurrentIndex(), 2);
    EXPECT_EQ(chooser()->getCurrent()->getText(), "C");
    dialog.reset();

    // With "C" gone from the list, the stored name matches no station, so the first one is chosen.
    writeStations("<stations><station name=\"A\" url=\"\"/><station name=\"B\" url=\"\"/>"
                  "</stations>");
    makeDialog();
    EXPECT_EQ(chooser()->getCurrentIndex(), 0) << "a station no longer listed: the first";
}

// A title of 300 characters on a 100 x 30 terminal: the song's rows end in an ellipsis, and the
// name's and the genre's rows, one each, keep the rows below them for the labels there.
TEST_F(DialogTest, LongTextsEndInAnEllipsisAndLeaveTheRowsBelowThem)
{
    writeStations(threeStations);
    ScreenCapture screenCapture(30, 100);
    const render::MemoryCanvas &canvas = screenCapture.canvas;
    QuenloDialog &d = makeDialog();
    d.show();
    std::string words;
    // Appends numbered words until there are at least 300 characters, and then cuts the text to
    // exactly 300.
    for (int i = 0; words.size() < 300; ++i)
        words += "word" + std::to_string(i) + " ";
    words = words.substr(0, 300);
    eString title = words, name = "Name " + words, genre = "Genre " + words;
    d.setStreamTitle(title);
    d.setIcyName(name);
    d.setIcyGenre(genre);
    screenCapture.turnTheLoop();

    std::vector<std::string> rows;
    for (int r = 0; r < canvas.rows(); ++r)
        rows.push_back(canvas.rowText(r));
    // Returns the first row that holds the text, or -1 if no row does.
    const auto rowWith = [&](const std::string &text) {
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].find(text) != std::string::npos)
                return static_cast<int>(r);
        return -1;
    };
    const std::string ellipsis = "\xe2\x80\xa6";
    const int nameRow = rowWith("Stream Title:");
    const int genreRow = rowWith("Stream Genre:");
    const int songRow = rowWith("Current Song:");
    ASSERT_GE(nameRow, 0) << canvas.text();
    // The three captions must sit on consecutive rows. This requires the name's and the genre's
    // values to be kept to one row each.
    ASSERT_EQ(genreRow, nameRow + 1) << canvas.text();
    ASSERT_EQ(songRow, genreRow + 1) << canvas.text();
    EXPECT_NE(rows[nameRow].find("Name word0"), std::string::npos) << canvas.text();
    EXPECT_NE(rows[genreRow].find("Genre word0"), std::string::npos) << canvas.text();
    // Both single-row values must be cut short with the ellipsis.
    for (int r : {nameRow, genreRow})
        EXPECT_NE(rows[r].find(ellipsis), std::string::npos) << canvas.text();
    // The song's text: one or two rows, the last ending in the ellipsis, nothing after them.
    const bool twoRows = rows[songRow + 1].find("word") != std::string::npos;
    // If the row after the song's row holds a word, the song took two rows. The ellipsis must then
    // be on the second row, and the row after it must hold no word.
    EXPECT_NE(rows[songRow + (twoRows ? 1 : 0)].find(ellipsis), std::string::npos) << canvas.text();
    EXPECT_EQ(rows[songRow + (twoRows ? 2 : 1)].find("word"), std::string::npos) << canvas.text();
}

// A box over the main window is framed on every side: its title row does not run on from the
// main window's text on the same row.
TEST_F(DialogTest, AnErrorBoxIsFramedApartFromTheWindowBehindIt)
{
    writeStations(threeStations);
    ScreenCapture screenCapture(24, 80);
    const render::MemoryCanvas &canvas = screenCapture.canvas;
    QuenloDialog &d = makeDialog();
    d.show();
    // Row and column of "Error!", left at -1 until the box is drawn.
    std::pair<int, int> title{-1, -1};
    wchar_t before = 0, above = 0;
    std::string shown;
    screenCapture.lookWhenARunIsDrawn(driver, [&] {
        shown = canvas.text();
        title = canvas.find("Error!");
        // Looks left and above only when those cells exist: a row above the title, and two columns
        // to its left.
        if (title.first > 0 && title.second > 1) {
            before = canvas.charAt(title.first, title.second - 2);
            above = canvas.charAt(title.first - 1, title.second - 2);
        }
    });
    driver.press({"ok"});
    d.setError("Can't connect!");
    driver.onModalRun(nullptr);
    ASSERT_GT(title.first, 0) << shown;
    // The cell two columns before the title must hold the frame's side, and the cell above that
    // one its corner. This keeps the title row apart from the main window's text.
    EXPECT_EQ(before, L'\u2502') << shown;
    EXPECT_EQ(above, L'\u250C') << shown;
}

} // namespace
