/*
 * Keeps the last titles heard, each with its station and the local time, in a tab-separated file
 * of one title a line. load replaces the memory list from the file, add appends a new title and
 * starts a timer, and the timer's timeout or an explicit flush writes the whole list in one atomic
 * step. The unsaved flag ties them together: only a change since the last save makes flush write,
 * and the destructor flushes so nothing added is lost.
 */
#include "title_history.h"

#include <errno.h>
#include <string.h>
#include <time.h>

#include <boxpath.h>
#include <eatomicfile.h>
#include <edebug.h>
#include <emainloop.h>
#include <etimer.h>

#include "box_files.h"
#include "text_utf8.h"
#include "whole_file.h"

namespace
{
const size_t longestField = 200;

// A field of a line: one line of text without tabs.
eString field(const eString &text)
{
    // Tabs become spaces because the file separates its three fields with tabs; a title holding
    // one would shift the fields when read back.
    eString clean = asOneLine(text, longestField);
    for (size_t i = 0; i < clean.size(); ++i)
        if (clean[i] == '\t')
            clean[i] = ' ';
    return clean;
}
} // namespace

TitleHistory::TitleHistory(int saveDelayMs)
    : saveDelayMs(saveDelayMs), saveTimer(new eTimer(eApp)), unsaved(false)
{
    saveTimer->timeout.connect(SigC::slot(*this, &TitleHistory::flush));
}

TitleHistory::~TitleHistory()
{
    flush();
    delete saveTimer;
}

void TitleHistory::load()
{
    heard.clear();
    eString text;
    if (!readWholeFile(boxPath(TITLE_HISTORY_FILE).c_str(), text))
        return;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == eString::npos)
            end = text.size();
        const eString line = text.substr(at, end - at);
        at = end + 1;
        const size_t first = line.find('\t');
        // A line needs two tabs to count; the title is whatever follows the second.
        const size_t second = first == eString::npos ? first : line.find('\t', first + 1);
        if (second == eString::npos)
            continue;
        HeardTitle entry;
        entry.time = field(line.substr(0, first));
        entry.station = field(line.substr(first + 1, second - first - 1));
        entry.title = field(line.substr(second + 1));
        if (entry.title.empty())
            continue;
        heard.push_back(entry);
    }
    // Only the newest are kept: 70 usable lines leave the last 50.
    if ((int)heard.size() > mostTitles)
        heard.erase(heard.begin(), heard.end() - mostTitles);
}

void TitleHistory::add(const eString &station, const eString &title)
{
    HeardTitle entry;
    entry.station = field(station);
    entry.title = field(title);
    if (entry.title.empty())
        return;
    // Only the latest title of the same station is compared: A "x", then A "x" again, is skipped,
    // but A "x", A "z", A "x" adds the third.
    for (size_t i = heard.size(); i-- > 0;)
        if (heard[i].station == entry.station) {
            if (heard[i].title == entry.title)
                return;
            break;
        }
    char when[32];
    const time_t now = time(0);
    struct tm local;
    localtime_r(&now, &local);
    strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    entry.time = when;
    heard.push_back(entry);
    // One is enough: load trims to mostTitles and each add grows the list by one.
    if ((int)heard.size() > mostTitles)
        heard.erase(heard.begin());
    unsaved = true;
    // A running timer is left alone, so the write comes saveDelayMs after the first unsaved title,
    // however many follow.
    if (!saveTimer->isActive())
        saveTimer->start(saveDelayMs, true);
}

void TitleHistory::flush()
{
    saveTimer->stop();
    if (unsaved)
        save();
}

void TitleHistory::save()
{
    // Cleared before writing, so a failed write is tried again only after the next add.
    unsaved = false;
    eString text;
    for (size_t i = 0; i < heard.size(); ++i)
        text += heard[i].time + "\t" + heard[i].station + "\t" + heard[i].title + "\n";
    eAtomicFile file(boxPath(TITLE_HISTORY_FILE).c_str());
    // A history is worth less than the box's flash: it is not forced to the disk.
    if (!file.isOpen() || !file.write(text) || !file.commit(false))
        eDebug("the title history cannot be written: %s", strerror(errno));
}
