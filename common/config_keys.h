// The keys under which the radio keeps its settings in the box's configuration store.
#ifndef QUENLORA_COMMON_CONFIG_KEYS_H
#define QUENLORA_COMMON_CONFIG_KEYS_H

// The minimum buffer in bytes (0 or missing: 8192).
#define MIN_BUFFER_KEY "/quenlora/minbuffersize"
// The directory Download asks: "shoutcast" (or missing) or "radiobrowser".
#define DIRECTORY_KEY "/quenlora/directory"

// Whether a stream that drops is connected again: 1, or 0 (or missing, or anything else).
#define RECONNECT_KEY "/quenlora/reconnect"
// The highest bandwidth of an HLS variant chosen, in bits per second; none or 0: no ceiling.
#define HLS_BANDWIDTH_CEILING_KEY "/quenlora/hls_max_bandwidth"

// The station last played, by its name and address, chosen again at the next start.
#define LAST_STATION_NAME_KEY "/quenlora/laststation/name"
#define LAST_STATION_URL_KEY "/quenlora/laststation/url"

// The station directory's servers the finder asks, base addresses separated by blanks or
// commas ("http://host:port"), in the order to try them; missing: the directory's own.
#define DIRECTORY_SERVER_KEY "/quenlora/directory_server"
// The server that answered last, tried first the next time.
#define DIRECTORY_LAST_SERVER_KEY "/quenlora/directory_last_server"

#endif
