// The Radio Browser community directory (radio-browser.info), the second directory Download
// can fill the station file from: the address it asks and its answer made into a station file.
#ifndef QUENLORA_SETTINGS_RADIO_BROWSER_H
#define QUENLORA_SETTINGS_RADIO_BROWSER_H

#include <estring.h>

// "Quenlora/VERSION": the directory asks its clients to name themselves.
extern const char *const radioBrowserUserAgent;

// The most-voted stations that worked at the directory's last check, limit of them, as XML.
// The host name is the directory's round-robin name: its servers come and go.
eString radioBrowserAddress(int limit);

// Rewrites the directory's answer in the file at path as a station file (<stations> of
// <station name url codec bitrate country/>), keeping at most limit stations and only those the
// radio can play. False, the file left as it was, when the answer is no directory answer or
// holds no station to keep.
bool convertRadioBrowserAnswer(const char *path, int limit);

#endif
