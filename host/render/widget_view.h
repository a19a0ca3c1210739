// What a widget shows, worked out once for every screen: its kind, its text as the screen shows
// it, its colour key, the open list's rows, a message box's icon, and text broken into lines.
// The terminal and the pixel display each draw this in their own terms (cells and colour pairs,
// pixels and faces); neither asks the widgets again.
#ifndef QUENLORA_RENDER_WIDGET_VIEW_H
#define QUENLORA_RENDER_WIDGET_VIEW_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "estring.h"

class eComboBox;
class eWidget;

namespace render
{

// The skin's named colours; each screen has its own shade of each.
enum class Tone { Plain, Red, Green, Yellow, Blue, Orange, Cyan };

// A colour key's name ("red", "green", "yellow", "blue") as a tone; Plain for any other.
Tone toneNamed(const eString &name);

enum class WidgetKind {
    StatusBar, // one line across the window's foot
    Chooser,   // the current row of a list, with its arrow
    Field,     // a number to type
    Button,    // a caption, centred in its height, that stays inside the button
    Label,     // text from its top, over several lines where it is tall enough
};

struct WidgetView {
    WidgetKind kind;
    std::wstring text;      // as the screen shows it: decoded, no control characters
    Tone key = Tone::Plain; // the colour key drawn before the text, Plain: none
    std::wstring position;  // an open chooser's place in its list ("3/14"), else empty
    bool focused = false;
};

WidgetView viewOf(const eWidget &widget, bool focused);

// The rows of an open list that show, top first.
struct ListRowView {
    std::wstring text;
    bool highlighted;
};
std::vector<ListRowView> shownRowsOf(const eComboBox &list);

// A message box's icon: its symbol and tone; none for any other window.
struct IconView {
    wchar_t symbol;
    Tone tone;
};
std::optional<IconView> iconOf(const eWidget &window);

// Text broken at its line feeds and, where a line is wider than width (as measure tells), at
// the blank before the word that does not fit; a word wider than a whole line is broken
// inside only with breakWords. Width 0 or less: at the line feeds only, nothing measured. At
// most `most` lines: where the text goes on past them, the last one ends in an ellipsis (and
// may then be too wide by it, for the caller to cut, again with an ellipsis).
std::vector<std::wstring> wrappedLines(const std::wstring &text, int width,
                                       const std::function<int(const std::wstring &)> &measure,
                                       bool breakWords, size_t most = std::wstring::npos);

} // namespace render

#endif
