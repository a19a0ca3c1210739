// A playback run in a test box whose decoder and connection a test controls.
#ifndef QUENLORA_TESTS_RUN_FIXTURE_H
#define QUENLORA_TESTS_RUN_FIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "box_path_setup.h"
#include "dialog_fixture.h"
#include "stream_probe.h"

// A fixture for one StreamDecoder run: start() builds it over an HTTP source at port 1 of the
// loopback address, with a probe whose script stands in for its decoder.
class RunTest : public DialogTest
{
protected:
    RunTest() { boxpaths::setAudioDevice(box.write("dsp.pcm", "")); }
    ~RunTest() override
    {
        // The probe was made from *run, so it must go first; clearing the device path keeps later
        // tests off this box's file.
        probe.reset();
        run.reset();
        boxpaths::setAudioDevice("");
    }
    void start(int minBuffer, bool device = true, bool connection = true)
    {
        // With device false, the audio device is a path under the box that is never written.
        if (!device)
            boxpaths::setAudioDevice(box.file("missing/dsp"));
        writeStations("<stations><station name=\"A\" url=\"http://127.0.0.1:1/\"/></stations>");
        makeDialog();
        run = std::make_unique<StreamDecoder>(new HttpStreamSource("http://127.0.0.1:1/"),
                                              dialog.get(), minBuffer);
        probe = std::make_unique<StreamDecoderProbe>(*run);
        // Points into the probe, so it is valid only until the probe is reset.
        decoder = &probe->script(connection);
        driver.clearRecords();
    }
    std::vector<std::string> statuses() const { return driver.textsOf(statusBar()); }

    testing_support::LogCapture log;
    std::unique_ptr<StreamDecoder> run;
    std::unique_ptr<StreamDecoderProbe> probe;
    ScriptedDecoder *decoder = nullptr;
};

#endif
