// A stream source of another kind than the radio's own: a file's bytes at a given rate, with
// a title at the start. It shows that the player plays any source that keeps the contract.
#ifndef QUENLORA_TESTS_FILE_RATE_SOURCE_H
#define QUENLORA_TESTS_FILE_RATE_SOURCE_H

#include <algorithm>
#include <string>

#include "emainloop.h"
#include "stream_source.h"
#include "test_support.h"
#include "timer.h"

class FileRateSource : public StreamSource
{
public:
    // How often the bytes of one tick are handed over.
    static const int tickMs = 20;

    FileRateSource(const std::string &path, int bytesPerSecond, const std::string &type,
                   const std::string &title)
        : bytes(testing_support::readFile(path)), perTick(bytesPerSecond * tickMs / 1000),
          type(type), title(title), timer(eApp)
    {
        timer.timeout.connect([this] { tick(); });
    }

    void start(SourceListener *listener, eIOBuffer &audio) override
    {
        this->listener = listener;
        this->audio = &audio;
        listener->sourceConnecting();
        timer.start(tickMs, false);
    }
    void setReading(bool on) override
    {
        if (reading && !on)
            ++holds;
        reading = on;
    }
    void setReceiveBatch(int) override {}
    void finish() override { timer.stop(); }
    void stop() override { timer.stop(); }

    int holds = 0; // how often the player held the source back

private:
    void tick()
    {
        if (!begun) {
            begun = true;
            StreamHead head;
            head.contentType = type;
            head.name = "File Radio";
            listener->streamBegins(head, false);
            listener->metadataArrived("StreamTitle='" + title + "';");
        }
        if (!reading)
            return;
        const size_t piece = std::min(bytes.size() - sent, size_t(perTick));
        audio->write(bytes.data() + sent, static_cast<int>(piece));
        sent += piece;
        listener->audioArrived();
        if (sent == bytes.size()) {
            timer.stop();
            listener->streamEnded();
        }
    }

    std::string bytes;
    size_t sent = 0;
    int perTick;
    std::string type, title;
    eTimer timer;
    SourceListener *listener = nullptr;
    eIOBuffer *audio = nullptr;
    bool reading = true;
    bool begun = false;
};

#endif
