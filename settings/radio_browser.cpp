/*
 * Builds the Radio Browser search address and turns its XML answer, already downloaded into a
 * file, into a station file at the same path. convertRadioBrowserAnswer parses the file, walks the
 * <station> children of its <result> root and has appendStation hand each usable one to a
 * StationFileWriter. The file is overwritten only when at least one station was kept. A station
 * with no web address, an overlong address or a codec the host does not decode is counted as left
 * out.
 */
#include "radio_browser.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <eaudiodecoder.h>
#include <edebug.h>
#include <xmltree.h>

#include "station_file.h"
#include "station_file_writer.h"
#include "stream_address.h"
#include "xml_fields.h"

const char *const radioBrowserUserAgent = "Quenlora/" QUENLORA_VERSION;

namespace
{
const char *const radioBrowserHost = "all.api.radio-browser.info";
const char *const searchAddress =
    "http://%s/xml/stations/search?order=votes&reverse=true&hidebroken=true&limit=%d";

// The directory names codecs; the host's table of formats knows which it decodes ("UNKNOWN"
// and the others it does not).
bool playable(const char *codec)
{
    return eAudioDecoder::decodesCodec(codec);
}

// One station of the answer as a station line; false when it is one the radio cannot use.
bool appendStation(StationFileWriter &out, XMLTreeNode *station)
{
    const char *address = fieldOf(station, "url_resolved");
    // url_resolved is tried first; the plain url field stands in only when it is not a web
    // address.
    if (!isWebAddress(address))
        address = fieldOf(station, "url");
    if (!isWebAddress(address) || strlen(address) > (size_t)longestStreamAddress)
        return false;
    const char *codec = fieldOf(station, "codec");
    if (!playable(codec))
        return false;
    const char *name = fieldOf(station, "name");
    // A station whose name is empty is named by its address.
    out.beginStation(*name ? name : address, address);
    out.addAttribute("codec", codec);
    out.addAttribute("bitrate", fieldOf(station, "bitrate"));
    out.addAttribute("country", fieldOf(station, "country"));
    out.endStation();
    return true;
}
} // namespace

eString radioBrowserAddress(int limit)
{
    eString address;
    // With limit 100 the query asks for 100 stations; the loop below caps the count again,
    // whatever the server sends.
    address.sprintf(searchAddress, radioBrowserHost, limit);
    return address;
}

bool convertRadioBrowserAnswer(const char *path, int limit)
{
    eString error;
    // The directory answers in UTF-8.
    XMLTreeParser *parser = parseStationFile(path, path, true, error, 0);
    if (!parser) {
        eDebug("the directory's answer is no XML: %s", error.c_str());
        return false;
    }
    XMLTreeNode *root = parser->RootNode();
    if (strcmp(root->GetType(), "result")) {
        eDebug("the directory's answer is no station search result (<%s>)", root->GetType());
        delete parser;
        return false;
    }
    StationFileWriter writer;
    // Counts only refused <station> elements; elements of other types are skipped without being
    // counted.
    int left = 0;
    // The loop stops once limit stations are kept, so stations after that are neither kept nor
    // counted in left.
    for (XMLTreeNode *node = root->GetChild(); node && writer.count() < limit;
         node = node->GetNext()) {
        if (strcmp(node->GetType(), "station"))
            continue;
        if (!appendStation(writer, node))
            ++left;
    }
    // The writer's document is taken after the tree is gone; it holds copies, not the tree's
    // strings.
    delete parser;
    const int kept = writer.count();
    const eString stations = writer.document();
    eDebug("the directory's answer: %d stations kept, %d left out (no playable stream)", kept,
           left);
    // With nothing kept, the answer is left in the file untouched.
    if (!kept)
        return false;

    // Opening with "w" empties the file first; false comes back when the write is short or the
    // close fails.
    FILE *file = fopen(path, "w");
    if (!file)
        return false;
    const bool written = fwrite(stations.data(), 1, stations.size(), file) == stations.size();
    return !fclose(file) && written;
}
