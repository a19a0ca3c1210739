// The last song titles heard, with their station and time, kept in a file under the box root
// across runs: the newest last, at most mostTitles of them.
#ifndef QUENLORA_PLUGIN_TITLE_HISTORY_H
#define QUENLORA_PLUGIN_TITLE_HISTORY_H

#include <vector>

#include <estring.h>

struct HeardTitle {
    eString time; // "YYYY-MM-DD HH:MM", local time
    eString station;
    eString title;
};

class TitleHistory
{
public:
    static const int mostTitles = 50;

    // Reads the kept titles; lines the file cannot hold are passed over.
    void load();
    // Adds a title heard now on the station, unless it is the one heard last there; writes the
    // file in one step (a failure is logged: the titles stay in memory).
    void add(const eString &station, const eString &title);

    const std::vector<HeardTitle> &titles() const { return heard; }

private:
    std::vector<HeardTitle> heard;
    void save() const;
};

#endif
