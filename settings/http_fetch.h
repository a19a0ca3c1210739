// A directory's list fetched with the host's HTTP client, on the main loop.
#ifndef QUENLORA_SETTINGS_HTTP_FETCH_H
#define QUENLORA_SETTINGS_HTTP_FETCH_H

#include "directory_sources.h"

// Rewrites the answer in the file at path as a station file of at most limit stations; false
// when the answer holds none.
typedef bool (*AnswerConverter)(const char *path, int limit);

// Fetches address into the file at path, as userAgent, then has convert make it a station
// file (with limit).
DirectoryFetch *startHttpFetch(const char *address, const char *userAgent, const char *path,
                               AnswerConverter convert, int limit);

#endif
