// A picture's pixels in one vector, row after row, so that two pictures compare with ==.
#ifndef QUENLORA_TESTS_SURFACE_PIXELS_H
#define QUENLORA_TESTS_SURFACE_PIXELS_H

#include <SDL.h>

#include <vector>

namespace testing_support
{

inline std::vector<Uint32> pixelsOf(const SDL_Surface *s)
{
    std::vector<Uint32> all;
    for (int y = 0; y < s->h; ++y) {
        const auto *row =
            reinterpret_cast<const Uint32 *>(static_cast<const char *>(s->pixels) + y * s->pitch);
        all.insert(all.end(), row, row + s->w);
    }
    return all;
}

} // namespace testing_support

#endif
