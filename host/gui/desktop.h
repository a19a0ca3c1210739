// The screen's windows: which are shown and in what order, the modal runs, where keys go, and
// who is told of every visible change.
#ifndef QUENLORA_GUI_DESKTOP_H
#define QUENLORA_GUI_DESKTOP_H

#include <functional>
#include <vector>

class eWidget;

namespace gui
{

enum class Change { Created, Destroyed, Text, Visibility, Geometry, Font, Focus, Content };

// Told of every change to a widget, shown or not (the test driver records them).
class Observer
{
public:
    virtual ~Observer() = default;
    virtual void widgetChanged(const eWidget &widget, Change change) = 0;
    // A window's modal run begins (message boxes included).
    virtual void modalRunBegins(const eWidget &) {}
};

// Draws the desktop; called once a turn of the main loop when something visible has changed.
class Painter
{
public:
    virtual ~Painter() = default;
    virtual void paint() = 0;
};

class Desktop
{
public:
    // The screen's coordinate space.
    static const int width = 720;
    static const int height = 576;

    static Desktop &instance();

    // Every top-level widget that is shown, bottom first.
    const std::vector<eWidget *> &shownWindows() const { return stack; }
    // Every widget that exists, in creation order.
    const std::vector<eWidget *> &allWidgets() const { return widgets; }

    void setPainter(Painter *p) { painter = p; }
    Painter *getPainter() const { return painter; }
    void setObserver(Observer *o) { observer = o; }
    Observer *getObserver() const { return observer; }

    void handleKey(int key);
    // Keys that act in every window before the window sees them (the volume); the handler says
    // whether it took the key.
    void setKeysForEveryWindow(std::function<bool(int)> handler)
    {
        everyWindow = std::move(handler);
    }
    // The input's way to drop the keys typed ahead of a box (while the program did not read,
    // or while a window was busy): a box that opens ignores them, so that a key meant for
    // nothing, or for what was on the screen, does not answer the box. Ctrl-C (a quit) is kept.
    void setTypeAheadDiscarder(std::function<void()> discard) { discarder = std::move(discard); }
    // Ends every modal run, innermost first; every later run returns at once.
    void requestQuit();
    bool quitRequested() const { return quit; }
    // For tests that run several programs in one process.
    void resetQuit() { quit = false; }

    // A window waiting for its own work (eWidget::waitWhileBusy): it takes no key but Exit,
    // which stops the wait.
    void busyBegins(eWidget *window)
    {
        busy = window;
        stopped = false;
    }
    void busyEnds() { busy = nullptr; }
    bool isBusy() const { return busy != nullptr; }
    bool busyStopped() const { return stopped; }

    // The innermost window whose modal run is still going (one just closed is on its way out).
    eWidget *innermostModal() const;

    // Widget bookkeeping, called by the toolkit.
    void created(eWidget *widget);
    void destroyed(eWidget *widget);
    void changed(const eWidget &widget, Change change);
    void windowShown(eWidget *window);
    void windowHidden(eWidget *window);
    void modalBegins(eWidget *window);
    void modalEnds(eWidget *window);
    // Marks the screen as changed: the painter draws it before the loop next waits, once
    // however many changes this turn makes.
    void requestPaint();

private:
    Desktop() = default;

    std::vector<eWidget *> widgets;
    std::vector<eWidget *> stack;
    std::vector<eWidget *> modals;
    Painter *painter = nullptr;
    Observer *observer = nullptr;
    bool quit = false;
    bool paintRequested = false;
    eWidget *busy = nullptr;
    bool stopped = false;
    std::function<void()> discarder;
    std::function<bool(int)> everyWindow;
};

} // namespace gui

#endif
