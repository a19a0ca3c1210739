/*
 * Shows the title history ten lines at a time, newest first: the constructor makes the labels and
 * status bar and shows the top page, and each scrolling key passes a new top line to scrollTo,
 * which clamps it and refills every line and the status.
 */
#include "history_dialog.h"

#include <erckeys.h>
#include <gettext.h>

#include "widgets.h"

HistoryDialog::HistoryDialog(const TitleHistory &history) : eWindow(0), history(history), first(0)
{
    cmove(ePoint(60, 60));
    cresize(eSize(600, 400));
    setText(_("Title history"));
    for (int i = 0; i < linesShown; ++i)
        lines[i] = makeLabel(this, 10, 10 + i * 32, 580, 30, "");
    statusBar = makeStatusBar(this);
    scrollTo(0);
}

void HistoryDialog::scrollTo(int line)
{
    const int count = (int)history.titles().size();
    const int last = count > linesShown ? count - linesShown : 0;
    first = line < 0 ? 0 : line > last ? last : line;
    for (int i = 0; i < linesShown; ++i) {
        // With 25 titles, last is 15; first 15 gives indexes 9 down to 0, the oldest title at the
        // bottom, and the status reads Titles 16 to 25 of 25.
        const int index = count - 1 - (first + i); // newest first
        if (index < 0) {
            lines[i]->setText(i == 0 && !count ? _("No title heard yet.") : "");
            continue;
        }
        const HeardTitle &entry = history.titles()[index];
        // Only the time's last five characters are shown.
        lines[i]->setText(entry.time.substr(entry.time.size() > 5 ? entry.time.size() - 5 : 0) +
                          "  " + entry.title + "  \xc2\xb7  " + entry.station);
    }
    eString status;
    if (count)
        status.sprintf(_("Titles %d to %d of %d, newest first"), first + 1,
                       first + linesShown < count ? first + linesShown : count, count);
    statusBar->setText(status);
}

bool HistoryDialog::handleKey(int key)
{
    switch (key) {
    case eRCKeyUp:
        scrollTo(first - 1);
        return true;
    case eRCKeyDown:
        scrollTo(first + 1);
        return true;
    case eRCKeyLeft:
        scrollTo(first - linesShown);
        return true;
    case eRCKeyRight:
        scrollTo(first + linesShown);
        return true;
    default:
        return eWindow::handleKey(key);
    }
}
