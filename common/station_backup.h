// The station list a Download replaced, kept beside the station file so that the main window
// can bring it back.
#ifndef QUENLORA_COMMON_STATION_BACKUP_H
#define QUENLORA_COMMON_STATION_BACKUP_H

// Keeps the station file as it is now as the backup (replacing an older backup), before a
// Download replaces it. True when kept, or when there is no station file to keep.
bool keepStationBackup();

// Whether there is a kept list to bring back.
bool hasStationBackup();

// Puts the kept list back in place and keeps the list it replaces as the backup in turn (so
// that this too can be undone). False, with both files as they were, when it cannot.
bool restoreStationBackup();

#endif
