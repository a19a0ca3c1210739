/*
 * Appends a whole file to bytes in 64 KiB reads; only an open or read error, never a short file,
 * makes it fail.
 */
#include "whole_file.h"

#include <stdio.h>

bool readWholeFile(const char *path, eString &bytes)
{
    FILE *file = fopen(path, "rb");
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
