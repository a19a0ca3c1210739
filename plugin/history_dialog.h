// The window of the last song titles heard, newest first, a page of lines at a time: Up and
// Down move by a line, Left and Right by a page, Exit closes.
#ifndef QUENLORA_PLUGIN_HISTORY_DIALOG_H
#define QUENLORA_PLUGIN_HISTORY_DIALOG_H

#include <elabel.h>
#include <estatusbar.h>
#include <ewindow.h>

#include "title_history.h"

class HistoryDialog : public eWindow
{
public:
    static const int linesShown = 10;

    explicit HistoryDialog(const TitleHistory &history);
    bool handleKey(int key) override;

private:
    const TitleHistory &history;
    eLabel *lines[linesShown];
    eStatusBar *statusBar;
    int first; // the newest-first index of the top line

    void scrollTo(int line);
};

#endif
