// Download: replaces the station directory file with a fresh list from the directory chosen in
// the settings window (SHOUTcast, or the Radio Browser community directory), fetched by wget.
// The old file is replaced only by a download that is a station directory, so a failed or
// wrong answer loses nothing.
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <boxpath.h>
#include <eatomicfile.h>
#include <edebug.h>
#include <esystem.h>
#include <gettext.h>

#include "box_files.h"
#include "radio_browser.h"
#include "settings_dialog.h"
#include "shell_words.h"
#include "station_backup.h"
#include "station_file.h"
#include "widgets.h"

namespace
{
// The SHOUTcast directory service's web host.
const char *const shoutcastHost = "www.shoutcast.com";

// wget tries once, gives up on a server silent for 20 seconds, and the whole command ends
// within a minute (wget's defaults are 20 tries and 15 minutes of silence, with the box frozen
// meanwhile). A directory larger than 16 MB (32768 blocks of 512 bytes) is none. The command
// runs in a process group of its own, where wget, seeing a terminal on its standard input
// that is not its group's, would think itself sent to the background and write its messages
// to a wget-log file in the current folder instead of the radio's log; it reads nothing. The
// shell becomes timeout, so that the group ended at a quit holds timeout and wget.
const char *const wgetCommand =
    "ulimit -f 32768; exec timeout -k 5 60 wget --tries=1 --timeout=20 %s-O %s %s </dev/null";
const char *const shoutcastAddress =
    "http://%s/sbin/xmllister.phtml?service=quenlora&no_compress=1&limit=%d";

// Whether the downloaded file is a station directory the main window can list.
bool isStationDirectory(const char *path)
{
    eString error;
    // A download cut short is none: the old file is worth more than the start of a new one.
    XMLTreeParser *parser = parseStationFile(path, path, true, error);
    if (!parser) {
        eDebug("the download is no station directory: %s", error.c_str());
        return false;
    }
    const int stations = countPlayableStations(parser->RootNode());
    delete parser;
    if (!stations) {
        eDebug("the download holds no station with a playlist address");
        return false;
    }
    eDebug("the download holds %d stations", stations);
    return true;
}

// Runs wget for address into path, as userAgent if one is given; whether it succeeded.
bool runDownload(const char *address, const char *userAgent, const char *path)
{
    eString agentOption;
    if (userAgent)
        agentOption = "-U " + shellQuoted(userAgent) + " ";
    eString command;
    command.sprintf(wgetCommand, agentOption.c_str(), shellQuoted(path).c_str(),
                    shellQuoted(address).c_str());
    eDebug("download command: %s", command.c_str());
    const int status = eSystem(command.c_str());
    if (status == 0)
        return true;
    if (status == -1 || !WIFEXITED(status))
        eDebug("the download command did not end normally (%d)", status);
    else
        eDebug("the download command failed with exit status %d", WEXITSTATUS(status));
    return false;
}

// The directory's answer into replacement's file, in the station file's shape, put in place.
bool fetchDirectory(eAtomicFile &replacement, const char *directory, int limit)
{
    if (!replacement.isOpen())
        return false;
    eString address;
    const bool radioBrowser = !strcmp(directory, radioBrowserKey);
    if (radioBrowser)
        address = radioBrowserAddress(limit);
    else
        address.sprintf(shoutcastAddress, shoutcastHost, limit);
    // The SHOUTcast lister has always seen wget's own name; Radio Browser asks its clients to
    // say who they are.
    const char *userAgent = radioBrowser ? radioBrowserUserAgent : 0;
    if (!runDownload(address.c_str(), userAgent, replacement.temporaryPath()))
        return false;
    if (radioBrowser && !convertRadioBrowserAnswer(replacement.temporaryPath(), limit))
        return false;
    // The list the listener had is kept before it is replaced: the main window brings it back.
    return isStationDirectory(replacement.temporaryPath()) && keepStationBackup() &&
           replacement.commit();
}
} // namespace

void QuenloSettingsDialog::download()
{
    if (!askYesNo(_("Do you want to replace /var/etc/stations.xml?\nThe list it holds now is "
                    "kept: the last row of the station list brings it back."),
                  _("Replace")))
        return;

    const int limit = limitNumber->getNumber();
    const char *directory = chosenDirectory();
    storeDirectory();
    setStatus(_("Downloading XML..."));
    eAtomicFile replacement(boxPath(STATIONS_FILE).c_str());
    if (fetchDirectory(replacement, directory, limit))
        setStatus(_("Download complete..."));
    else
        setError(_("Download failed..."));
}
