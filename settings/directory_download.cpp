// Download: replaces the station directory file with a fresh list from the directory chosen in
// the settings window. The old file is replaced only by a download that is a station
// directory, so a failed, wrong or stopped download loses nothing.
#include <boxpath.h>
#include <eatomicfile.h>
#include <edebug.h>
#include <gettext.h>

#include "box_files.h"
#include "directory_sources.h"
#include "settings_dialog.h"
#include "station_backup.h"
#include "station_file.h"
#include "widgets.h"

namespace
{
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
} // namespace

void QuenloSettingsDialog::download()
{
    if (!askYesNo(_("Do you want to replace /var/etc/stations.xml?\nThe list it holds now is "
                    "kept: the last row of the station list brings it back."),
                  _("Replace")))
        return;

    const int limit = limitNumber->getNumber();
    const DirectorySource &source = directorySource(chosenDirectory());
    storeDirectory();
    setStatus(_("Downloading XML..."));
    eAtomicFile replacement(boxPath(STATIONS_FILE).c_str());
    if (!replacement.isOpen()) {
        setError(_("Download failed..."));
        return;
    }
    // The window answers meanwhile: Exit stops the download, the volume keys act, and the
    // other keys wait for it.
    DirectoryFetch *fetch = source.startFetch(replacement.temporaryPath(), limit);
    const bool over = waitWhileBusy([fetch] { return fetch->finished(); });
    const bool fetched = over && fetch->succeeded();
    delete fetch;
    if (!over) {
        eDebug("the download was stopped");
        setStatus(_("Download stopped."));
        return;
    }
    // The list the listener had is kept before it is replaced: the main window brings it back.
    if (fetched && isStationDirectory(replacement.temporaryPath()) && keepStationBackup() &&
        replacement.commit())
        setStatus(_("Download complete..."));
    else
        setError(_("Download failed..."));
}
