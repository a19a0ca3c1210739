// Writing a station file in the shape the station list reads: <stations> of <station name url
// .../> elements, in UTF-8, whatever the text the values came from held.
#ifndef QUENLORA_COMMON_STATION_FILE_WRITER_H
#define QUENLORA_COMMON_STATION_FILE_WRITER_H

#include <estring.h>

class StationFileWriter
{
    eString text;
    int stations;

public:
    StationFileWriter();

    // Starts a station element with its name and playlist address.
    void beginStation(const char *name, const char *address);
    // A further attribute of the station begun last (codec, bitrate, country, ...).
    void addAttribute(const char *name, const char *value);
    void endStation();

    int count() const { return stations; }
    // The whole file: the declaration, the stations written so far and the closing tag.
    eString document() const;
};

#endif
