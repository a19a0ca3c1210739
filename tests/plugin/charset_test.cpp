// Titles, names and genres arrive from the network in UTF-8 or in Latin-1, undeclared: from the
// ICY sink to the main window's labels, both show as the same text on every screen.
#include <gtest/gtest.h>

#include "dump.h"
#include "pixel_display.h"
#include "run_fixture.h"
#include "surface_pixels.h"

namespace
{
struct Encoded {
    const char *name;
    std::string title; // the bytes of "Café Über" in the stream
};

// The sink's bytes for one metadata block after 16 bytes of audio.
std::string framed(const std::string &block)
{
    std::string body(16, 'a');
    const int length = (static_cast<int>(block.size()) + 15) / 16;
    body += static_cast<char>(length);
    body += block;
    body.resize(16 + 1 + length * 16, '\0');
    return body;
}

class CharsetTest : public RunTest
{
protected:
    // Plays the title through the sink, with the genre in the same encoding.
    void deliver(const std::string &title, const std::string &genre)
    {
        start(8192);
        dialog->show();
        scHTTPStream *sink = probe->sinkWithHeaders(
            {{"icy-name", "Radio " + genre}, {"icy-genre", genre}, {"icy-metaint", "16"}});
        const std::string body = framed("StreamTitle='" + title + "';");
        sink->haveData((void *)body.data(), static_cast<int>(body.size()));
    }

    // The song line as the terminal shows it at 80x24.
    std::string terminalSongLine()
    {
        ScreenCapture capture(24, 80);
        gui::Desktop::instance().getPainter()->paint();
        const auto at = capture.canvas.find("Current Song:");
        return at.first < 0 ? "" : capture.canvas.rowText(at.first);
    }

    // The song label's line of the widget tree that --screen none prints.
    std::string dumpedSongLine()
    {
        const std::string tree = render::dumpWidgetTree();
        const size_t label = tree.find("\"Current Song:\"");
        const size_t value = tree.find('\n', label) + 1;
        return label == std::string::npos ? "" : tree.substr(value, tree.find('\n', value) - value);
    }

    // The whole display in pixels.
    std::vector<Uint32> pixels()
    {
        render::PixelDisplay display;
        std::string error;
        EXPECT_TRUE(display.open(error)) << error;
        display.paint();
        return testing_support::pixelsOf(display.surface());
    }
};

TEST_F(CharsetTest, Latin1AndUtf8ShowAsTheSameText)
{
    const std::string utf8Title = "Caf\xC3\xA9 \xC3\x9C"
                                  "ber",
                      latin1Title = "Caf\xE9 \xDC"
                                    "ber";
    const std::string utf8Genre = "S\xC3\xBC\xC3\x9F", latin1Genre = "S\xFC\xDF";

    deliver(utf8Title, utf8Genre);
    EXPECT_EQ(nowPlaying(),
              (std::vector<std::string>{"Radio " + utf8Genre, utf8Genre, "'" + utf8Title + "'"}));
    const std::string fromUtf8 = terminalSongLine();
    const std::string utf8Dump = dumpedSongLine();
    const std::vector<Uint32> utf8Pixels = pixels();
    probe.reset();
    run.reset();
    dialog.reset();

    deliver(latin1Title, latin1Genre);
    // The labels keep the bytes as they came; the screens decide how to show them.
    EXPECT_EQ(nowPlaying()[2], "'" + latin1Title + "'");
    const std::string fromLatin1 = terminalSongLine();
    EXPECT_NE(fromUtf8.find("Current Song: 'Caf\xC3\xA9 \xC3\x9C"
                            "ber'"),
              std::string::npos)
        << fromUtf8;
    EXPECT_EQ(fromLatin1, fromUtf8);
    EXPECT_NE(utf8Dump.find("\"'Caf\xC3\xA9 \xC3\x9C"
                            "ber'\""),
              std::string::npos)
        << utf8Dump;
    EXPECT_EQ(dumpedSongLine(), utf8Dump);
    const std::vector<Uint32> latin1Pixels = pixels();
    EXPECT_TRUE(latin1Pixels == utf8Pixels) << "the two encodings draw different pictures";
    probe.reset();
    run.reset();
    dialog.reset();

    // The pictures do show the text: a title without the accents draws another one.
    deliver("Cafe Uber", latin1Genre);
    EXPECT_FALSE(pixels() == latin1Pixels);
}

} // namespace
