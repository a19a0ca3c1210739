/*
 * Lets a test watch and steer the toolkit. For its lifetime the driver is the desktop's observer
 * and restores the previous observer when it ends. Keys go into the shared KeyFeeder, which the
 * main loop (eApp) empties while runUntil turns it. Widget changes and modal runs are written to
 * two logs, which find, findAll and textsOf read back and clearRecords empties.
 */
#include "test_driver.h"

#include <algorithm>

#include "edebug.h"
#include "emessagebox.h"
#include "ewidget.h"
#include "key_feeder.h"
#include "keys.h"
#include "mainloop.h"

namespace gui
{

// The member initializer saves the current observer before the body replaces it, so nested drivers
// restore each other in reverse order.
TestDriver::TestDriver() : previous(Desktop::instance().getObserver())
{
    Desktop::instance().setObserver(this);
}

TestDriver::~TestDriver()
{
    Desktop::instance().setObserver(previous);
    // The feeder outlives the test: keys it did not deliver must not reach the next one.
    input::KeyFeeder::instance().clear();
}

bool TestDriver::keysPending() const
{
    return input::KeyFeeder::instance().pending();
}

void TestDriver::press(std::initializer_list<const char *> keys)
{
    press(std::vector<std::string>(keys.begin(), keys.end()));
}

void TestDriver::press(const std::vector<std::string> &keys)
{
    for (const std::string &name : keys) {
        // An unknown name goes to eFatal instead of being skipped, so a misspelt key cannot
        // quietly shorten the sequence.
        if (auto key = keyFromName(name))
            input::KeyFeeder::instance().push(*key);
        else
            eFatal("test driver: unknown key name \"%s\"", name.c_str());
    }
}

bool TestDriver::runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    return eApp->runUntil(done, limit);
}

bool TestDriver::drainKeys(std::chrono::milliseconds limit)
{
    // Finishes once the feeder is empty; returns false if the limit passes with keys still queued.
    return runUntil([this] { return !keysPending(); }, limit);
}

std::vector<eWidget *> TestDriver::findAll(const std::string &className, const eWidget *root) const
{
    std::vector<eWidget *> found;
    for (eWidget *widget : Desktop::instance().allWidgets()) {
        if (widget->className() != className)
            continue;
        if (root) {
            bool below = false;
            // Walks from the widget up through its parents, so root itself counts as below root:
            // for a button in a window in root, the third step meets root.
            for (const eWidget *w = widget; w && !below; w = w->getParent())
                below = w == root;
            if (!below)
                continue;
        }
        found.push_back(widget);
    }
    return found;
}

eWidget *TestDriver::find(const std::string &className, const std::string &text,
                          const eWidget *root) const
{
    for (eWidget *widget : findAll(className, root))
        if (text.empty() || widget->getText() == text)
            return widget;
    return nullptr;
}

std::vector<std::string> TestDriver::textsOf(const eWidget *widget) const
{
    std::vector<std::string> texts;
    // Reads only the log, so texts set before the last clearRecords are not returned.
    for (const Event &event : log)
        if (event.widget == widget && event.change == Change::Text)
            texts.push_back(event.text);
    return texts;
}

void TestDriver::clearRecords()
{
    log.clear();
    runs.clear();
}

void TestDriver::widgetChanged(const eWidget &widget, Change change)
{
    // Only text, visibility, creation and destruction are kept; any other kind of change is
    // dropped.
    if (change != Change::Text && change != Change::Visibility && change != Change::Created &&
        change != Change::Destroyed)
        return;
    // Class name, text and shown flag are copied now, so the record keeps the state at that moment
    // even after later changes.
    log.push_back(Event{&widget, widget.className(), change, widget.getText(), widget.isShown()});
}

void TestDriver::modalRunBegins(const eWidget &window)
{
    ModalRun run{window.className(),
                 window.getText(),
                 "",
                 0,
                 window.getClientPosition().x(),
                 window.getClientPosition().y()};
    // Message and flags stay "" and 0 unless the window is an eMessageBox.
    if (const auto *box = dynamic_cast<const eMessageBox *>(&window)) {
        run.message = box->getMessage();
        run.flags = box->getFlags();
    }
    runs.push_back(run);
    // The hook runs after the run is recorded, so it already sees this run in modalRuns().
    if (modalHook)
        modalHook(window);
}

} // namespace gui
