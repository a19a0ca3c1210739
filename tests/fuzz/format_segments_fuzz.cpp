// The output's table of formats under any order of decoded and played PCM, against a model
// kept here: what it holds in all, the format at the front, and how much may be taken in it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "format_segments.h"

namespace
{
void check(bool holds, const char *what)
{
    if (!holds) {
        fprintf(stderr, "format segments: %s\n", what);
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    FormatSegments segments;
    std::deque<std::pair<int, long>> model; // rate, bytes; front first
    while (input.remaining_bytes() > 0) {
        if (input.ConsumeBool() && !segments.full()) {
            // A decode call: PCM in one of a few formats.
            const int rate = 8000 * input.ConsumeIntegralInRange(1, 6);
            const int bytes = input.ConsumeIntegralInRange(0, 70000);
            const AudioFormat format{rate, 2, AudioFormat::SampleS16, 0};
            segments.added(bytes, format);
            if (bytes > 0) {
                while (!model.empty() && model.front().second == 0 && model.back().first != rate)
                    model.pop_front();
                if (!model.empty() && model.back().first == rate)
                    model.back().second += bytes;
                else
                    model.push_back({rate, bytes});
            }
        } else {
            // A device event: at most what the front's format allows.
            const int limit = segments.frontLimit();
            long took = input.ConsumeIntegralInRange(0, 70000);
            if (limit >= 0 && took > limit)
                took = limit;
            long held = 0;
            for (const auto &segment : model)
                held += segment.second;
            if (took > held)
                took = held;
            segments.taken(static_cast<int>(took));
            while (took > 0 && !model.empty()) {
                const long fromFront = took < model.front().second ? took : model.front().second;
                model.front().second -= fromFront;
                took -= fromFront;
                if (model.front().second == 0 && model.size() > 1)
                    model.pop_front();
            }
        }
        long held = 0;
        for (const auto &segment : model)
            held += segment.second;
        check(segments.held() == held, "the bytes held differ from what was added and taken");
        check(model.size() <= FormatSegments::capacity, "more formats than the table holds");
        if (!model.empty()) {
            check(segments.front() && segments.front()->sampleRate == model.front().first,
                  "the front's format is not the oldest PCM's");
            check(model.size() == 1 || segments.frontLimit() == model.front().second,
                  "the front may be taken past its end");
        }
    }
    return 0;
}
