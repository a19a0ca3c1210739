// One line of text as the pixel display draws it: split into runs of one face, one script and
// one direction, each shaped by SDL_ttf (HarfBuzz), and put in the order they show from left
// to right by the Unicode bidirectional algorithm (FriBidi). A face that lacks a character
// hands it to a stand-in face, so Hebrew, Arabic and emoji show whatever face a widget has.
#ifndef QUENLORA_RENDER_TEXT_LINE_H
#define QUENLORA_RENDER_TEXT_LINE_H

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <vector>

#include "fonts.h"

namespace render
{

class TextLine
{
public:
    TextLine(Fonts &fonts, TTF_Font *face, const std::wstring &text);

    // Pixels wide.
    int width() const { return total; }
    // The line itself when it is at most room pixels wide, else as much of its beginning as
    // fits with an ellipsis after it (nothing when not even that fits).
    TextLine fitted(int room) const;
    // Draws the line from (x, y), its top at y, nothing outside clip.
    void draw(SDL_Surface *surface, int x, int y, SDL_Color colour, const SDL_Rect &clip) const;

private:
    struct Run {
        std::string utf8;
        TTF_Font *face;
        bool rightToLeft;
        std::string script; // ISO 15924, as HarfBuzz takes it
        int width;
    };
    static void prepare(const Run &run);

    Fonts &fonts;
    TTF_Font *face;
    std::wstring text;
    std::vector<Run> runs; // in the order they show, left to right
    int total = 0;
};

} // namespace render

#endif
