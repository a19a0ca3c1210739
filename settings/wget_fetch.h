// A directory's list fetched by the wget program, with the command line boxes have always run.
#ifndef QUENLORA_SETTINGS_WGET_FETCH_H
#define QUENLORA_SETTINGS_WGET_FETCH_H

#include "directory_sources.h"

// Fetches address into the file at path, as userAgent when one is given (else as wget).
DirectoryFetch *startWgetFetch(const char *address, const char *userAgent, const char *path);

#endif
