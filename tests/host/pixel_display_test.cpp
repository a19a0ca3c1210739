// The display in pixels: a hostile server's long text costs what can show of it to draw.
#include <gtest/gtest.h>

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
    window.move(ePoint(100, 70));
    window.resize(eSize(510, 320));
    auto *label = new eLabel(&window);
    label->move(ePoint(130, 120));
    label->resize(eSize(370, 35));
    window.show();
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

} // namespace
