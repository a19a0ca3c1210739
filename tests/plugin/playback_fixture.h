// A main window whose station plays from the loopback radio server into a capture file.
#ifndef QUENLORA_TESTS_PLAYBACK_FIXTURE_H
#define QUENLORA_TESTS_PLAYBACK_FIXTURE_H

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "box_path_setup.h"
#include "dialog_fixture.h"
#include "events.h"
#include "radio.h"
#include "stream_probe.h"

// Cut when the test ends, however it ends: the events outlive it.
struct ScopedConnection {
    ScopedConnection(sigc::connection connection) : connection(connection) {}
    ~ScopedConnection() { connection.disconnect(); }
    sigc::connection connection;
};

// The rate and channels of each set-up of the device while it lives.
struct DeviceFormats {
    DeviceFormats()
        : connection(audio::events().configured.connect([this](const AudioFormat &format) {
              seen.push_back({format.sampleRate, format.channels});
          }))
    {
    }
    std::vector<std::pair<int, int>> seen;
    ScopedConnection connection;
};

class PlaybackTest : public DialogTest
{
protected:
    PlaybackTest() : server(box.path())
    {
        device = box.file("dsp.pcm");
        box.write("dsp.pcm", "");
        boxpaths::setAudioDevice(device);
    }
    ~PlaybackTest() override
    {
        dialog.reset(); // ends the run while the device path is still set
        boxpaths::setAudioDevice("");
    }

    // One station whose playlist address is the server's path (or any address given whole).
    void station(const std::string &playlist)
    {
        std::string xml = "<stations><station name=\"Test\" url=\"";
        for (char c : playlist)
            xml += c == '&'   ? std::string("&amp;")
                   : c == '"' ? std::string("&quot;")
                              : std::string(1, c);
        writeStations(xml + "\"/></stations>");
    }
    // A playlist on the server that points at the stream path given.
    std::string playlistFor(const std::string &streamPath) const
    {
        return server.url("pls?to=" + testing_support::urlEncoded(streamPath));
    }
    std::string streamOf(const std::string &mp3, const std::string &options = "") const
    {
        return "stream?mp3=" + testing_support::urlEncoded(mp3) +
               (options.empty() ? "" : "&" + options);
    }

    // Presses Play on the window; the station is looked up on the main loop.
    void pressPlay() { button("Play")->selected.emit(); }
    // Presses Play and waits (10 s at most) for "Playing...": how long it took, printed with
    // what, or nothing when it did not come.
    std::optional<std::chrono::milliseconds> timeFromPlayToPlaying(const std::string &what)
    {
        const auto began = std::chrono::steady_clock::now();
        pressPlay();
        if (!driver.runUntil([&] { return status() == "Playing..."; }, std::chrono::seconds(10)))
            return std::nullopt;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - began);
        std::cout << "from Play to Playing" << what << ": " << took.count() << " ms\n";
        return took;
    }
    // Presses Play and turns the loop until the lookup has ended: a run has started, or the
    // window offers Play again.
    void play()
    {
        pressPlay();
        driver.runUntil(
            [&] { return StreamDecoderProbe::runOf(*dialog) || button("Play")->isShown(); },
            std::chrono::seconds(20));
    }
    void stop() { button("Stop")->selected.emit(); }

    std::vector<std::string> statusTexts() const { return driver.textsOf(statusBar()); }
    // Turns the loop until the log holds line (or the limit passes).
    bool waitForLog(const std::string &line, int seconds = 20)
    {
        return driver.runUntil([&] { return log.contains(line); }, std::chrono::seconds(seconds));
    }
    std::string captured() const { return testing_support::readFile(device); }
    // Makes the device a FIFO in the box (for a reader at the sound card's pace); its path.
    std::string useFifoDevice()
    {
        device = box.file("dsp.fifo");
        EXPECT_EQ(mkfifo(device.c_str(), 0600), 0);
        boxpaths::setAudioDevice(device);
        return device;
    }

    testing_support::LogCapture log;
    testing_support::RadioServer server;
    std::string device;
};

#endif
