// The radio's stored settings as playback uses them, with what a missing or bad value means.
#ifndef QUENLORA_COMMON_STORED_SETTINGS_H
#define QUENLORA_COMMON_STORED_SETTINGS_H

// The minimum buffer in bytes: 8192 where nothing (or 0) is stored.
int storedMinBufferBytes();

// Whether a stream that drops is connected again: only a stored 1 says so.
bool storedReconnect();

// The highest HLS variant bandwidth chosen, in bits per second; 0 (no ceiling) where nothing,
// or nothing above 0, is stored.
long long storedHlsBandwidthCeiling();

#endif
