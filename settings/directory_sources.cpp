/*
 * Lists the station directories the settings window can download from, each with its shown name,
 * its stored key, its labels and the function that starts a fetch into a file. directorySource
 * finds an entry by its key.
 */
#include "directory_sources.h"

#include <string.h>

#include <estring.h>
#include <gettext.h>

#include "http_fetch.h"
#include "radio_browser.h"
#include "wget_fetch.h"

namespace
{
// The SHOUTcast directory service's lister, which answers with a station file.
const char *const shoutcastAddress =
    "http://www.shoutcast.com/sbin/xmllister.phtml?service=quenlora&no_compress=1&limit=%d";

DirectoryFetch *startShoutcast(const char *path, int limit)
{
    eString address;
    // The limit is put into the lister's query, so the service itself caps the number of stations.
    address.sprintf(shoutcastAddress, limit);
    // The SHOUTcast lister has always seen wget's own name.
    return startWgetFetch(address.c_str(), 0, path);
}

DirectoryFetch *startRadioBrowser(const char *path, int limit)
{
    // The Radio Browser answer is converted into a station file by convertRadioBrowserAnswer,
    // which is given the limit too.
    return startHttpFetch(radioBrowserAddress(limit).c_str(), radioBrowserUserAgent, path,
                          convertRadioBrowserAnswer, limit);
}
} // namespace

// N_ only marks the texts for translation; they are translated where they are shown.
const DirectorySource directorySources[] = {
    {"SHOUTcast", "shoutcast", N_("SHOUTcast download limit:"),
     N_("Press download button to download SHOUTcast playlist."), startShoutcast},
    {"Radio Browser", "radiobrowser", N_("Radio Browser limit:"),
     N_("Press download button to download the Radio Browser list."), startRadioBrowser},
};
const int directorySourceCount = sizeof directorySources / sizeof directorySources[0];

const DirectorySource &directorySource(const char *key)
{
    for (int i = 0; i < directorySourceCount; ++i)
        if (!strcmp(key, directorySources[i].key))
            return directorySources[i];
    // An unknown key gives the first directory, so a stored key that matches no entry still yields
    // a source.
    return directorySources[0];
}
