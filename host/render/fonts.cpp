#include "fonts.h"

#include <algorithm>
#include <unistd.h>

namespace render
{

namespace
{
const char *const boldFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char *const plainFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const textFace = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char *const symbolFace = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
} // namespace

std::string fontFileFor(const std::string &family)
{
    if (family == "Blue.Regular")
        return boldFace;
    if (family == "Nimbus")
        return textFace;
    return plainFace;
}

bool Fonts::open(std::string &error)
{
    for (const char *file : {boldFace, plainFace, textFace}) {
        if (access(file, R_OK) != 0) {
            error = std::string("the font ") + file +
                    " is missing (Debian packages fonts-dejavu-core and fonts-urw-base35)";
            return false;
        }
    }
    // Which stand-ins this machine has, once: faceFor runs for every character a face lacks.
    standIns.clear();
    for (const char *file : {boldFace, plainFace, symbolFace})
        if (access(file, R_OK) == 0)
            standIns.push_back(file);
    if (!started && TTF_Init() != 0) {
        error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
        return false;
    }
    started = true;
    return true;
}

Fonts::~Fonts()
{
    // The faces are closed in the body, ahead of TTF_Quit; left to member destruction they would
    // close after it.
    cache.clear();
    if (started)
        TTF_Quit();
}

TTF_Font *Fonts::opened(const std::string &file, int pixels)
{
    // Sizes outside 6 to 200 pixels go to the nearest end, so 4 opens at 6.
    pixels = std::clamp(pixels, 6, 200);
    auto &slot = cache[{file, pixels}];
    if (!slot) {
        slot.reset(TTF_OpenFont(file.c_str(), pixels));
        if (slot)
            opening[slot.get()] = {file, pixels};
    }
    // A file that fails to open leaves a null slot, so it is tried again on the next call;
    // meanwhile the plain face at the same size is used.
    if (!slot && file != plainFace)
        return opened(plainFace, pixels);
    return slot.get();
}

TTF_Font *Fonts::faceFor(TTF_Font *face, wchar_t c)
{
    if (!face || TTF_GlyphIsProvided32(face, static_cast<Uint32>(c)))
        return face;
    const auto known = opening.find(face);
    if (known == opening.end())
        return face;
    const int pixels = known->second.second;
    const bool bold = known->second.first == boldFace;
    // A bold face skips its own file and tries the plain face, then Symbola. A Nimbus face tries
    // the plain face, then Symbola. Each is tried at the face's pixel size and only if open found
    // its file.
    for (const char *file : {bold ? boldFace : plainFace, plainFace, symbolFace}) {
        if (file == known->second.first ||
            std::find(standIns.begin(), standIns.end(), file) == standIns.end())
            continue;
        TTF_Font *standIn = opened(file, pixels);
        if (standIn && TTF_GlyphIsProvided32(standIn, static_cast<Uint32>(c)))
            return standIn;
    }
    return face;
}

TTF_Font *Fonts::face(const std::string &family, int points)
{
    // The box's faces run narrower than these at the same size; this keeps a button's caption
    // inside the button the skin made for it.
    return opened(fontFileFor(family), (points * 85 + 50) / 100);
}

TTF_Font *Fonts::titleFace(int pixels)
{
    return opened(boldFace, pixels);
}

} // namespace render
