// The skin's windows in English and in German, as the screens show them: every button's caption
// whole inside its button, on the terminal at 80x24 and on the pixel display.
#include <gmock/gmock.h>

#include <libintl.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "emessagebox.h"
#include "finder_dialog.h"
#include "minimised_dialog.h"
#include "pixel_display.h"
#include "settings_dialog.h"
#include "text.h"

namespace
{

class ScreensTest : public DialogTest, public testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        // The catalogues the build makes, in the language of the test.
        setenv("LANGUAGE", GetParam(), 1);
        bindtextdomain("quenlora", QUENLORA_LOCALE_DIR);
        bind_textdomain_codeset("quenlora", "UTF-8");
        textdomain("quenlora");
        std::string error;
        ASSERT_TRUE(pixels.open(error)) << error;
    }
    void TearDown() override
    {
        unsetenv("LANGUAGE");
        textdomain("messages");
    }

    // Every button of the window shows its caption whole, on both screens (those shown only
    // while playing, in pixels).
    void expectWholeCaptions(eWidget &window, int minimumCaptions = 0)
    {
        window.show();
        ScreenCapture terminal(24, 80);
        terminal.painter.paint();
        // The title whole in its bar, on both screens.
        EXPECT_TRUE(pixels.fitTitle(window).whole) << GetParam() << ": " << window.getText();
        EXPECT_NE(terminal.canvas.find(window.getText()).first, -1) << terminal.canvas.text();
        int captions = 0;
        for (eWidget *button : driver.findAll("eButton", &window)) {
            const std::string caption = button->getText();
            if (caption.empty())
                continue; // the minimised bar's restoring button shows nothing
            ++captions;
            SCOPED_TRACE(std::string(GetParam()) + ": " + caption);
            EXPECT_TRUE(pixels.fitCaption(*button).whole);
            if (!button->isShown())
                continue;
            // A colour key's symbol before its caption; a button of no key shows its caption
            // after a blank (which tells it from the same word inside a label's text).
            const bool keyless = button->getShortcut().empty();
            const std::string symbol = keyless ? " " : "\u25CF ";
            const std::pair<int, int> at = terminal.canvas.find(symbol + caption);
            ASSERT_NE(at.first, -1) << terminal.canvas.text();
            // The cell after the caption is no part of another widget's text.
            const int end =
                at.second + (keyless ? 1 : 2) + render::cellWidth(render::displayText(caption));
            EXPECT_EQ(terminal.canvas.charAt(at.first, end), L' ') << terminal.canvas.text();
        }
        EXPECT_GT(captions, minimumCaptions);
        window.hide();
    }

    render::PixelDisplay pixels;
};

TEST_P(ScreensTest, EveryCaptionOfTheMainWindowShowsWhole)
{
    writeStations("<stations><station name=\"A\" url=\"http://127.0.0.1:1/\"/></stations>");
    expectWholeCaptions(makeDialog());
}

TEST_P(ScreensTest, EveryCaptionOfTheSettingsWindowShowsWhole)
{
    QuenloSettingsDialog settings;
    expectWholeCaptions(settings);
}

TEST_P(ScreensTest, EveryCaptionOfTheFinderShowsWhole)
{
    FinderDialog finder(nullptr);
    expectWholeCaptions(finder);
}

TEST_P(ScreensTest, TheMinimisedBarShowsItsInstructionWhole)
{
    QuenloMinimisedDialog bar;
    expectWholeCaptions(bar, -1);
}

TEST_P(ScreensTest, EveryCaptionOfTheMessageBoxesShowsWhole)
{
    eMessageBox question(dcgettext(nullptr,
                                   "Do you want to replace /var/etc/stations.xml?\nThe list it "
                                   "holds now is kept: the last row of the station list brings "
                                   "it back.",
                                   LC_MESSAGES),
                         dcgettext(nullptr, "Replace", LC_MESSAGES),
                         eMessageBox::btYes | eMessageBox::btNo | eMessageBox::iconQuestion);
    expectWholeCaptions(question);
    eMessageBox previous(dcgettext(nullptr,
                                   "Bring back the station list from before the last download?\n"
                                   "The list shown now is kept in its place.",
                                   LC_MESSAGES),
                         dcgettext(nullptr, "Previous list", LC_MESSAGES),
                         eMessageBox::btYes | eMessageBox::btNo | eMessageBox::iconQuestion);
    expectWholeCaptions(previous);
    eMessageBox error(dcgettext(nullptr, "Can't connect!", LC_MESSAGES), "Error!",
                      eMessageBox::btOK | eMessageBox::iconError);
    expectWholeCaptions(error);
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensTest, testing::Values("en", "de"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
