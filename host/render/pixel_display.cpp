#include "pixel_display.h"

#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "eatomicfile.h"
#include "ebutton.h"
#include "ecombobox.h"
#include "elabel.h"
#include "emessagebox.h"
#include "enumber.h"
#include "estatusbar.h"
#include "text.h"
#include "text_line.h"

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

Uint32 keyColour(const eString &key)
{
    if (key == "red")
        return 0xE02020;
    if (key == "green")
        return 0x20C040;
    if (key == "yellow")
        return 0xE8D020;
    if (key == "blue")
        return 0x2060E8;
    return textColour;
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
    // The line text makes in face: what the screen shows of the bytes, at most `most`
    // characters of it (no glyph is narrower than a pixel but a mark that joins the one before).
    TextLine line(TTF_Font *face, const std::string &bytes, size_t most = std::string::npos)
    {
        std::wstring text = displayText(bytes);
        if (text.size() > most)
            text.resize(most);
        return TextLine(fonts, face, text);
    }

    // Text from (x, y), its top at y, inside clip: cut with an ellipsis where it does not fit.
    // Returns the width drawn.
    int text(TTF_Font *face, const std::string &bytes, int x, int y, Uint32 rgb,
             const SDL_Rect &clip)
    {
        const int room = clip.x + clip.w - x;
        if (room <= 0 || !face)
            return 0;
        return draw(line(face, bytes, static_cast<size_t>(room) + 1).fitted(room), x, y, rgb, clip);
    }

    int draw(const TextLine &shown, int x, int y, Uint32 rgb, const SDL_Rect &clip)
    {
        const SDL_Color colour{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>((rgb >> 8) & 0xFF),
                               static_cast<Uint8>(rgb & 0xFF), 255};
        shown.draw(surface, x, y, colour, clip);
        return shown.width();
    }

    // The width text would take.
    int textWidth(TTF_Font *face, const std::string &bytes) { return line(face, bytes).width(); }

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
    for (const eWidget *other : window.getChildren()) {
        if (other == &widget || !other->isShown() || other->getSize().width() <= 0)
            continue;
        const SDL_Rect r = rectOf(*other, window);
        const bool beside = r.y < own.y + own.h && own.y < r.y + r.h;
        if (beside && r.x >= own.x + own.w / 2 && r.x > own.x)
            right = std::min(right, r.x);
    }
    // Never beyond the window: a widget that reaches past its edge is cut there.
    const int width = std::min(std::max(own.w, right - own.x), client.x + client.w - own.x);
    return {own.x, own.y, std::max(width, 0), own.h};
}

// Breaks text at blanks into lines no wider than width, the first `most` of them.
std::vector<std::string> wrapped(Pen &pen, TTF_Font *font, const std::string &text, int width,
                                 size_t most)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < most) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string paragraph = text.substr(start, end - start), line;
        size_t at = 0;
        while (at <= paragraph.size()) {
            size_t blank = paragraph.find(' ', at);
            if (blank == std::string::npos)
                blank = paragraph.size();
            const std::string word = paragraph.substr(at, blank - at);
            const std::string candidate = line.empty() ? word : line + " " + word;
            // More characters than pixels are wider than the line whatever they are.
            const int w = pen.line(font, candidate, static_cast<size_t>(width) + 1).width();
            if (w > width && !line.empty()) {
                lines.push_back(line);
                if (lines.size() == most)
                    return lines;
                line = word;
            } else {
                line = candidate;
            }
            at = blank + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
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
        TTF_Font *face = fonts.titleFace(std::max(10, titleHeight * 2 / 3));
        pen.text(face, window.getText(), bar.x + 8,
                 bar.y + (titleHeight - TTF_FontHeight(face)) / 2, textColour,
                 {bar.x + 4, bar.y, bar.w - 8, bar.h});
    }
    pen.frame({whole.x - 1, whole.y - 1, whole.w + 2, whole.h + 2}, frameColour);

    if (auto *box = dynamic_cast<const eMessageBox *>(&window)) {
        const int flags = box->getFlags();
        Uint32 colour = 0;
        const char *mark = nullptr;
        if (flags & eMessageBox::iconError)
            colour = 0xE02020, mark = "!";
        else if (flags & eMessageBox::iconQuestion)
            colour = 0xE8D020, mark = "?";
        else if (flags & eMessageBox::iconWarning)
            colour = 0xF09020, mark = "!";
        else if (flags & eMessageBox::iconInfo)
            colour = 0x2060E8, mark = "i";
        if (mark) {
            const int cx = client.x + 26, cy = client.y + 30;
            pen.disc(cx, cy, 16, colour);
            TTF_Font *face = fonts.titleFace(24);
            int w = 0, h = 0;
            TTF_SizeUTF8(face, mark, &w, &h);
            pen.text(face, mark, cx - w / 2, cy - h / 2, textColour, {cx - 16, cy - 16, 33, 33});
        }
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
    const int shown = std::min(combo.shownRows(), combo.getCount());
    const int first = combo.firstShownRow();
    for (int i = 0; i < shown; ++i) {
        const SDL_Rect row{r.x, r.y + r.h * (i + 1), r.w, r.h};
        pen.fill(row, first + i == combo.getHighlighted() ? focusColour : fieldColour);
        pen.frame(row, frameColour);
        pen.text(face, combo.entryAt(first + i)->getText(), row.x + 8,
                 row.y + std::max(0, (row.h - lineHeight) / 2), textColour, row);
    }
}

void PixelDisplay::paintWidget(const eWidget &widget, const eWidget &window, bool focused)
{
    Pen pen(pixels.get(), fonts);
    const SDL_Rect r = rectOf(widget, window);
    TTF_Font *face = fonts.face(widget.getFont().family, widget.getFont().pointSize);
    const int lineHeight = TTF_FontHeight(face);

    if (dynamic_cast<const eStatusBar *>(&widget)) {
        pen.fill(r, statusColour);
        pen.text(face, widget.getText(), r.x + 6, r.y + std::max(0, (r.h - lineHeight) / 2),
                 statusTextColour, r);
        return;
    }
    if (auto *combo = dynamic_cast<const eComboBox *>(&widget)) {
        pen.fill(r, focused ? focusColour : fieldColour);
        pen.frame(r, frameColour);
        pen.arrow(r.x + r.w - 14, r.y + r.h / 2, 6, textColour);
        int textWidth = r.w - 28;
        if (combo->isOpen()) {
            // Where in the list the highlighted row is, at the right of the chooser.
            const eString position = combo->positionText();
            const int positionWidth = pen.textWidth(face, position);
            textWidth -= positionWidth + 8;
            pen.text(face, position, r.x + r.w - 24 - positionWidth,
                     r.y + std::max(0, (r.h - lineHeight) / 2), textColour, r);
        }
        pen.text(face, widget.getText(), r.x + 8, r.y + std::max(0, (r.h - lineHeight) / 2),
                 textColour, {r.x + 2, r.y, std::max(textWidth, 0), r.h});
        return;
    }
    if (dynamic_cast<const eNumber *>(&widget)) {
        pen.fill(r, focused ? focusColour : fieldColour);
        pen.frame(r, frameColour);
        pen.text(face, widget.getText(), r.x + 6, r.y + std::max(0, (r.h - lineHeight) / 2),
                 textColour, r);
        return;
    }
    const auto *label = dynamic_cast<const eLabel *>(&widget);
    const bool button = dynamic_cast<const eButton *>(&widget) != nullptr;
    int x = r.x;
    if (button && focused)
        pen.fill(r, focusColour);
    // A button's caption is centred in its height, a label's text starts at its top.
    const int textY = button ? r.y + std::max(0, (r.h - lineHeight) / 2) : r.y;
    if (label && !label->getShortcutPixmap().empty()) {
        const int radius = keyRadius(r.h, lineHeight);
        pen.disc(x + radius + 2, textY + lineHeight / 2, radius,
                 keyColour(label->getShortcutPixmap()));
        x += 2 * radius + 8;
    }
    if (button) {
        const CaptionFit fit = fitCaption(widget);
        const int captionY = r.y + std::max(0, (r.h - TTF_FontHeight(fit.face)) / 2);
        pen.text(fit.face, widget.getText(), x, captionY, textColour,
                 {r.x, r.y, r.w - captionMargin, r.h});
        return;
    }
    const SDL_Rect clip = textClip(widget, window);
    if (r.h >= 2 * lineHeight) {
        int y = r.y;
        const size_t rows = static_cast<size_t>(r.h / std::max(1, lineHeight));
        for (const std::string &line : wrapped(pen, face, widget.getText(), r.w, rows)) {
            pen.text(face, line, x, y, textColour, clip);
            y += lineHeight;
        }
        return;
    }
    pen.text(face, widget.getText(), x, textY, textColour, clip);
}

PixelDisplay::CaptionFit PixelDisplay::fitCaption(const eWidget &button)
{
    const gFont &font = button.getFont();
    TTF_Font *face = fonts.face(font.family, font.pointSize);
    const int height = button.getSize().height();
    int room = button.getSize().width() - captionMargin;
    const auto *label = dynamic_cast<const eLabel *>(&button);
    if (label && !label->getShortcutPixmap().empty())
        room -= 2 * keyRadius(height, TTF_FontHeight(face)) + 8;
    Pen pen(pixels.get(), fonts);
    // A caption stays inside its button: in a smaller size of its face where the skin's is too
    // wide for it (a longer language), cut only where even the smallest is.
    for (int points = font.pointSize;
         points > smallestCaptionPoints && pen.textWidth(face, button.getText()) > room; --points)
        face = fonts.face(font.family, points - 1);
    return {face, pen.textWidth(face, button.getText()) <= room};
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
