// The Radio Browser directory's answer made into a station file, whatever the answer holds: a
// file it writes is a station file of at most the limit of playable stations, and costs no
// more than a small multiple of the answer's size (an answer that declares entities is no
// answer); one it refuses is left as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_box.h"
#include "radio_browser.h"
#include "station_file.h"
#include "test_support.h"

namespace
{
void check(bool holds, const char *what)
{
    if (!holds) {
        fprintf(stderr, "directory answer: %s\n", what);
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int limit = input.ConsumeIntegralInRange(1, 500);
    const std::string answer = input.ConsumeRemainingBytesAsString();
    const std::string path = FuzzBox::instance().write("var/etc/answer.xml", answer);
    if (!convertRadioBrowserAnswer(path.c_str(), limit)) {
        check(testing_support::readFile(path) == answer, "a refused answer was changed");
        return 0;
    }
    const std::string written = testing_support::readFile(path);
    // Each station's attributes are escaped copies of the answer's text, its address twice at
    // most (as the name of a station without one): six bytes ("&quot;") for each byte, twice,
    // and the file's own frame.
    check(written.size() <= 12 * answer.size() + 4096, "a station file far larger than its answer");
    eString error;
    XMLTreeParser *parser = parseStationFile(path.c_str(), path.c_str(), true, error);
    check(parser != nullptr, "a station file that does not parse");
    const int playable = countPlayableStations(parser->RootNode());
    delete parser;
    check(playable >= 1 && playable <= limit, "a count of stations outside the limit");
    return 0;
}
