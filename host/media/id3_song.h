// The song an ID3v2 tag names, as the radio shows it: "Artist - Title", or the title alone.
#ifndef QUENLORA_MEDIA_ID3_SONG_H
#define QUENLORA_MEDIA_ID3_SONG_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace media
{
// The longest song title taken from a tag.
constexpr size_t longestSongTitle = 1024;

// The song of the ID3v2 tag at data (length bytes, the whole tag), or "" when it is no tag or
// names none (TIT2 missing or empty).
std::string songOfId3Tag(const uint8_t *data, size_t length);
} // namespace media

#endif
