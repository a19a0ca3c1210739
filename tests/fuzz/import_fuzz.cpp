// A list to import, of any form and size up to the import's own: its entries are read with
// their names, no more than the import takes, none without an address.
#include <cstdint>
#include <cstdlib>

#include "fuzz_box.h"
#include "playlist_forms.h"
#include "station_transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzBox::instance();
    NamedEntries entries;
    readNamedPlaylist((const char *)data, (int)size, "http://lists.example/dir/list.m3u", entries,
                      mostImportedStations);
    if ((int)entries.size() > mostImportedStations)
        abort();
    for (const NamedEntry &entry : entries)
        if (entry.address.empty())
            abort();
    return 0;
}
