/*
 * Turns a directory answer's XML tree into the finder's rows. readStations and readCategories walk
 * only the root's direct children, skip elements of any other type, pass every kept text through
 * asOneLine with a length bound, and stop once most rows are kept. stationRow then formats one
 * kept station for the result list.
 */
#include "directory_rows.h"

#include <stdlib.h>
#include <string.h>

#include <eaudiodecoder.h>

#include "stream_address.h"
#include "text_utf8.h"
#include "xml_fields.h"

namespace
{
const size_t longestName = 120;
const size_t longestField = 40;

// The named field as a count held to 0..1000000000. For example, "-5" gives 0, text strtol cannot
// read gives 0, and "5000000000" gives the top.
int numberOf(XMLTreeNode *node, const char *name)
{
    const long value = strtol(fieldOf(node, name), 0, 10);
    return value < 0 ? 0 : value > 1000000000 ? 1000000000 : (int)value;
}
} // namespace

void readStations(XMLTreeNode *root, int most, std::vector<FoundStation> &stations, int *leftOut)
{
    // *leftOut counts only the stations met before the page fills. The loop stops once most are
    // kept, so unplayable ones after that go uncounted.
    stations.clear();
    *leftOut = 0;
    for (XMLTreeNode *node = root->GetChild(); node && (int)stations.size() < most;
         node = node->GetNext()) {
        if (strcmp(node->GetType(), "station"))
            continue;
        // url_resolved is preferred, and url is taken only when url_resolved is no web address.
        const char *address = fieldOf(node, "url_resolved");
        if (!isWebAddress(address))
            address = fieldOf(node, "url");
        const char *codec = fieldOf(node, "codec");
        if (!strcmp(fieldOf(node, "lastcheckok"), "0") || !isWebAddress(address) ||
            strlen(address) > (size_t)longestStreamAddress || strpbrk(address, " \t\r\n") ||
            !eAudioDecoder::decodesCodec(codec)) {
            ++*leftOut;
            continue;
        }
        FoundStation station;
        station.uuid = asOneLine(fieldOf(node, "stationuuid"), longestField);
        station.address = address;
        station.name = asOneLine(fieldOf(node, "name"), longestName);
        // A station without a name is listed by its address instead.
        if (station.name.empty())
            station.name = asOneLine(address, longestName);
        station.codec = asOneLine(codec, longestField);
        station.country = asOneLine(fieldOf(node, "country"), longestField);
        station.bitrate = numberOf(node, "bitrate");
        stations.push_back(station);
    }
}

void readCategories(XMLTreeNode *root, const char *element, int most,
                    std::vector<Category> &categories)
{
    categories.clear();
    for (XMLTreeNode *node = root->GetChild(); node && (int)categories.size() < most;
         node = node->GetNext()) {
        if (strcmp(node->GetType(), element))
            continue;
        Category category;
        category.name = asOneLine(fieldOf(node, "name"), longestName);
        category.stations = numberOf(node, "stationcount");
        // Rows without a name, or with no station, are dropped and do not count toward most.
        if (!category.name.empty() && category.stations > 0)
            categories.push_back(category);
    }
}

eString stationRow(const FoundStation &station)
{
    eString row = station.name + "  \xc2\xb7  " + station.codec;
    // The bitrate is added only when it is known: 128 gives " 128k", and 0 adds nothing.
    if (station.bitrate > 0) {
        eString rate;
        rate.sprintf(" %dk", station.bitrate);
        row += rate;
    }
    if (!station.country.empty())
        row += "  \xc2\xb7  " + station.country;
    return row;
}
