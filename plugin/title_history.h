// The last song titles heard, with their station and time, kept in a file under the box root
// across runs: the newest last, at most mostTitles of them.
#ifndef QUENLORA_PLUGIN_TITLE_HISTORY_H
#define QUENLORA_PLUGIN_TITLE_HISTORY_H

#include <vector>

#include <estring.h>
#include <sigc_compat.h>

class eTimer;

struct HeardTitle {
    eString time; // "YYYY-MM-DD HH:MM", local time
    eString station;
    eString title;
};

class TitleHistory : public SigC::Object
{
public:
    static const int mostTitles = 50;
    // Titles are written this long after the first one not yet written, all at once: a stream
    // whose title changes many times a second costs a write every few seconds, and a title
    // shown for longer than this is on the flash.
    static const int defaultSaveDelayMs = 3000;

    explicit TitleHistory(int saveDelayMs = defaultSaveDelayMs);
    // Writes what is not written yet.
    ~TitleHistory();

    // Reads the kept titles; lines the file cannot hold are passed over.
    void load();
    // Adds a title heard now on the station, unless it is the one heard last there; the file
    // is written in one step from the main loop, saveDelayMs later (a failure is logged: the
    // titles stay in memory).
    void add(const eString &station, const eString &title);
    // Writes what is not written yet, now.
    void flush();

    const std::vector<HeardTitle> &titles() const { return heard; }

private:
    std::vector<HeardTitle> heard;
    int saveDelayMs;
    eTimer *saveTimer;
    bool unsaved;
    void save();
};

#endif
