/*
 * Turns widgets into plain views for a painter. viewOf sorts a widget into a kind and takes its
 * text, shownRowsOf gives a chooser's visible rows, and iconOf gives a message box's icon.
 * wrappedLines breaks text into at most a given number of lines, measured by the caller's
 * function. All text goes through displayText, so views carry no control characters but line
 * feeds.
 */
#include "widget_view.h"

#include <algorithm>

#include "ebutton.h"
#include "ecombobox.h"
#include "elabel.h"
#include "emessagebox.h"
#include "enumber.h"
#include "estatusbar.h"
#include "text.h"

namespace render
{

// Any name other than these four gives Plain.
Tone toneNamed(const eString &name)
{
    if (name == "red")
        return Tone::Red;
    if (name == "green")
        return Tone::Green;
    if (name == "yellow")
        return Tone::Yellow;
    if (name == "blue")
        return Tone::Blue;
    return Tone::Plain;
}

WidgetView viewOf(const eWidget &widget, bool focused)
{
    WidgetView view;
    view.text = displayText(widget.getText());
    view.focused = focused;
    // The checks run in this order and the first match decides, so a widget that is more than one
    // of these types takes the earliest kind.
    if (dynamic_cast<const eStatusBar *>(&widget)) {
        view.kind = WidgetKind::StatusBar;
        return view;
    }
    if (auto *combo = dynamic_cast<const eComboBox *>(&widget)) {
        view.kind = WidgetKind::Chooser;
        // The position text is there only while the list is open.
        if (combo->isOpen())
            view.position = displayText(combo->positionText());
        return view;
    }
    if (dynamic_cast<const eNumber *>(&widget)) {
        view.kind = WidgetKind::Field;
        return view;
    }
    view.kind = dynamic_cast<const eButton *>(&widget) ? WidgetKind::Button : WidgetKind::Label;
    // The key tone is read for any widget that is an eLabel, whichever kind was chosen above.
    if (auto *label = dynamic_cast<const eLabel *>(&widget))
        view.key = toneNamed(label->getShortcutPixmap());
    return view;
}

std::vector<ListRowView> shownRowsOf(const eComboBox &list)
{
    std::vector<ListRowView> rows;
    // Never more rows than entries; the rows begin at the list's first shown row.
    const int shown = std::min(list.shownRows(), list.getCount());
    const int first = list.firstShownRow();
    for (int i = 0; i < shown; ++i)
        rows.push_back(
            {displayText(list.entryAt(first + i)->getText()), first + i == list.getHighlighted()});
    return rows;
}

std::optional<IconView> iconOf(const eWidget &window)
{
    const auto *box = dynamic_cast<const eMessageBox *>(&window);
    if (!box)
        return std::nullopt;
    const int flags = box->getFlags();
    // With several icon flags set, error wins over question, question over warning, and warning
    // over info.
    if (flags & eMessageBox::iconError)
        return IconView{L'!', Tone::Red};
    if (flags & eMessageBox::iconQuestion)
        return IconView{L'?', Tone::Yellow};
    if (flags & eMessageBox::iconWarning)
        return IconView{L'!', Tone::Orange};
    if (flags & eMessageBox::iconInfo)
        return IconView{L'i', Tone::Cyan};
    return std::nullopt;
}

namespace
{
const wchar_t ellipsis = L'\u2026';

std::vector<std::wstring> firstLines(const std::wstring &text, int width,
                                     const std::function<int(const std::wstring &)> &measure,
                                     bool breakWords, size_t most)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    // Because the loop runs while start <= size, a text that ends in a line feed gives an empty
    // last line, and an empty text gives one empty line.
    while (start <= text.size() && lines.size() < most) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring paragraph = text.substr(start, end - start);
        start = end + 1;
        // With no width, each paragraph is one line, unwrapped.
        if (width <= 0) {
            lines.push_back(paragraph);
            continue;
        }
        std::wstring line;
        size_t at = 0;
        while (at <= paragraph.size() && lines.size() < most) {
            size_t blank = paragraph.find(L' ', at);
            if (blank == std::wstring::npos)
                blank = paragraph.size();
            std::wstring word = paragraph.substr(at, blank - at);
            at = blank + 1;
            std::wstring candidate = line.empty() ? word : line + L' ' + word;
            // For "ab cd" in 3 cells, measured in characters: "ab" fits and "ab cd" does not, so
            // "ab" is pushed and "cd" starts the next line.
            if (measure(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
                if (lines.size() == most)
                    break;
            }
            // The word alone: cut into whole lines where it is wider than one.
            while (breakWords && word.size() > 1 && measure(word) > width && lines.size() < most) {
                // Each cut takes at least one character, so a character wider than the line still
                // moves the loop on; "abcdefg" in 3 gives "abc" and "def", then "g" starts the
                // line.
                size_t fits = 1;
                while (fits < word.size() && measure(word.substr(0, fits + 1)) <= width)
                    ++fits;
                lines.push_back(word.substr(0, fits));
                word = word.substr(fits);
            }
            line = word;
        }
        if (lines.size() < most)
            lines.push_back(line);
    }
    return lines;
}
} // namespace

std::vector<std::wstring> wrappedLines(const std::wstring &text, int width,
                                       const std::function<int(const std::wstring &)> &measure,
                                       bool breakWords, size_t most)
{
    if (most == 0)
        return {};
    // Unlimited is its own case, because npos + 1 would wrap to zero.
    if (most == std::wstring::npos)
        return firstLines(text, width, measure, breakWords, most);
    // One line more than asked tells whether text goes on past them.
    std::vector<std::wstring> lines = firstLines(text, width, measure, breakWords, most + 1);
    if (lines.size() > most) {
        // An empty extra line, as after a closing line feed, adds no ellipsis.
        const bool more = !lines.back().empty();
        lines.pop_back();
        if (more)
            lines.back() += ellipsis;
    }
    return lines;
}

} // namespace render
