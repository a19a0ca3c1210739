/*
 * Keeps the formats of buffered PCM as a queue of segments, each a format and its byte count,
 * oldest first. added extends the newest segment or appends one, taken consumes from the oldest,
 * and front and frontLimit tell the reader the next bytes' format and how many share it.
 */
#include "format_segments.h"

#include <edebug.h>

namespace
{
bool sameFormat(const AudioFormat &a, const AudioFormat &b)
{
    return a.sampleRate == b.sampleRate && a.channels == b.channels;
}
} // namespace

FormatSegments::FormatSegments()
{
    clear();
}

void FormatSegments::clear()
{
    count = 0;
}

void FormatSegments::added(int added, const AudioFormat &format)
{
    if (added <= 0)
        return;
    // An emptied front segment that a new format would follow goes first.
    while (count > 0 && bytes[0] <= 0 && !sameFormat(formats[count - 1], format))
        dropFront();
    if (count && sameFormat(formats[count - 1], format)) {
        bytes[count - 1] += added;
        return;
    }
    if (full())
        eFatal("more formats than the output's table holds");
    formats[count] = format;
    bytes[count] = added;
    ++count;
}

void FormatSegments::taken(int took)
{
    while (count > 0 && took > 0) {
        // Takes at most the front segment's bytes: took 300 against 200 empties it and carries 100
        // to the next segment.
        const int fromFront = took < bytes[0] ? took : bytes[0];
        bytes[0] -= fromFront;
        took -= fromFront;
        if (bytes[0] > 0)
            break;
        if (count == 1)
            break; // the last format stays known: the next PCM is likely of it
        dropFront();
    }
}

void FormatSegments::dropFront()
{
    for (int i = 1; i < count; ++i) {
        formats[i - 1] = formats[i];
        bytes[i - 1] = bytes[i];
    }
    --count;
}

const AudioFormat *FormatSegments::front() const
{
    return count ? &formats[0] : 0;
}

int FormatSegments::frontLimit() const
{
    return count > 1 ? bytes[0] : -1;
}

long FormatSegments::held() const
{
    long total = 0;
    for (int i = 0; i < count; ++i)
        total += bytes[i];
    return total;
}
