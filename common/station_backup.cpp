/*
 * Keeps and restores one backup copy of the box's station file. keepStationBackup copies the
 * current file over the backup before a Download, hasStationBackup tells whether the backup can be
 * read, and restoreStationBackup puts the backup back while keeping the list it replaces. Files
 * are replaced through eAtomicFile: each is written in full, then committed.
 */
#include "station_backup.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <boxpath.h>
#include <eatomicfile.h>
#include <edebug.h>
#include <estring.h>

#include "box_files.h"
#include "whole_file.h"

bool keepStationBackup()
{
    eString current;
    if (!readWholeFile(boxPath(STATIONS_FILE).c_str(), current)) {
        // A missing station file is not a failure, since a Download then has nothing to lose.
        if (errno == ENOENT)
            return true; // nothing to keep
        eDebug("%s cannot be read to keep it: %m", STATIONS_FILE);
        return false;
    }
    eAtomicFile backup(boxPath(STATIONS_BACKUP_FILE).c_str());
    if (!backup.write(current) || !backup.commit()) {
        eDebug("%s cannot be written: %m", STATIONS_BACKUP_FILE);
        return false;
    }
    eDebug("the station list is kept as %s", STATIONS_BACKUP_FILE);
    return true;
}

bool hasStationBackup()
{
    return access(boxPath(STATIONS_BACKUP_FILE).c_str(), R_OK) == 0;
}

bool restoreStationBackup()
{
    eString kept;
    eString current;
    if (!readWholeFile(boxPath(STATIONS_BACKUP_FILE).c_str(), kept)) {
        eDebug("%s cannot be read: %m", STATIONS_BACKUP_FILE);
        return false;
    }
    // When the station file cannot be read, the backup is left as it is, so afterwards it holds
    // the same list as the station file.
    const bool hadCurrent = readWholeFile(boxPath(STATIONS_FILE).c_str(), current);
    // Both new versions are written before either takes its place.
    eAtomicFile stations(boxPath(STATIONS_FILE).c_str());
    eAtomicFile backup(boxPath(STATIONS_BACKUP_FILE).c_str());
    if (!stations.write(kept) || (hadCurrent && !backup.write(current))) {
        eDebug("the kept station list cannot be brought back: %m");
        return false;
    }
    if (!stations.commit()) {
        eDebug("the kept station list cannot be put in place: %m");
        return false;
    }
    // The station file is already restored at this point, so a backup that cannot be put in place
    // is only logged and the call still succeeds.
    if (hadCurrent && !backup.commit())
        eDebug("the replaced station list could not be kept: %m");
    eDebug("the station list from %s is back", STATIONS_BACKUP_FILE);
    return true;
}
