#include "station_backup.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <boxpath.h>
#include <eatomicfile.h>
#include <edebug.h>
#include <estring.h>

#include "box_files.h"

namespace
{
// The whole file at path into bytes; false when it cannot be read (errno tells why).
bool readWhole(const eString &path, eString &bytes)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char piece[65536];
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, file)) > 0)
        bytes.append(piece, got);
    const bool whole = !ferror(file);
    fclose(file);
    return whole;
}
} // namespace

bool keepStationBackup()
{
    eString current;
    if (!readWhole(boxPath(STATIONS_FILE), current)) {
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
    if (!readWhole(boxPath(STATIONS_BACKUP_FILE), kept)) {
        eDebug("%s cannot be read: %m", STATIONS_BACKUP_FILE);
        return false;
    }
    const bool hadCurrent = readWhole(boxPath(STATIONS_FILE), current);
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
    if (hadCurrent && !backup.commit())
        eDebug("the replaced station list could not be kept: %m");
    eDebug("the station list from %s is back", STATIONS_BACKUP_FILE);
    return true;
}
