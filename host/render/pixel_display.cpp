#include "pixel_display.h"

#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "eatomicfile.h"
#include "ecombobox.h"
#include "text.h"
#include "text_line.h"
#include "widget_view.h"

namespace render
{

namespace
{
// The skin's colours, 0xRRGGBB.
const Uint32 screenColour = 0x0A1018;
const Uint32 clientColour = 0x1C2C44;
const Uint32 titleColour = 0x34578A;
const Uint32 frameColour = 0x7890B8;
const Uint32 textColour = 0xFFFFFF;
const Uint32 fieldColour = 0x0C1828;
const Uint32 focusColour = 0x4A7CC8;
const Uint32 statusColour = 0x0C1828;
const Uint32 statusTextColour = 0xD8E0E8;

// The space a button's caption leaves at its right, and the smallest size a caption is made to
// fit its button in.
const int captionMargin = 4;
const int smallestCaptionPoints = 10;

// The colour-key disc before a label's text, by the label's height and its face's.
int keyRadius(int height, int lineHeight)
{
    return std::max(4, std::min(height, lineHeight) / 3);
}

// The display's shade of each of the skin's tones.
Uint32 shadeOf(Tone tone)
{
    switch (tone) {
    case Tone::Red:
        return 0xE02020;
    case Tone::Green:
        return 0x20C040;
    case Tone::Yellow:
        return 0xE8D020;
    case Tone::Blue:
        return 0x2060E8;
    case Tone::Orange:
        return 0xF09020;
    case Tone::Cyan:
        return 0x2090E0;
    default:
        return textColour;
    }
}
class Pen
{
public:
    Pen(SDL_Surface *surface, Fonts &fonts) : surface(surface), fonts(fonts) {}

    void fill(const SDL_Rect &area, Uint32 rgb)
    {
        SDL_Rect r = area;
        SDL_FillRect(surface, &r,
                     SDL_MapRGB(surface->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
    void frame(const SDL_Rect &area, Uint32 rgb)
    {
        fill({area.x, area.y, area.w, 1}, rgb);
        fill({area.x, area.y + area.h - 1, area.w, 1}, rgb);
        fill({area.x, area.y, 1, area.h}, rgb);
        fill({area.x + area.w - 1, area.y, 1, area.h}, rgb);
    }
    void disc(int cx, int cy, int radius, Uint32 rgb)
    {
        for (int dy = -radius; dy <= radius; ++dy) {
            int dx = 0;
            while ((dx + 1) * (dx + 1) + dy * dy <= radius * radius)
                ++dx;
            fill({cx - dx, cy + dy, 2 * dx + 1, 1}, rgb);
        }
    }
    // A triangle pointing down, for a chooser.
    void arrow(int cx, int cy, int half, Uint32 rgb)
    {
        for (int row = 0; row <= half; ++row)
            fill({cx - half + row, cy - half / 2 + row, 2 * (half - row) + 1, 1}, rgb);
    }
    // The line text makes in face, of at most its first `most` characters (no glyph is
    // narrower than a pixel but a mark that joins the one before, so a 64 KB text from a
    // hostile server costs no more to lay out than what can show of it).
    TextLine line(TTF_Font *face, const std::wstring &text, size_t most = std::wstring::npos)
    {
        return TextLine(fonts, face, text.size() > most ? text.substr(0, most) : text);
    }

    // Text from (x, y), its top at y, inside clip: cut with an ellipsis where it does not fit.
    // Returns the width drawn.
    int text(TTF_Font *face, const std::wstring &text, int x, int y, Uint32 rgb,
             const SDL_Rect &clip)
    {
        const int room = clip.x + clip.w - x;
        if (room <= 0 || !face)
            return 0;
        return draw(line(face, text, static_cast<size_t>(room) + 1).fitted(room), x, y, rgb, clip);
    }

    int draw(const TextLine &shown, int x, int y, Uint32 rgb, const SDL_Rect &clip)
    {
        const SDL_Color colour{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>((rgb >> 8) & 0xFF),
                               static_cast<Uint8>(rgb & 0xFF), 255};
        shown.draw(surface, x, y, colour, clip);
        return shown.width();
    }

    // The width text would take.
    int textWidth(TTF_Font *face, const std::wstring &text) { return line(face, text).width(); }

private:
    SDL_Surface *surface;
    Fonts &fonts;
};

SDL_Rect clientRect(const eWidget &window)
{
    const ePoint p = window.getClientPosition();
    const eSize s = window.getClientSize();
    return {p.x(), p.y(), s.width(), s.height()};
}

SDL_Rect rectOf(const eWidget &widget, const eWidget &window)
{
    const SDL_Rect client = clientRect(window);
    return {client.x + widget.getPosition().x(), client.y + widget.getPosition().y(),
            widget.getSize().width(), widget.getSize().height()};
}

// Where a widget's text may go: its own place, and to the right over empty space up to the
// next widget beside it or the window's edge.
SDL_Rect textClip(const eWidget &widget, const eWidget &window)
{
    const SDL_Rect own = rectOf(widget, window);
    const SDL_Rect client = clientRect(window);
    int right = client.x + client.w;
    int bottom = own.y + own.h;
    for (const eWidget *other : window.getChildren()) {
        if (other == &widget || !other->isShown() || other->getSize().width() <= 0)
            continue;
        const SDL_Rect r = rectOf(*other, window);
        const bool beside = r.y < own.y + own.h && own.y < r.y + r.h;
        if (beside && r.x >= own.x + own.w / 2 && r.x > own.x)
            right = std::min(right, r.x);
        // A widget that starts below this one's top, within its columns, ends its lines: a
        // label taller than the rows between them (the main window's) draws no line over it.
        const bool below = r.y > own.y && r.x < own.x + own.w && own.x < r.x + r.w;
        if (below)
            bottom = std::min(bottom, r.y);
    }
    // Never beyond the window: a widget that reaches past its edge is cut there.
    const int width = std::min(std::max(own.w, right - own.x), client.x + client.w - own.x);
    return {own.x, own.y, std::max(width, 0), bottom - own.y};
}

} // namespace

bool PixelDisplay::open(std::string &error)
{
    if (!fonts.open(error))
        return false;
    pixels.reset(SDL_CreateRGBSurfaceWithFormat(0, gui::Desktop::width, gui::Desktop::height, 32,
                                                SDL_PIXELFORMAT_RGB888));
    if (!pixels) {
        error = std::string("cannot make the display: ") + SDL_GetError();
        return false;
    }
    return true;
}

void PixelDisplay::paint()
{
    if (!pixels)
        return;
    Pen(pixels.get(), fonts).fill({0, 0, gui::Desktop::width, gui::Desktop::height}, screenColour);
    for (eWidget *window : gui::Desktop::instance().shownWindows())
        paintWindow(*window);
    if (onPainted)
        onPainted();
}

void PixelDisplay::paintWindow(const eWidget &window)
{
    Pen pen(pixels.get(), fonts);
    const SDL_Rect client = clientRect(window);
    const int titleHeight = window.titleBarHeight();
    const SDL_Rect whole{client.x, client.y - titleHeight, client.w, client.h + titleHeight};
    pen.fill(whole, clientColour);
    if (titleHeight > 0) {
        const SDL_Rect bar{whole.x, whole.y, whole.w, titleHeight};
        pen.fill(bar, titleColour);
        TTF_Font *face = fitTitle(window).face;
        pen.text(face, displayText(window.getText()), bar.x + 8,
                 bar.y + (titleHeight - TTF_FontHeight(face)) / 2, textColour,
                 {bar.x + 4, bar.y, bar.w - 8, bar.h});
    }
    pen.frame({whole.x - 1, whole.y - 1, whole.w + 2, whole.h + 2}, frameColour);

    if (const std::optional<IconView> icon = iconOf(window)) {
        const int cx = client.x + 26, cy = client.y + 30;
        pen.disc(cx, cy, 16, shadeOf(icon->tone));
        TTF_Font *face = fonts.titleFace(24);
        const std::wstring mark(1, icon->symbol);
        const int w = pen.textWidth(face, mark);
        pen.text(face, mark, cx - w / 2, cy - TTF_FontHeight(face) / 2, textColour,
                 {cx - 16, cy - 16, 33, 33});
    }

    const eWidget *focused = window.getFocus();
    for (const eWidget *child : window.getChildren())
        if (child->isShown() && child->getSize().width() > 0 && child->getSize().height() > 0)
            paintWidget(*child, window, child == focused);
    // An open list lies over everything below its chooser, the window's edge included.
    for (const eWidget *child : window.getChildren())
        if (auto *combo = dynamic_cast<const eComboBox *>(child); combo && combo->isOpen())
            paintOpenList(*combo, window);
}

void PixelDisplay::paintOpenList(const eComboBox &combo, const eWidget &window)
{
    Pen pen(pixels.get(), fonts);
    const SDL_Rect r = rectOf(combo, window);
    TTF_Font *face = fonts.face(combo.getFont().family, combo.getFont().pointSize);
    const int lineHeight = TTF_FontHeight(face);
    const std::vector<ListRowView> rows = shownRowsOf(combo);
    for (size_t i = 0; i < rows.size(); ++i) {
        const SDL_Rect row{r.x, r.y + r.h * static_cast<int>(i + 1), r.w, r.h};
        pen.fill(row, rows[i].highlighted ? focusColour : fieldColour);
        pen.frame(row, frameColour);
        pen.text(face, rows[i].text, row.x + 8, row.y + std::max(0, (row.h - lineHeight) / 2),
                 textColour, row);
    }
}

void PixelDisplay::paintWidget(const eWidget &widget, const eWidget &window, bool focused)
{
    Pen pen(pixels.get(), fonts);
    const SDL_Rect r = rectOf(widget, window);
    TTF_Font *face = fonts.face(widget.getFont().family, widget.getFont().pointSize);
    const int lineHeight = TTF_FontHeight(face);
    const int middle = r.y + std::max(0, (r.h - lineHeight) / 2); // a line centred in r
    const WidgetView view = viewOf(widget, focused);

    switch (view.kind) {
    case WidgetKind::StatusBar:
        pen.fill(r, statusColour);
        pen.text(face, view.text, r.x + 6, middle, statusTextColour, r);
        return;
    case WidgetKind::Chooser: {
        pen.fill(r, view.focused ? focusColour : fieldColour);
        pen.frame(r, frameColour);
        pen.arrow(r.x + r.w - 14, r.y + r.h / 2, 6, textColour);
        int textWidth = r.w - 28;
        if (!view.position.empty()) {
            // Where in the list the highlighted row is, at the right of the chooser.
            const int positionWidth = pen.textWidth(face, view.position);
            textWidth -= positionWidth + 8;
            pen.text(face, view.position, r.x + r.w - 24 - positionWidth, middle, textColour, r);
        }
        pen.text(face, view.text, r.x + 8, middle, textColour,
                 {r.x + 2, r.y, std::max(textWidth, 0), r.h});
        return;
    }
    case WidgetKind::Field:
        pen.fill(r, view.focused ? focusColour : fieldColour);
        pen.frame(r, frameColour);
        pen.text(face, view.text, r.x + 6, middle, textColour, r);
        return;
    default:
        break;
    }
    const bool button = view.kind == WidgetKind::Button;
    int x = r.x;
    if (button && view.focused)
        pen.fill(r, focusColour);
    // A button's caption is centred in its height, a label's text starts at its top.
    const int textY = button ? middle : r.y;
    if (view.key != Tone::Plain) {
        const int radius = keyRadius(r.h, lineHeight);
        pen.disc(x + radius + 2, textY + lineHeight / 2, radius, shadeOf(view.key));
        x += 2 * radius + 8;
    }
    if (button) {
        const CaptionFit fit = fitCaption(widget);
        const int captionY = r.y + std::max(0, (r.h - TTF_FontHeight(fit.face)) / 2);
        pen.text(fit.face, view.text, x, captionY, textColour,
                 {r.x, r.y, r.w - captionMargin, r.h});
        return;
    }
    SDL_Rect clip = textClip(widget, window);
    if (clip.h < 2 * lineHeight) {
        clip.h = std::max(clip.h, lineHeight); // one line, whatever lies below
        pen.text(face, view.text, x, textY, textColour, clip);
        return;
    }
    // More characters than pixels are wider than the line whatever they are.
    const auto pixelsWide = [&](const std::wstring &text) {
        return pen.line(face, text, static_cast<size_t>(r.w) + 1).width();
    };
    const size_t rows = static_cast<size_t>(clip.h / std::max(1, lineHeight));
    int y = r.y;
    for (const std::wstring &line : wrappedLines(view.text, r.w, pixelsWide, false, rows)) {
        pen.text(face, line, x, y, textColour, clip);
        y += lineHeight;
    }
}

PixelDisplay::CaptionFit PixelDisplay::fitCaption(const eWidget &button)
{
    const gFont &font = button.getFont();
    TTF_Font *face = fonts.face(font.family, font.pointSize);
    const int height = button.getSize().height();
    int room = button.getSize().width() - captionMargin;
    if (viewOf(button, false).key != Tone::Plain)
        room -= 2 * keyRadius(height, TTF_FontHeight(face)) + 8;
    const std::wstring caption = displayText(button.getText());
    Pen pen(pixels.get(), fonts);
    // A caption stays inside its button: in a smaller size of its face where the skin's is too
    // wide for it (a longer language), cut only where even the smallest is.
    for (int points = font.pointSize;
         points > smallestCaptionPoints && pen.textWidth(face, caption) > room; --points)
        face = fonts.face(font.family, points - 1);
    return {face, pen.textWidth(face, caption) <= room};
}

PixelDisplay::CaptionFit PixelDisplay::fitTitle(const eWidget &window)
{
    const int titleHeight = window.titleBarHeight();
    const int room = clientRect(window).w - 16;
    const std::wstring title = displayText(window.getText());
    Pen pen(pixels.get(), fonts);
    // A title too wide for its bar (the minimised bar's instruction in a longer language) is
    // drawn smaller, and cut only where even the smallest size is too wide.
    int points = std::max(10, titleHeight * 2 / 3);
    TTF_Font *face = fonts.titleFace(points);
    while (points > smallestCaptionPoints && pen.textWidth(face, title) > room)
        face = fonts.titleFace(--points);
    return {face, pen.textWidth(face, title) <= room};
}

bool savePng(SDL_Surface *surface, const std::string &path, std::string &error)
{
    // A picture is no record to keep across a power cut: it is not flushed to the disk.
    eAtomicFile picture(path.c_str());
    if (!picture.isOpen() || IMG_SavePNG(surface, picture.temporaryPath()) != 0) {
        error = picture.isOpen() ? IMG_GetError() : "cannot write beside " + path;
        return false;
    }
    if (!picture.commit(false)) {
        error = "cannot put " + path + " in place: " + strerror(errno);
        return false;
    }
    return true;
}

} // namespace render
