#include "display.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "gettext.h"

#include "ecombobox.h"
#include "text.h"
#include "widget_view.h"

namespace render
{

namespace
{

struct Cells {
    int row = 0, column = 0, rows = 0, columns = 0;
};

// The terminal's colour for each of the skin's tones: it has no orange.
Colour colourOf(Tone tone)
{
    switch (tone) {
    case Tone::Red:
        return Colour::Red;
    case Tone::Green:
        return Colour::Green;
    case Tone::Yellow:
    case Tone::Orange:
        return Colour::Yellow;
    case Tone::Blue:
        return Colour::Blue;
    case Tone::Cyan:
        return Colour::Cyan;
    default:
        return Colour::Default;
    }
}

// One window's cells: who may draw where. A widget draws over its own cells and over empty
// ones, never over another widget's.
class WindowGrid
{
public:
    WindowGrid(Canvas &canvas, const Cells &area) : canvas(canvas), area(area)
    {
        owner.assign(static_cast<size_t>(area.rows) * area.columns, nullptr);
    }

    void claim(const eWidget *widget, const Cells &cells, bool topRowOnly)
    {
        for (int r = cells.row; r < cells.row + (topRowOnly ? 1 : cells.rows); ++r)
            for (int c = cells.column; c < cells.column + cells.columns; ++c)
                if (inside(r, c) && !at(r, c))
                    at(r, c) = widget;
    }

    bool mayDraw(const eWidget *widget, int r, int c) const
    {
        return inside(r, c) && (!at(r, c) || at(r, c) == widget);
    }

    // Writes text from (r, c) as far as the widget may draw; returns the column after it.
    int write(const eWidget *widget, int r, int c, const std::wstring &text, Style style,
              int limit = -1)
    {
        for (wchar_t ch : text) {
            const int width = cellWidth(ch);
            if (width == 0)
                continue;
            if (limit >= 0 && c + width > limit)
                break;
            if (!mayDraw(widget, r, c) || (width == 2 && !mayDraw(widget, r, c + 1)))
                break;
            canvas.put(r, c, ch, style);
            c += width;
        }
        return c;
    }

    // The cells from (r, c) that the widget's text may take before limit: up to another
    // widget's cells, less one blank between them.
    int room(const eWidget *widget, int r, int c, int limit) const
    {
        int end = c;
        while (end < limit && mayDraw(widget, r, end))
            ++end;
        const bool blocked = end < limit && inside(r, end);
        return std::max(0, end - c - (blocked ? 1 : 0));
    }

    void fill(int r, int c, int count, Style style)
    {
        for (int i = 0; i < count; ++i)
            if (inside(r, c + i))
                canvas.put(r, c + i, L' ', style);
    }

private:
    bool inside(int r, int c) const
    {
        return r >= area.row && r < area.row + area.rows && c >= area.column &&
               c < area.column + area.columns && r < canvas.rows() && c < canvas.columns() &&
               r >= 0 && c >= 0;
    }
    const eWidget *&at(int r, int c)
    {
        return owner[static_cast<size_t>(r - area.row) * area.columns + (c - area.column)];
    }
    const eWidget *at(int r, int c) const
    {
        return owner[static_cast<size_t>(r - area.row) * area.columns + (c - area.column)];
    }

    Canvas &canvas;
    Cells area;
    std::vector<const eWidget *> owner;
};

struct Scale {
    double x, y;
    int column(int px) const { return static_cast<int>(std::lround(px * x)); }
    int row(int px) const { return static_cast<int>(std::lround(px * y)); }
};

struct Placed {
    eWidget *widget;
    Cells cells;
};

// Where a window and its shown children go on the grid.
struct WindowLayout {
    int left, right; // columns of the client area, right exclusive
    int titleRow, clientRow;
    int bottom; // the row after the client area
    std::vector<Placed> placed;
};

// What a button shows: its colour key's symbol and a blank, then its caption.
int buttonCells(const WidgetView &button)
{
    return (button.key != Tone::Plain ? 2 : 0) + cellWidth(button.text);
}

// Buttons side by side whose captions are longer than their cells (another language's words
// are longer than the skin allowed for): each one moves right as far as the one before needs,
// with a blank between, so that no caption runs into the next.
void flowButtonRows(WindowLayout &layout)
{
    std::vector<Placed *> buttons;
    for (Placed &p : layout.placed)
        if (viewOf(*p.widget, false).kind == WidgetKind::Button)
            buttons.push_back(&p);
    std::sort(buttons.begin(), buttons.end(), [](const Placed *a, const Placed *b) {
        return a->cells.row != b->cells.row ? a->cells.row < b->cells.row
                                            : a->cells.column < b->cells.column;
    });
    for (size_t i = 1; i < buttons.size(); ++i) {
        Placed &before = *buttons[i - 1];
        Cells &cells = buttons[i]->cells;
        if (before.cells.row != cells.row)
            continue;
        const int needed = before.cells.column + buttonCells(viewOf(*before.widget, false)) + 1;
        if (needed <= cells.column)
            continue;
        cells.columns = std::max(1, cells.columns - (needed - cells.column));
        cells.column = std::min(needed, layout.right - 1);
        before.cells.columns = std::max(before.cells.columns, cells.column - before.cells.column);
    }
}

WindowLayout layOut(const eWidget *window, const Canvas &canvas)
{
    const int displayRows = std::max(1, canvas.rows() - 1); // the last row holds the key help
    const Scale scale{static_cast<double>(canvas.columns()) / gui::Desktop::width,
                      static_cast<double>(displayRows) / gui::Desktop::height};
    const ePoint client = window->getClientPosition();
    const eSize clientSize = window->getClientSize();

    WindowLayout layout;
    layout.left = std::max(0, scale.column(client.x()));
    layout.right = std::min(
        canvas.columns(), std::max(layout.left + 1, scale.column(client.x() + clientSize.width())));
    layout.titleRow = std::clamp(scale.row(client.y()) - 1, 0, displayRows - 1);
    layout.clientRow = layout.titleRow + 1;

    // Distinct heights in the window get distinct rows, so that widgets closer together than
    // one character row still do not cover each other. Hidden children count too, so that
    // showing and hiding moves nothing.
    const std::vector<eWidget *> children = window->getChildren();
    std::set<int> tops;
    for (const eWidget *child : children)
        if (child->getSize().width() > 0 && child->getSize().height() > 0)
            tops.insert(child->getPosition().y());
    std::map<int, int> rowOfTop;
    int previous = -1;
    for (int top : tops) {
        previous = std::max(scale.row(top), previous + 1);
        rowOfTop[top] = previous;
    }
    int clientRows = clientSize.height() > 0 ? std::max(scale.row(clientSize.height()), 1) : 0;
    if (!tops.empty() && clientSize.height() > 0)
        clientRows = std::max(clientRows, previous + 1);
    layout.bottom = std::min(displayRows, layout.clientRow + clientRows);

    for (eWidget *child : children) {
        if (!child->isShown() || child->getSize().width() <= 0 || child->getSize().height() <= 0)
            continue;
        Cells cells;
        cells.row = layout.clientRow + rowOfTop[child->getPosition().y()];
        // Columns from screen coordinates, so that rounding does not pull neighbours together.
        const int x = client.x() + child->getPosition().x();
        cells.column = scale.column(x);
        cells.columns = std::max(1, scale.column(x + child->getSize().width()) - cells.column);
        cells.rows = std::max(1, scale.row(child->getSize().height()));
        layout.placed.push_back({child, cells});
    }
    flowButtonRows(layout);
    return layout;
}

// A frame just outside the window where the screen has room for it. Its top line, above the
// title bar, sets a window apart from one behind it, whose text would otherwise run on into
// the title on the same row ("Current So  Error!").
void paintFrame(Canvas &canvas, const WindowLayout &layout)
{
    const bool left = layout.left > 0, right = layout.right < canvas.columns();
    if (layout.titleRow > 0) {
        const int top = layout.titleRow - 1;
        for (int c = layout.left; c < layout.right; ++c)
            canvas.put(top, c, L'\u2500', Style{});
        if (left)
            canvas.put(top, layout.left - 1, L'\u250C', Style{});
        if (right)
            canvas.put(top, layout.right, L'\u2510', Style{});
    }
    for (int r = layout.titleRow; r < layout.bottom; ++r) {
        if (left)
            canvas.put(r, layout.left - 1, L'\u2502', Style{});
        if (right)
            canvas.put(r, layout.right, L'\u2502', Style{});
    }
    if (layout.bottom >= canvas.rows() - 1)
        return;
    for (int c = layout.left; c < layout.right; ++c)
        canvas.put(layout.bottom, c, L'\u2500', Style{});
    if (left)
        canvas.put(layout.bottom, layout.left - 1, L'\u2514', Style{});
    if (right)
        canvas.put(layout.bottom, layout.right, L'\u2518', Style{});
}

void paintIcon(WindowGrid &grid, const eWidget &window, const WindowLayout &layout)
{
    const std::optional<IconView> icon = iconOf(window);
    if (!icon || layout.clientRow >= layout.bottom)
        return;
    const wchar_t text[] = {L'(', icon->symbol, L')', 0};
    grid.write(&window, std::min(layout.clientRow + 1, layout.bottom - 1), layout.left + 1, text,
               Style{colourOf(icon->tone), false, true});
}

void paintWidget(WindowGrid &grid, const Placed &p, bool focused, int windowRight)
{
    const eWidget *w = p.widget;
    const Cells &c = p.cells;
    const WidgetView view = viewOf(*w, focused);
    Style style;
    style.reverse = view.focused;
    if (view.kind == WidgetKind::StatusBar) {
        const Style bar{Colour::Default, true, false};
        grid.fill(c.row, c.column, c.columns, bar);
        grid.write(w, c.row, c.column + 1, fittedToCells(view.text, c.columns - 1), bar);
        return;
    }
    int column = c.column;
    if (view.key != Tone::Plain) {
        const Style key{colourOf(view.key), style.reverse, true};
        column = grid.write(w, c.row, column, L"\u25CF", key);
        column = grid.write(w, c.row, column, L" ", style);
    }
    switch (view.kind) {
    case WidgetKind::Chooser: {
        grid.fill(c.row, c.column, c.columns, style);
        grid.write(w, c.row, c.column + c.columns - 1, L"\u25BE", style);
        int textEnd = c.column + c.columns - 2;
        if (!view.position.empty()) {
            // Where in the list the highlighted row is, at the right of the chooser.
            textEnd -= cellWidth(view.position) + 1;
            grid.write(w, c.row, textEnd + 1, view.position, style, c.column + c.columns - 2);
        }
        grid.write(w, c.row, column, fittedToCells(view.text, textEnd - column), style, textEnd);
        return;
    }
    case WidgetKind::Button:
    case WidgetKind::Field:
        // The buttons of a row have been spread so that each caption ends before the next.
        grid.write(w, c.row, column, fittedToCells(view.text, windowRight - column), style);
        return;
    default:
        break;
    }
    // The rows the widget may draw on: its own, as far as another widget's first row does not
    // take one (the main window's labels are taller than the rows between them).
    int rows = 1;
    while (rows < c.rows && grid.mayDraw(w, c.row + rows, column))
        ++rows;
    const int width = rows > 1 ? windowRight - column : 0; // one row: no wrapping
    const auto cells = [](const std::wstring &text) { return cellWidth(text); };
    const auto lines = wrappedLines(view.text, width, cells, true, static_cast<size_t>(rows));
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = c.row + static_cast<int>(i);
        grid.write(w, row, column, fittedToCells(lines[i], grid.room(w, row, column, windowRight)),
                   style);
    }
}

// An open list lies over everything below its chooser.
void paintOpenList(Canvas &canvas, const eComboBox &list, const Cells &cells)
{
    const std::vector<ListRowView> rows = shownRowsOf(list);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = cells.row + 1 + static_cast<int>(i);
        if (r >= canvas.rows() - 1)
            break;
        const Style style{Colour::Default, rows[i].highlighted, false};
        for (int k = 0; k < cells.columns; ++k)
            canvas.put(r, cells.column + k, L' ', style);
        int column = cells.column + 1;
        for (wchar_t ch : fittedToCells(rows[i].text, cells.columns - 1)) {
            const int width = cellWidth(ch);
            if (width == 0)
                continue;
            canvas.put(r, column, ch, style);
            column += width;
        }
    }
}

} // namespace

void DisplayPainter::paint()
{
    canvas.clear();
    for (eWidget *window : gui::Desktop::instance().shownWindows())
        paintWindow(window);
    paintHelp();
    canvas.flush();
}

void DisplayPainter::paintWindow(eWidget *window)
{
    const WindowLayout layout = layOut(window, canvas);
    WindowGrid grid(canvas, Cells{layout.titleRow, layout.left, layout.bottom - layout.titleRow,
                                  layout.right - layout.left});
    const Style title{Colour::Default, true, true};
    paintFrame(canvas, layout);
    grid.fill(layout.titleRow, layout.left, layout.right - layout.left, title);
    grid.write(window, layout.titleRow, layout.left + 1,
               fittedToCells(displayText(window->getText()), layout.right - 1 - (layout.left + 1)),
               title, layout.right - 1);
    for (int r = layout.clientRow; r < layout.bottom; ++r)
        grid.fill(r, layout.left, layout.right - layout.left, Style{});

    // Every widget keeps its first row; the rest of its rows go first come, first served.
    for (const Placed &p : layout.placed)
        grid.claim(p.widget, p.cells, true);
    for (const Placed &p : layout.placed)
        grid.claim(p.widget, p.cells, false);

    paintIcon(grid, *window, layout);
    const eWidget *focused = window->getFocus();
    for (const Placed &p : layout.placed)
        paintWidget(grid, p, p.widget == focused, layout.right);
    for (const Placed &p : layout.placed)
        if (auto *combo = dynamic_cast<const eComboBox *>(p.widget); combo && combo->isOpen())
            paintOpenList(canvas, *combo, p.cells);
}

void DisplayPainter::paintHelp()
{
    const int row = canvas.rows() - 1;
    if (row < 1)
        return;
    struct Part {
        const wchar_t *text;
        Colour colour;
    };
    const std::string arrows = _("arrows");
    const std::string volume = _("volume");
    const std::string mute = _("mute");
    const std::wstring rest =
        displayText("F4/b  " + arrows + "  0-9  +/- " + volume + "  m " + mute);
    const Part parts[] = {
        {L"OK:Enter  Exit:Esc  ", Colour::Default},
        {L"\u25CF", Colour::Red},
        {L"F1/r ", Colour::Default},
        {L"\u25CF", Colour::Green},
        {L"F2/g ", Colour::Default},
        {L"\u25CF", Colour::Yellow},
        {L"F3/y ", Colour::Default},
        {L"\u25CF", Colour::Blue},
        {rest.c_str(), Colour::Default},
    };
    int column = 0;
    for (const Part &part : parts)
        for (const wchar_t *p = part.text; *p && column < canvas.columns(); ++p)
            canvas.put(row, column++, *p,
                       Style{part.colour, false, part.colour != Colour::Default});
}

} // namespace render
