/*
 * Parses a whole ID3v2 tag with libid3tag and builds the song from its title and artist frames,
 * each converted from UCS-4 to UTF-8. frameText reads one frame for songOfId3Tag.
 */
#include "id3_song.h"

#include <id3tag.h>

#include <cstdlib>

namespace media
{
namespace
{
// The text of a tag's frame (its first string), "" without one.
std::string frameText(const id3_tag *tag, const char *id)
{
    const id3_frame *frame = id3_tag_findframe(tag, id, 0);
    // A text frame keeps its encoding in field 0 and its strings in field 1, so fewer than two
    // fields means no text.
    if (!frame || frame->nfields < 2)
        return "";
    const id3_ucs4_t *text = id3_field_getstrings(&frame->fields[1], 0);
    id3_utf8_t *utf8 = text ? id3_ucs4_utf8duplicate(text) : nullptr;
    if (!utf8)
        return "";
    std::string value(reinterpret_cast<const char *>(utf8));
    free(utf8);
    return value;
}
} // namespace

std::string songOfId3Tag(const uint8_t *data, size_t length)
{
    id3_tag *tag = id3_tag_parse(data, length);
    if (!tag)
        return "";
    const std::string title = frameText(tag, ID3_FRAME_TITLE);
    const std::string artist = frameText(tag, ID3_FRAME_ARTIST);
    // Both texts are already copied into strings, so the tag can be freed before the result is
    // built.
    id3_tag_delete(tag);
    if (title.empty())
        return "";
    // Artist "A" and title "T" give "A - T"; with no artist, only "T".
    return ((artist.empty() ? "" : artist + " - ") + title).substr(0, longestSongTitle);
}
} // namespace media
