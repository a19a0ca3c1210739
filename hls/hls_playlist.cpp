// Reading HLS playlists: one tag or address per line, tags with attribute lists
// (NAME=value,NAME="quoted, value"). Lines the radio has no use for are passed over, as the
// RFC asks of clients; what matters is checked and bounded.
#include "hls_playlist.h"

#include <cstdlib>
#include <cstring>
#include <deque>

#include <ehttpconnection.h>
#include <gettext.h>

#include <stream_address.h>

namespace
{
// The longest line considered; an address or attribute list beyond it is no playlist's.
const int longestLine = 16384;

// The next line of text from *at, its line end and surrounding blanks taken off.
bool nextLine(const char *text, int length, int *at, eString &line)
{
    if (*at >= length)
        return false;
    const char *start = text + *at;
    const char *end = (const char *)memchr(start, '\n', length - *at);
    int size = end ? (int)(end - start) : length - *at;
    *at += size + 1;
    while (size > 0 && (unsigned char)start[size - 1] <= ' ')
        --size;
    while (size > 0 && (unsigned char)*start <= ' ') {
        ++start;
        --size;
    }
    if (size > longestLine)
        size = 0; // passed over as an empty line
    line = eString(start, strnlen(start, size));
    return true;
}

bool startsWith(const eString &line, const char *prefix)
{
    return !strncmp(line.c_str(), prefix, strlen(prefix));
}

// The value of attribute name in an attribute list, its quotes taken off; "" when absent.
eString attribute(const eString &list, const char *name)
{
    const size_t nameLength = strlen(name);
    size_t at = 0;
    while (at < list.size()) {
        const size_t equals = list.find('=', at);
        if (equals == eString::npos)
            break;
        const eString key = list.substr(at, equals - at);
        size_t valueStart = equals + 1;
        size_t valueEnd;
        size_t next;
        if (valueStart < list.size() && list[valueStart] == '"') {
            ++valueStart;
            const size_t quote = list.find('"', valueStart);
            valueEnd = quote == eString::npos ? list.size() : quote;
            next = list.find(',', valueEnd);
        } else {
            next = list.find(',', valueStart);
            valueEnd = next == eString::npos ? list.size() : next;
        }
        if (key.size() == nameLength && !strcmp(key.c_str(), name))
            return list.substr(valueStart, valueEnd - valueStart);
        if (next == eString::npos)
            break;
        at = next + 1;
    }
    return "";
}

// The largest sequence number, byte offset or length taken: far beyond any stream's, and far
// enough below the type's end that sums of them cannot overflow.
const long long largestNumber = 1LL << 50;

// A decimal number; fallback where the text is none or out of range.
long long wholeNumber(const char *text, long long fallback)
{
    char *end = 0;
    const long long value = strtoll(text, &end, 10);
    if (end == text || value < 0 || value > largestNumber)
        return fallback;
    return value;
}

double seconds(const char *text)
{
    char *end = 0;
    const double value = strtod(text, &end);
    if (end == text || !(value >= 0) || value > 86400)
        return 0;
    return value;
}

// "LENGTH[@OFFSET]": the offset follows the previous range of the same resource when absent.
bool byteRange(const eString &text, long long following, long long *start, long long *length)
{
    const size_t at = text.find('@');
    *length = wholeNumber(text.c_str(), -1);
    *start = at == eString::npos ? following : wholeNumber(text.c_str() + at + 1, -1);
    return *length > 0 && *start >= 0;
}

// An address of the playlist, resolved against base; empty when it makes no web address.
eString resolved(const char *base, const eString &reference)
{
    eString address;
    if (!eHTTPConnection::resolveReference(base, encodedAddress(reference.c_str()).c_str(),
                                           address) ||
        !isWebAddress(address.c_str()) || address.size() > (size_t)longestStreamAddress)
        return "";
    return address;
}
} // namespace

bool isHlsPlaylist(const char *text, int length)
{
    int at = 0;
    eString line;
    do {
        if (!nextLine(text, length, &at, line))
            return false;
    } while (line.empty());
    // A byte order mark may stand before the header.
    if (!startsWith(line, "#EXTM3U") && !startsWith(line, "\xef\xbb\xbf#EXTM3U"))
        return false;
    while (nextLine(text, length, &at, line))
        if (startsWith(line, "#EXT-X-TARGETDURATION:") || startsWith(line, "#EXT-X-STREAM-INF:"))
            return true;
    return false;
}

namespace
{
// One reading of the lines; of more than mostHlsSegments segments the newest are kept, or the
// first ones when keepNewest is false.
void readLines(const char *text, int length, const char *base, bool keepNewest,
               HlsPlaylist &playlist)
{
    std::deque<HlsSegment> segments;
    bool hasTarget = false;
    bool sawVariant = false;
    bool sawSegment = false;
    HlsSegment next = HlsSegment();
    next.rangeStart = next.rangeLength = -1;
    next.initRangeStart = next.initRangeLength = -1;
    double nextDuration = -1;  // #EXTINF seen for the next address
    eString variantAttributes; // #EXT-X-STREAM-INF seen for the next address
    bool awaitingVariant = false;
    long long rangeFollows = 0; // where a BYTERANGE without offset starts
    long long sequence = 0;
    long long named = 0;

    int at = 0;
    eString line;
    while (nextLine(text, length, &at, line)) {
        if (line.empty())
            continue;
        if (line[0] == '#') {
            if (startsWith(line, "#EXT-X-TARGETDURATION:")) {
                playlist.targetDuration = seconds(line.c_str() + 22);
                hasTarget = playlist.targetDuration > 0;
            } else if (startsWith(line, "#EXT-X-MEDIA-SEQUENCE:") && !sawSegment) {
                playlist.mediaSequence = wholeNumber(line.c_str() + 22, 0);
                sequence = playlist.mediaSequence;
            } else if (startsWith(line, "#EXTINF:")) {
                nextDuration = seconds(line.c_str() + 8);
            } else if (startsWith(line, "#EXT-X-BYTERANGE:")) {
                if (!byteRange(line.substr(17), rangeFollows, &next.rangeStart, &next.rangeLength))
                    next.rangeStart = next.rangeLength = -1;
            } else if (line == "#EXT-X-DISCONTINUITY") {
                next.discontinuity = true;
            } else if (line == "#EXT-X-ENDLIST") {
                playlist.ended = true;
            } else if (startsWith(line, "#EXT-X-KEY:")) {
                const eString method = attribute(line.substr(11), "METHOD");
                playlist.encrypted = !method.empty() && method != "NONE";
            } else if (startsWith(line, "#EXT-X-MAP:")) {
                const eString list = line.substr(11);
                next.initAddress = resolved(base, attribute(list, "URI"));
                const eString range = attribute(list, "BYTERANGE");
                if (range.empty() ||
                    !byteRange(range, 0, &next.initRangeStart, &next.initRangeLength))
                    next.initRangeStart = next.initRangeLength = -1;
            } else if (startsWith(line, "#EXT-X-STREAM-INF:")) {
                variantAttributes = line.substr(18);
                awaitingVariant = true;
                sawVariant = true;
            }
            continue;
        }
        // An address: a variant's or a segment's.
        if (awaitingVariant) {
            awaitingVariant = false;
            HlsVariant variant;
            variant.address = resolved(base, line);
            variant.bandwidth = wholeNumber(attribute(variantAttributes, "BANDWIDTH").c_str(), 0);
            variant.codecs = attribute(variantAttributes, "CODECS");
            variant.name = attribute(variantAttributes, "NAME");
            if (!variant.address.empty() && (int)playlist.variants.size() < mostHlsVariants)
                playlist.variants.push_back(variant);
            continue;
        }
        if (nextDuration < 0)
            continue; // an address without #EXTINF is no segment
        sawSegment = true;
        HlsSegment segment = next;
        segment.address = resolved(base, line);
        segment.duration = nextDuration;
        segment.sequence = sequence++;
        if (segment.rangeStart >= 0)
            rangeFollows = segment.rangeStart + segment.rangeLength;
        // What holds until it changes carries over; what belongs to one segment does not.
        next.discontinuity = false;
        next.rangeStart = next.rangeLength = -1;
        nextDuration = -1;
        if (segment.address.empty())
            continue;
        ++named;
        if ((int)segments.size() == mostHlsSegments) {
            if (!keepNewest)
                continue;
            segments.pop_front();
        }
        segments.push_back(segment);
    }

    if (sawVariant && sawSegment) {
        // Either a master or a media playlist, never both (RFC 8216, 4.1).
        playlist.variants.clear();
        playlist.problem = _("the HLS playlist names both variants and segments");
        return;
    }
    if (sawVariant) {
        playlist.kind = HlsPlaylist::master;
        if (playlist.variants.empty())
            playlist.problem = _("the HLS playlist names no variant the radio can fetch");
        return;
    }
    if (!hasTarget) {
        playlist.problem = _("the HLS playlist gives no target duration");
        return;
    }
    playlist.kind = HlsPlaylist::media;
    playlist.segmentsLeftOut = named - (long long)segments.size();
    playlist.segments.assign(segments.begin(), segments.end());
}
} // namespace

void readHlsPlaylist(const char *text, int length, const char *base, HlsPlaylist &playlist)
{
    playlist = HlsPlaylist();
    if (!isHlsPlaylist(text, length)) {
        playlist.problem = _("not an HLS playlist");
        return;
    }
    readLines(text, length, base, true, playlist);
    // A recording plays from its start: of one too long, its first segments are kept.
    if (playlist.ended && playlist.segmentsLeftOut > 0) {
        playlist = HlsPlaylist();
        readLines(text, length, base, false, playlist);
    }
}
