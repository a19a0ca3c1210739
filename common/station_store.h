// The box's station file as a list to change: read whole, changed in memory, written back in
// one step with the atomic helper. Each station keeps the attributes it had (codec, bitrate,
// country, ...) beside its name and address.
#ifndef QUENLORA_COMMON_STATION_STORE_H
#define QUENLORA_COMMON_STATION_STORE_H

#include <utility>
#include <vector>

#include <estring.h>

struct StoredStation {
    eString name;
    eString address;
    // Further attributes, in their order in the file.
    std::vector<std::pair<eString, eString>> attributes;
};

class StationStore
{
public:
    std::vector<StoredStation> stations;

    // Reads the box's station file; one that does not exist yet is an empty list. False, with
    // the reason, when the file is there but cannot be read whole: such a file is not rewritten,
    // so that nothing in it is lost.
    bool load(eString &error);
    // Writes the list as the box's station file, in place of the old one in one step. False,
    // with the reason, when it cannot: the old file is then as it was.
    bool save(eString &error) const;

    // The index of the station with this address, or -1.
    int find(const eString &address) const;
};

#endif
