/*
 * Writes the widget tree as text, one line per widget. Each top-level widget is walked depth
 * first, children after their parent and indented two spaces per level. A line holds class,
 * position, size, shown state, focus and quoted text, plus shortcut and combo-box rows when
 * present. The focus is taken from each top-level widget and passed down its subtree.
 */
#include "dump.h"

#include <cstdio>

#include "desktop.h"
#include "ecombobox.h"
#include "ewidget.h"
#include "text.h"

namespace render
{

namespace
{
// The text as the screens show it, in UTF-8 whatever it came in, with every character a
// terminal could take as a command (the C1 ones too) written as an escape instead.
std::string escaped(const std::string &text)
{
    std::string out;
    for (wchar_t c : decodedText(text)) {
        // Quotes and backslashes are escaped as well, so the quoted text cannot end early or be
        // mistaken for an escape.
        if (isControl(c) || c == L'"' || c == L'\\') {
            char code[8];
            snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(c));
            out += code;
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

void dumpWidget(const eWidget *widget, const eWidget *focus, int depth, std::string &out)
{
    char line[160];
    // snprintf cuts this part at 159 characters. The text is appended after it and is never cut.
    snprintf(line, sizeof line, "%*s%s (%d,%d %dx%d) %s%s", depth * 2, "", widget->className(),
             widget->getPosition().x(), widget->getPosition().y(), widget->getSize().width(),
             widget->getSize().height(), widget->isShown() ? "shown" : "hidden",
             widget == focus ? " focused" : "");
    out += line;
    out += " \"" + escaped(widget->getText()) + "\"";
    if (!widget->getShortcut().empty())
        out += " key=" + widget->getShortcut();
    if (const auto *combo = dynamic_cast<const eComboBox *>(widget)) {
        out += " rows=" + std::to_string(combo->getCount()) +
               " current=" + std::to_string(combo->getCurrentIndex());
        if (combo->isOpen())
            out += " open highlighted=" + std::to_string(combo->getHighlighted());
    }
    out += "\n";
    for (const eWidget *child : widget->getChildren())
        dumpWidget(child, focus, depth + 1, out);
}
} // namespace

std::string dumpWidgetTree()
{
    std::string out;
    // Only top-level widgets start a walk; the recursion reaches their children.
    for (const eWidget *widget : gui::Desktop::instance().allWidgets())
        if (widget->isTopLevel())
            dumpWidget(widget, widget->getFocus(), 0, out);
    return out;
}

} // namespace render
