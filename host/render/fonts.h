// Real faces for the skin's font families, from the machine's Debian font packages
// (fonts-dejavu-core, fonts-urw-base35), opened once per size with SDL_ttf; and the faces that
// stand in where one has no glyph for a character (DejaVu Sans for Hebrew, Arabic and more,
// Symbola from fonts-symbola for symbols and emoji, where it is installed).
#ifndef QUENLORA_RENDER_FONTS_H
#define QUENLORA_RENDER_FONTS_H

#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render
{

class Fonts
{
public:
    // Starts SDL_ttf and checks that every face is there; false with a reason when not.
    bool open(std::string &error);
    ~Fonts();

    // The face for a widget's font family and point size; never null once open.
    TTF_Font *face(const std::string &family, int points);
    // The bold face window titles use.
    TTF_Font *titleFace(int pixels);
    // The face to draw c with where face is asked for: face itself when it has the glyph,
    // else the first stand-in of the same size and weight that has it, else face.
    TTF_Font *faceFor(TTF_Font *face, wchar_t c);

private:
    struct Closer {
        void operator()(TTF_Font *font) const { TTF_CloseFont(font); }
    };
    TTF_Font *opened(const std::string &file, int pixels);

    bool started = false;
    std::map<std::pair<std::string, int>, std::unique_ptr<TTF_Font, Closer>> cache;
    // The stand-in faces' files that this machine has.
    std::vector<std::string> standIns;
    // What each opened face is: its file and pixel size.
    std::map<const TTF_Font *, std::pair<std::string, int>> opening;
};

// The font file a family maps to ("Blue.Regular", the box's bold face, and "Nimbus", its text
// face, are two distinct faces; any other family is the plain one).
std::string fontFileFor(const std::string &family);

} // namespace render

#endif
