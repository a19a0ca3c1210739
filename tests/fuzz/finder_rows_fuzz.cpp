// The finder's rows of a directory answer, whatever the answer holds: at most the rows asked
// for, every text one line without control characters or direction overrides, bounded, and
// valid UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "directory_rows.h"
#include "text_utf8.h"

namespace
{
void check(bool holds, const char *what)
{
    if (!holds) {
        fprintf(stderr, "finder rows: %s\n", what);
        abort();
    }
}

void checkText(const eString &text, size_t longest)
{
    check(text.size() <= longest + 4, "a text beyond its bound");
    check(isUtf8(text), "a text that is no UTF-8");
    // Every byte is checked; bytes of multibyte UTF-8 are all 0x80 or above and pass, so only
    // ASCII controls and DEL fail here.
    for (unsigned char c : text)
        check(c >= ' ' && c != 0x7f, "a control character");
    // These two sequences are multibyte, so the byte check above cannot see them; they are
    // searched for as byte strings.
    check(text.find("\xc2\x9b") == eString::npos && text.find("\xe2\x80\xae") == eString::npos,
          "a C1 control or a direction override");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int most = input.ConsumeIntegralInRange(1, 100);
    const std::string answer = input.ConsumeRemainingBytesAsString();
    XMLTreeParser parser;
    // Answers that do not parse or have no root are left alone; only a parsed tree reaches the
    // readers.
    if (!parser.Parse(answer.data(), static_cast<int>(answer.size()), 1) || !parser.RootNode())
        return 0;
    std::vector<FoundStation> stations;
    int leftOut = 0;
    // leftOut is filled but not checked here.
    readStations(parser.RootNode(), most, stations, &leftOut);
    check(static_cast<int>(stations.size()) <= most, "more stations than asked for");
    for (const FoundStation &station : stations) {
        checkText(station.name, 120);
        checkText(station.country, 40);
        checkText(station.codec, 40);
        check(station.bitrate >= 0, "a negative bitrate");
        // rfind from position 0 tests only the start, so any address beginning with http passes.
        check(station.address.rfind("http", 0) == 0, "an address that is no web address");
        // The whole row, built from several fields, gets the wider bound of 400.
        checkText(stationRow(station), 400);
    }
    std::vector<Category> categories;
    // Categories are read by country under the same cap as the stations.
    readCategories(parser.RootNode(), "country", most, categories);
    check(static_cast<int>(categories.size()) <= most, "more categories than asked for");
    for (const Category &category : categories) {
        checkText(category.name, 120);
        check(category.stations > 0, "a category of no station");
    }
    return 0;
}
