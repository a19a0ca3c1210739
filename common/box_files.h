// The box's fixed paths that the radio uses. Each goes through boxPath() wherever a file is
// opened or a command line is built; what the user is told names the box path itself.
#ifndef QUENLORA_COMMON_BOX_FILES_H
#define QUENLORA_COMMON_BOX_FILES_H

#define STATIONS_FILE "/var/etc/stations.xml"
// The list a Download replaced.
#define STATIONS_BACKUP_FILE "/var/etc/stations.xml.bak"
// The last song titles heard.
#define TITLE_HISTORY_FILE "/var/etc/quenlora-titles.txt"
#define PLAYLIST_FILE "/tmp/qnlora.tmp"
#define AUDIO_DEVICE "/dev/sound/dsp"

#endif
