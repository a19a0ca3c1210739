/*
 * Has the main loop's signal watcher take SIGINT and SIGTERM; each, handled there, logs its number
 * and asks the desktop to quit. install returns false at the first watch that fails, and only a
 * complete install sets installed, which the destructor requires before unwatching.
 */
#include "signals.h"

#include <csignal>

#include "desktop.h"
#include "edebug.h"
#include "mainloop.h"
#include "signal_pipe.h"

namespace app
{

namespace
{
const int quitSignals[] = {SIGINT, SIGTERM};
} // namespace

bool QuitSignals::install()
{
    for (int number : quitSignals) {
        const bool watched = eApp->signals().watch(
            number,
            [number] {
                eDebug("signal %d: quitting", number);
                gui::Desktop::instance().requestQuit();
            },
            true);
        if (!watched)
            return false;
    }
    installed = true;
    signal(SIGPIPE, SIG_IGN);
    return true;
}

QuitSignals::~QuitSignals()
{
    if (!installed)
        return;
    for (int number : quitSignals)
        eApp->signals().unwatch(number);
}

} // namespace app
