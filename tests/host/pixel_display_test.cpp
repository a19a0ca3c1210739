// The display in pixels: text of any script shows, text never leaves its window, and a hostile
// server's long text costs what can show of it to draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chooser_window.h"
#include "ecombobox.h"
#include "elabel.h"
#include "emessagebox.h"
#include "ewindow.h"
#include "keys.h"
#include "pixel_display.h"
#include "surface_pixels.h"
#include "test_support.h"

namespace
{

class PixelDisplayTest : public testing_support::BoxTest
{
protected:
    // The whole display.
    std::vector<Uint32> picture()
    {
        display.paint();
        return testing_support::pixelsOf(display.surface());
    }

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(display.open(error)) << error;
    }

    // A shown window at the main window's place with one label in it, 35 pixels high.
    eLabel *labelInWindow(eWindow &window, int x, int y, int width)
    {
        window.move(ePoint(100, 70));
        window.resize(eSize(510, 320));
        auto *label = new eLabel(&window);
        label->move(ePoint(x, y));
        label->resize(eSize(width, 35));
        window.show();
        return label;
    }

    render::PixelDisplay display;
};

std::string repeated(const std::string &piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A 4 KB title without a blank, or a 64 KB status text, is drawn as far as it shows, the same
// as its beginning alone.
TEST_F(PixelDisplayTest, ALongLineShowsAsItsBeginning)
{
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"one word", repeated("x", 65536)},
        {"words", repeated("ab ", 20000)},
        {"Latin-1", repeated("\xe9", 4080)},
        {"UTF-8", repeated("\xc3\xa9", 4080)},
    };
    eWindow window(0);
    eLabel *label = labelInWindow(window, 130, 120, 370);
    for (const Case &c : cases) {
        label->setText(c.text);
        const std::vector<Uint32> whole = picture();
        label->setText(c.text.substr(0, 1200));
        EXPECT_TRUE(picture() == whole) << c.name;
        label->setText("");
        EXPECT_FALSE(picture() == whole) << c.name << ": the text is drawn";
    }
    window.hide();
}

// The main window's labels are 35 pixels high, 20 apart: a long text in one stops above the
// next, whose rows of pixels stay as they are without it.
TEST_F(PixelDisplayTest, ALabelsLinesStopAboveTheLabelBelowIt)
{
    eWindow window(0);
    eLabel *upper = labelInWindow(window, 130, 80, 370);
    auto *lower = new eLabel(&window);
    lower->move(ePoint(130, 100));
    lower->resize(eSize(370, 35));
    // The main window's face: two of its lines fit in 35 pixels.
    upper->setFont(gFont("Nimbus", 16));
    lower->setFont(gFont("Nimbus", 16));
    const int width = gui::Desktop::width;
    const auto rowsOf = [&](const std::vector<Uint32> &all, int y) {
        return std::vector<Uint32>(all.begin() + y * width, all.begin() + (y + 1) * width);
    };
    const std::vector<Uint32> empty = picture();
    lower->setText("Jazg");
    const std::vector<Uint32> withLower = picture();
    std::vector<int> lowerRows; // the rows of pixels the lower label's text takes
    for (int y = 0; y < gui::Desktop::height; ++y)
        if (rowsOf(withLower, y) != rowsOf(empty, y))
            lowerRows.push_back(y);
    ASSERT_FALSE(lowerRows.empty());
    lower->setText("");
    upper->setText(repeated("word ", 60));
    const std::vector<Uint32> longText = picture();
    EXPECT_FALSE(longText == empty) << "the text is drawn";
    for (int y : lowerRows)
        EXPECT_TRUE(rowsOf(longText, y) == rowsOf(empty, y))
            << "drawn over the label below, row " << y;
    window.hide();
}

// An open list lies over the widgets below its chooser, and over the window's edge: what they
// show does not change the picture while it is open.
TEST_F(PixelDisplayTest, AnOpenListCoversWhatLiesBelowItsChooser)
{
    eWindow window(0);
    eComboBox *chooser = testing_support::placeChooserWithRows(window, 50);
    auto *label = new eLabel(&window);
    label->move(ePoint(10, 80));
    label->resize(eSize(370, 35));
    auto *lower = new eLabel(&window);
    lower->move(ePoint(20, 200));
    lower->resize(eSize(300, 35));
    window.show();
    chooser->handleKey(gui::KeyOk);
    ASSERT_TRUE(chooser->isOpen());
    ASSERT_GT(chooser->shownRows(), 9) << "the rows reach below the window";

    label->setText("Stream Title: with a long text under the list");
    lower->setText("Playing...");
    const std::vector<Uint32> covered = picture();
    label->setText("");
    lower->setText("");
    EXPECT_TRUE(picture() == covered) << "a widget below the chooser is drawn over its list";

    chooser->handleKey(gui::KeyExit);
    EXPECT_FALSE(picture() == covered) << "the closed list uncovers them";
    window.hide();
}

// A message box shows the lines of its text that fit; the rest is never laid out.
TEST_F(PixelDisplayTest, AHugeMessageShowsTheLinesThatFit)
{
    const std::string huge = "error: 503 (" + repeated("ab ", 20000) + ")";
    std::vector<Uint32> whole, start;
    {
        eMessageBox box(huge, "Error!", eMessageBox::btOK | eMessageBox::iconError);
        box.show();
        whole = picture();
        box.hide();
    }
    {
        eMessageBox box(huge.substr(0, 3000), "Error!", eMessageBox::btOK | eMessageBox::iconError);
        box.show();
        start = picture();
        box.hide();
    }
    EXPECT_TRUE(whole == start);
}

// A title in a script or of symbols that the widget's own face lacks is drawn with a face that
// has them, in every font family of the skin.
TEST_F(PixelDisplayTest, EveryScriptAndEmojiShowsInEveryFace)
{
    struct Case {
        const char *name;
        const char *text;
    } cases[] = {
        {"Hebrew", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
        {"Arabic", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
        {"emoji", "\U0001F3B5\U0001F3B8\U0001F941"},
        {"symbols", "\u266B \u2605 \u2764"},
    };
    eWindow window(0);
    eLabel *label = labelInWindow(window, 130, 120, 370);
    for (const char *family : {"Regular", "Nimbus", "Blue.Regular"}) {
        label->setFont(gFont(family, 20));
        label->setText("");
        const std::vector<Uint32> blank = picture();
        for (const Case &c : cases) {
            label->setText(c.text);
            const std::vector<Uint32> shown = picture();
            int drawn = 0;
            for (size_t i = 0; i < shown.size(); ++i)
                drawn += shown[i] != blank[i];
            EXPECT_GT(drawn, 40) << c.name << " in " << family << ": drawn as blanks";
        }
    }
    window.hide();
}

// Hebrew reads from right to left: of "alef, blanks, bet" the bet shows at the line's start,
// on the left, where a bet alone shows.
TEST_F(PixelDisplayTest, RightToLeftScriptsShowRightToLeft)
{
    eWindow window(0);
    eLabel *label = labelInWindow(window, 10, 10, 480);
    const int left = window.getClientPosition().x() + 10;
    const int top = window.getClientPosition().y() + 10;
    // The first 14 columns of the line's pixels.
    auto lineStart = [&](const char *text) {
        label->setText(text);
        const std::vector<Uint32> shown = picture();
        std::vector<Uint32> start;
        for (int y = top; y < top + 35; ++y)
            for (int x = left; x < left + 14; ++x)
                start.push_back(shown[static_cast<size_t>(y) * gui::Desktop::width + x]);
        return start;
    };
    const std::vector<Uint32> bet = lineStart("\u05d1");
    EXPECT_TRUE(lineStart("\u05d0          \u05d1") == bet) << "the line starts with its alef";
    EXPECT_FALSE(lineStart("\u05d0") == bet);
    window.hide();
}

// A title far longer than the window is cut inside it: nothing right of the window's edge
// changes.
TEST_F(PixelDisplayTest, ALongTitleStaysInsideItsWindow)
{
    eWindow window(0);
    window.move(ePoint(100, 70));
    window.resize(eSize(510, 320));
    auto *label = new eLabel(&window);
    // As the main window's song line does, the label reaches past the window's edge.
    label->move(ePoint(120, 120));
    label->resize(eSize(500, 35));
    window.show();
    label->setText("");
    const std::vector<Uint32> blank = picture();
    const int windowRight = window.getClientPosition().x() + window.getClientSize().width();
    for (const std::string &title : {repeated("Long title ", 400), repeated("x", 4000),
                                     repeated("\u05e9\u05dc\u05d5\u05dd ", 800)}) {
        label->setText(title);
        const std::vector<Uint32> shown = picture();
        int outside = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            outside +=
                static_cast<int>(i % gui::Desktop::width) >= windowRight && shown[i] != blank[i];
        EXPECT_EQ(outside, 0) << title.substr(0, 20);
        EXPECT_FALSE(shown == blank);
    }
    window.hide();
}

} // namespace
