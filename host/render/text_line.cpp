#include "text_line.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <limits>

#include "text.h"

namespace render
{

namespace
{
const wchar_t ellipsis = L'\u2026';

struct Piece {
    size_t start, length;
    TTF_Font *face;
    hb_script_t script;
    FriBidiLevel level;
};

hb_script_t scriptOf(wchar_t c)
{
    return hb_unicode_script(hb_unicode_funcs_get_default(), static_cast<hb_codepoint_t>(c));
}

// Characters of no script of their own (blanks, digits, punctuation) and marks go with the
// script around them.
bool sharesScript(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
           script == HB_SCRIPT_UNKNOWN;
}

// The embedding level of each character, by the Unicode bidirectional algorithm, the
// paragraph's direction taken from its first strong character.
std::vector<FriBidiLevel> levelsOf(const std::wstring &text)
{
    const FriBidiStrIndex length = static_cast<FriBidiStrIndex>(text.size());
    std::vector<FriBidiChar> chars(text.begin(), text.end());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size(), 0);
    fribidi_get_bidi_types(chars.data(), length, types.data());
    fribidi_get_bracket_types(chars.data(), length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                             levels.data()))
        std::fill(levels.begin(), levels.end(), 0);
    return levels;
}

// Reverses every longest sequence of pieces at each level or above, from the highest level
// down to the lowest odd one: the order in which they show.
void toVisualOrder(std::vector<Piece> &pieces)
{
    if (pieces.empty())
        return;
    int highest = 0;
    int lowestOdd = std::numeric_limits<int>::max(); // none yet: nothing is reversed
    for (const Piece &p : pieces) {
        highest = std::max(highest, static_cast<int>(p.level));
        if (p.level % 2)
            lowestOdd = std::min(lowestOdd, static_cast<int>(p.level));
    }
    for (int level = highest; level >= lowestOdd; --level) {
        for (size_t i = 0; i < pieces.size();) {
            if (pieces[i].level < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < pieces.size() && pieces[end].level >= level)
                ++end;
            std::reverse(pieces.begin() + static_cast<long>(i),
                         pieces.begin() + static_cast<long>(end));
            i = end;
        }
    }
}
} // namespace

TextLine::TextLine(Fonts &fonts, TTF_Font *face, const std::wstring &text)
    : fonts(fonts), face(face), text(text)
{
    if (!face || text.empty())
        return;
    const std::vector<FriBidiLevel> levels = levelsOf(text);

    std::vector<Piece> pieces;
    hb_script_t script = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const hb_script_t own = scriptOf(c);
        if (!sharesScript(own))
            script = own;
        // A mark stays with the character it marks, in that character's face.
        TTF_Font *drawnWith =
            cellWidth(c) == 0 && !pieces.empty() ? pieces.back().face : fonts.faceFor(face, c);
        Piece *last = pieces.empty() ? nullptr : &pieces.back();
        if (last && last->face == drawnWith && last->level == levels[i] &&
            (last->script == script || sharesScript(own) || sharesScript(last->script))) {
            if (sharesScript(last->script))
                last->script = script;
            ++last->length;
        } else {
            pieces.push_back({i, 1, drawnWith, script, levels[i]});
        }
    }
    toVisualOrder(pieces);

    for (const Piece &p : pieces) {
        Run run;
        for (size_t i = p.start; i < p.start + p.length; ++i)
            appendUtf8(run.utf8, text[i]);
        run.face = p.face;
        run.rightToLeft = p.level % 2;
        char tag[5] = {};
        hb_tag_to_string(
            hb_script_to_iso15924_tag(sharesScript(p.script) ? HB_SCRIPT_LATIN : p.script), tag);
        run.script = tag;
        prepare(run);
        run.width = 0;
        if (TTF_SizeUTF8(run.face, run.utf8.c_str(), &run.width, nullptr) != 0)
            run.width = 0;
        total += run.width;
        runs.push_back(std::move(run));
    }
}

// Faces are shared: each run sets its own direction and script before it is measured or drawn.
void TextLine::prepare(const Run &run)
{
    TTF_SetFontDirection(run.face, run.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(run.face, run.script.c_str());
}

TextLine TextLine::fitted(int room) const
{
    if (total <= room)
        return *this;
    // The longest beginning that fits with the ellipsis after it.
    size_t fits = 0, tooMany = text.size();
    while (tooMany - fits > 1) {
        const size_t middle = (fits + tooMany) / 2;
        if (TextLine(fonts, face, text.substr(0, middle) + ellipsis).width() <= room)
            fits = middle;
        else
            tooMany = middle;
    }
    TextLine cut(fonts, face, text.substr(0, fits) + ellipsis);
    return cut.width() <= room ? cut : TextLine(fonts, face, std::wstring());
}

void TextLine::draw(SDL_Surface *surface, int x, int y, SDL_Color colour,
                    const SDL_Rect &clip) const
{
    SDL_Rect cut = clip;
    SDL_SetClipRect(surface, &cut);
    for (const Run &run : runs) {
        if (x >= clip.x + clip.w)
            break;
        prepare(run);
        if (SDL_Surface *rendered = TTF_RenderUTF8_Blended(run.face, run.utf8.c_str(), colour)) {
            // Faces of one size differ in height: each run sits on the same baseline.
            SDL_Rect at{x, y + TTF_FontAscent(face) - TTF_FontAscent(run.face), rendered->w,
                        rendered->h};
            SDL_BlitSurface(rendered, nullptr, surface, &at);
            SDL_FreeSurface(rendered);
        }
        x += run.width;
    }
    SDL_SetClipRect(surface, nullptr);
}

} // namespace render
