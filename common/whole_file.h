// Reading a whole file of the box into memory.
#ifndef QUENLORA_COMMON_WHOLE_FILE_H
#define QUENLORA_COMMON_WHOLE_FILE_H

#include <estring.h>

// Appends the whole file at path to bytes; false when it cannot be opened or read (errno
// tells why).
bool readWholeFile(const char *path, eString &bytes);

#endif
