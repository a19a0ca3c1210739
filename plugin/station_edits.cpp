// The station list's own buttons: the finder, and the chosen station moved up or down or
// removed. Every change goes into the station file at once, in one step; a change that cannot
// be written says so and the list stays as the file has it.
#include <edebug.h>
#include <gettext.h>

#include "finder_dialog.h"
#include "history_dialog.h"
#include "quenlo_dialog.h"
#include "station_store.h"
#include "widgets.h"

void QuenloDialog::findStations()
{
    hide();
    FinderDialog finder(this);
    finder.show();
    finder.exec();
    finder.hide();
    show();
    if (finder.favouritesChanged())
        initialise();
}

void QuenloDialog::showHistory()
{
    hide();
    HistoryDialog window(*history);
    window.show();
    window.exec();
    window.hide();
    show();
}

// The chosen row's place in the station file (the rows are the file's stations in order), or
// -1 when no station is chosen.
int QuenloDialog::chosenStationIndex()
{
    eListBoxEntryText *row = stationBox->getCurrent();
    if (!row || isPreviousListRow(row))
        return -1;
    return stationBox->getCurrentIndex();
}

void QuenloDialog::moveUp()
{
    moveStation(-1);
}

void QuenloDialog::moveDown()
{
    moveStation(1);
}

void QuenloDialog::moveStation(int step)
{
    const int index = chosenStationIndex();
    StationStore store;
    eString error;
    if (index < 0 || !store.load(error)) {
        if (index >= 0)
            setError(error.c_str());
        return;
    }
    const int to = index + step;
    if (index >= (int)store.stations.size() || to < 0 || to >= (int)store.stations.size())
        return;
    std::swap(store.stations[index], store.stations[to]);
    if (!store.save(error)) {
        setError(error.c_str());
        return;
    }
    initialise();
    stationBox->setCurrent(to, false);
}

void QuenloDialog::removeStation()
{
    const int index = chosenStationIndex();
    if (index < 0)
        return;
    eString question;
    question.sprintf(_("Remove %s from the station list?"),
                     stationBox->getCurrent()->getText().c_str());
    if (!askYesNo(question, _("Remove")))
        return;
    StationStore store;
    eString error;
    if (!store.load(error)) {
        setError(error.c_str());
        return;
    }
    if (index >= (int)store.stations.size())
        return;
    eDebug("remove station %d: %s", index, store.stations[index].name.c_str());
    store.stations.erase(store.stations.begin() + index);
    if (!store.save(error)) {
        setError(error.c_str());
        return;
    }
    initialise();
    const int count = stationBox->getCount();
    if (count > 0)
        stationBox->setCurrent(index < count ? index : count - 1, false);
}
