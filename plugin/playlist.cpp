#include "playlist.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <boxpath.h>
#include <estring.h>

#include "box_files.h"
#include "whole_file.h"

namespace
{
// The longest line kept: room for "File1", blanks and the longest value. A longer line holds
// no value that fits and is read past.
const int lineSize = 16384;

bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads one whole line from text at *at (its line feed dropped) into line; false at the end.
// *cut tells that the line was longer than the buffer and only its start is in it, *ended
// that it ended with a line feed.
bool readLine(const char *text, int length, int *at, char *line, bool *cut, bool *ended)
{
    if (*at >= length)
        return false;
    const char *start = text + *at;
    const char *feed = (const char *)memchr(start, '\n', length - *at);
    const int size = feed ? (int)(feed - start) : length - *at;
    *cut = size > lineSize - 1;
    const int kept = *cut ? lineSize - 1 : size;
    memcpy(line, start, kept);
    line[kept] = 0;
    *ended = feed != 0;
    *at += size + (feed ? 1 : 0);
    return true;
}
} // namespace

char *strip(char *text)
{
    while (*text && isTrimmed(*text))
        text++;
    char *end = text + strlen(text);
    while (end > text && isTrimmed(end[-1]))
        *--end = 0;
    return text;
}

int gettag(char *tag, char *value)
{
    eString text;
    if (!readWholeFile(boxPath(PLAYLIST_FILE).c_str(), text)) {
        printf("GetTag Requested -> %s\n", tag);
        return -1;
    }
    return gettagIn(text.data(), (int)text.size(), tag, value);
}

int gettagIn(const char *text, int length, const char *tag, char *value)
{
    printf("GetTag Requested -> %s\n", tag);
    static char line[lineSize];
    size_t tagLength = strlen(tag);
    int found = -1;
    bool cut;
    bool ended;
    int at = 0;
    while (readLine(text, length, &at, line, &cut, &ended)) {
        if (strncasecmp(line, tag, tagLength))
            continue;
        char *equals = line + tagLength;
        while (*equals == ' ' || *equals == '\t')
            equals++;
        if (*equals != '=')
            continue;
        // The first line with the tag decides; a value too long for the caller is not taken.
        *equals = 0;
        char *raw = equals + 1;
        printf("Tag -> %s\n", line);
        // The value as the line holds it, line feed included.
        printf("Value -> %s%s\n", raw, ended ? "\n" : "");
        char *trimmed = strip(raw);
        if (!cut && strlen(trimmed) < PLAYLIST_VALUE_SIZE) {
            strcpy(value, trimmed);
            found = 1;
        }
        break;
    }
    return found;
}
