/*
 * Keeps the widget tree and reports each change to the Desktop. Constructors register a widget
 * with its parent and the Desktop. Setters store a value and pass a Change through changed().
 * Top-level show and hide tell the Desktop which windows are on screen. Focus lives in the
 * top-level window's focus pointer, which hide and the destructor move on or clear. exec and
 * waitWhileBusy run the main loop until a close, a quit or the end of the wait.
 */
#include "ewidget.h"

#include <algorithm>

#include "desktop.h"
#include "focus.h"
#include "keys.h"
#include "mainloop.h"
#include "skin.h"

using gui::Change;
using gui::collectFocusable;
using gui::Desktop;

// A child starts shown, while a top-level window starts hidden until show() puts it on the
// Desktop's stack.
eWidget::eWidget(eWidget *parent, int takeFocus)
    : parent(parent), takesFocus(takeFocus != 0), shown(parent != nullptr)
{
    if (parent)
        parent->children.emplace_back(this);
    Desktop::instance().created(this);
}

eWidget::~eWidget()
{
    // Children go first; each one leaves the (already emptied) list by itself.
    auto owned = std::move(children);
    // A moved-from vector is only guaranteed to be valid, so it is cleared to make sure each dying
    // child finds it empty.
    children.clear();
    owned.clear();
    Desktop::instance().destroyed(this);
    if (parent) {
        eWidget *window = getTLW();
        // Clearing the window's focus pointer keeps getFocus from ever returning a destroyed
        // widget.
        if (window->focus == this)
            window->focus = nullptr;
        auto &siblings = parent->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == this) {
                it->release(); // we are being deleted already
                siblings.erase(it);
                break;
            }
    }
}

std::vector<eWidget *> eWidget::getChildren() const
{
    std::vector<eWidget *> list;
    list.reserve(children.size());
    for (const auto &child : children)
        list.push_back(child.get());
    return list;
}

eWidget *eWidget::getTLW()
{
    eWidget *widget = this;
    while (widget->parent)
        widget = widget->parent;
    return widget;
}

void eWidget::move(const ePoint &p)
{
    position = p;
    changed(static_cast<int>(Change::Geometry));
}

void eWidget::resize(const eSize &s)
{
    size = s;
    changed(static_cast<int>(Change::Geometry));
}

void eWidget::cmove(const ePoint &p)
{
    // cmove and cresize take the client area: a title bar of height h moves the widget up by h, or
    // adds h to its height.
    move(ePoint(p.x(), p.y() - titleBarHeight()));
}

void eWidget::cresize(const eSize &s)
{
    resize(eSize(s.width(), s.height() + titleBarHeight()));
}

ePoint eWidget::getClientPosition() const
{
    return ePoint(position.x(), position.y() + titleBarHeight());
}

eSize eWidget::getClientSize() const
{
    // Clamped at 0, so a widget shorter than its title bar reports an empty client area rather
    // than a negative height.
    return eSize(size.width(), std::max(0, size.height() - titleBarHeight()));
}

void eWidget::setText(const eString &newText)
{
    if (newText == text)
        return;
    text = newText;
    changed(static_cast<int>(Change::Text));
}

void eWidget::setFont(const gFont &newFont)
{
    font = newFont;
    changed(static_cast<int>(Change::Font));
}

void eWidget::setShortcut(const eString &colour)
{
    shortcut = colour;
}

void eWidget::setFocus(eWidget *child)
{
    focus = child;
    changed(static_cast<int>(Change::Focus));
}

namespace
{
// Shown as far as its window goes: the window itself may still be hidden.
bool shownWithin(const eWidget *widget)
{
    for (; widget && !widget->isTopLevel(); widget = widget->getParent())
        if (!widget->isShown())
            return false;
    return true;
}
} // namespace

eWidget *eWidget::getFocus() const
{
    // A stored focus that is hidden within its window falls back to the first widget
    // collectFocusable finds.
    if (focus && shownWithin(focus))
        return focus;
    std::vector<eWidget *> candidates;
    collectFocusable(this, candidates);
    return candidates.empty() ? nullptr : candidates.front();
}

void eWidget::moveFocusFrom(eWidget *hidden)
{
    eWidget *window = getTLW();
    if (window->focus != hidden)
        return;
    // The next shown focusable widget after the hidden one, in creation order, wrapping round.
    std::vector<eWidget *> all;
    collectFocusable(window, all, true);
    auto at = std::find(all.begin(), all.end(), hidden);
    eWidget *next = nullptr;
    if (at != all.end())
        for (size_t step = 1; step < all.size() && !next; ++step) {
            eWidget *candidate = all[(at - all.begin() + step) % all.size()];
            if (shownWithin(candidate))
                next = candidate;
        }
    window->setFocus(next);
}

void eWidget::show()
{
    if (shown)
        return;
    shown = true;
    if (isTopLevel())
        Desktop::instance().windowShown(this);
    changed(static_cast<int>(Change::Visibility));
}

void eWidget::hide()
{
    if (!shown)
        return;
    // Only a child hands focus on; a hidden window keeps its focus pointer for when it is shown
    // again.
    if (!isTopLevel())
        moveFocusFrom(this);
    shown = false;
    if (isTopLevel())
        Desktop::instance().windowHidden(this);
    changed(static_cast<int>(Change::Visibility));
}

bool eWidget::isVisible() const
{
    for (const eWidget *widget = this; widget; widget = widget->parent)
        if (!widget->shown)
            return false;
    return true;
}

int eWidget::exec()
{
    Desktop &desktop = Desktop::instance();
    // If a quit is already requested, the run returns -1 at once, without entering the loop or
    // telling the Desktop.
    if (desktop.quitRequested())
        return -1;
    modal = true;
    result = -1;
    desktop.modalBegins(this);
    // close only clears modal, so this loop notices it and returns. Nested exec calls nest
    // runUntil, innermost ending first.
    eApp->runUntil([&] { return !modal || desktop.quitRequested(); });
    modal = false;
    desktop.modalEnds(this);
    return result; // a quit has rejected the run: -1
}

bool eWidget::waitWhileBusy(const std::function<bool()> &done)
{
    Desktop &desktop = Desktop::instance();
    desktop.busyBegins(this);
    eApp->runUntil([&] { return done() || desktop.busyStopped() || desktop.quitRequested(); });
    desktop.busyEnds();
    // done is asked again after the loop, so a wait stopped by Exit or a quit returns false unless
    // the work finished in the meantime.
    return done();
}

void eWidget::close(int value)
{
    if (!modal)
        return;
    result = value;
    modal = false;
}

void eWidget::reject()
{
    close(-1);
}

void eWidget::accept()
{
    close(0);
}

bool eWidget::handleKey(int)
{
    return false;
}

void eWidget::changed(int what)
{
    Desktop::instance().changed(*this, static_cast<Change>(what));
}

eDecoWidget::eDecoWidget(eWidget *parent, int takeFocus, const char *decoration)
    : eWidget(parent, takeFocus), decoration(decoration ? decoration : "")
{
}

eDecoWidget::~eDecoWidget() = default;

void eDecoWidget::loadDeco()
{
    // Construction only stores the decoration's name; its font applies once loadDeco runs.
    const gui::Decoration &look = gui::findDecoration(decoration);
    setFont(gFont(look.fontFamily, look.fontSize));
}
