#include "desktop.h"

#include <algorithm>
#include <cstring>

#include "ewidget.h"
#include "keys.h"
#include "mainloop.h"

namespace gui
{

namespace
{
void erase(std::vector<eWidget *> &list, eWidget *widget)
{
    list.erase(std::remove(list.begin(), list.end(), widget), list.end());
}
} // namespace

Desktop &Desktop::instance()
{
    static Desktop desktop;
    return desktop;
}

void Desktop::handleKey(int key)
{
    // A letter goes to the window as a letter first (an open list jumps with it); a letter it
    // does not take acts as the key it stands for, if any.
    if (isLetterKey(key)) {
        eWidget *target = innermostModal();
        if (target && target->handleKey(key))
            return;
        const std::optional<Key> standsFor = keyForLetter(key);
        if (!standsFor)
            return;
        key = *standsFor;
    }
    if (key == KeyQuit) {
        requestQuit();
        return;
    }
    if (everyWindow && everyWindow(key))
        return;
    if (busy) {
        stopped = stopped || key == KeyExit;
        return;
    }
    // Keys go to the innermost modal run and nowhere else.
    if (eWidget *target = innermostModal())
        target->handleKey(key);
}

eWidget *Desktop::innermostModal() const
{
    for (auto it = modals.rbegin(); it != modals.rend(); ++it)
        if ((*it)->inModalRun())
            return *it;
    return nullptr;
}

void Desktop::requestQuit()
{
    quit = true;
    // Innermost first: each run sees the flag when its loop turns; closing them here as well
    // makes every run end even if no further event arrives.
    for (auto it = modals.rbegin(); it != modals.rend(); ++it)
        (*it)->reject();
}

void Desktop::created(eWidget *widget)
{
    widgets.push_back(widget);
    changed(*widget, Change::Created);
}

void Desktop::destroyed(eWidget *widget)
{
    if (busy == widget)
        busy = nullptr;
    changed(*widget, Change::Destroyed);
    erase(widgets, widget);
    const bool wasShown = std::find(stack.begin(), stack.end(), widget) != stack.end();
    erase(stack, widget);
    erase(modals, widget);
    if (wasShown)
        requestPaint();
}

void Desktop::changed(const eWidget &widget, Change change)
{
    if (observer)
        observer->widgetChanged(widget, change);
    if (!painter || change == Change::Created || change == Change::Destroyed)
        return;
    // What cannot be seen is not drawn; a hide was visible until just now.
    if (widget.isVisible() || change == Change::Visibility)
        requestPaint();
}

void Desktop::requestPaint()
{
    if (paintRequested || !painter)
        return;
    paintRequested = true;
    eApp->beforeWaiting([this] {
        paintRequested = false;
        if (painter)
            painter->paint();
    });
}

void Desktop::windowShown(eWidget *window)
{
    erase(stack, window);
    stack.push_back(window);
}

void Desktop::windowHidden(eWidget *window)
{
    erase(stack, window);
}

void Desktop::modalBegins(eWidget *window)
{
    if (discarder && std::strcmp(window->className(), "eMessageBox") == 0)
        discarder();
    modals.push_back(window);
    if (observer)
        observer->modalRunBegins(*window);
}

void Desktop::modalEnds(eWidget *window)
{
    erase(modals, window);
}

} // namespace gui
