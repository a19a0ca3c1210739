#include "radio_browser.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <eaudiodecoder.h>
#include <edebug.h>
#include <xmltree.h>

#include "station_file.h"
#include "stream_address.h"

const char *const shoutcastKey = "shoutcast";
const char *const radioBrowserKey = "radiobrowser";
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

// A station's field: its attribute, or a child element of that name.
const char *fieldOf(XMLTreeNode *station, const char *name)
{
    const char *value = station->GetAttributeValue(name);
    if (value)
        return value;
    for (XMLTreeNode *child = station->GetChild(); child; child = child->GetNext())
        if (!strcmp(child->GetType(), name))
            return child->GetData();
    return "";
}

// name="value" with the value escaped for an attribute; control characters XML cannot carry
// are left out.
void appendAttribute(eString &out, const char *name, const char *value)
{
    out += " ";
    out += name;
    out += "=\"";
    for (const unsigned char *c = (const unsigned char *)value; *c; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
        case '\n':
        case '\r': {
            char reference[8];
            snprintf(reference, sizeof reference, "&#%d;", *c);
            out += reference;
            break;
        }
        default:
            if (*c >= ' ')
                out += (char)*c;
        }
    }
    out += "\"";
}

// One station of the answer as a station line; false when it is one the radio cannot use.
bool appendStation(eString &out, XMLTreeNode *station)
{
    const char *address = fieldOf(station, "url_resolved");
    if (!isWebAddress(address))
        address = fieldOf(station, "url");
    if (!isWebAddress(address) || strlen(address) > (size_t)longestStreamAddress)
        return false;
    const char *codec = fieldOf(station, "codec");
    if (!strcmp(fieldOf(station, "hls"), "1") || !playable(codec))
        return false;
    const char *name = fieldOf(station, "name");
    out += "  <station";
    appendAttribute(out, "name", *name ? name : address);
    appendAttribute(out, "url", address);
    appendAttribute(out, "codec", codec);
    appendAttribute(out, "bitrate", fieldOf(station, "bitrate"));
    appendAttribute(out, "country", fieldOf(station, "country"));
    out += "/>\n";
    return true;
}
} // namespace

eString radioBrowserAddress(int limit)
{
    eString address;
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
    eString stations = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<stations>\n";
    int kept = 0;
    int left = 0;
    for (XMLTreeNode *node = root->GetChild(); node && kept < limit; node = node->GetNext()) {
        if (strcmp(node->GetType(), "station"))
            continue;
        if (appendStation(stations, node))
            ++kept;
        else
            ++left;
    }
    delete parser;
    stations += "</stations>\n";
    eDebug("the directory's answer: %d stations kept, %d left out (no playable stream)", kept,
           left);
    if (!kept)
        return false;

    FILE *file = fopen(path, "w");
    if (!file)
        return false;
    const bool written = fwrite(stations.data(), 1, stations.size(), file) == stations.size();
    return !fclose(file) && written;
}
