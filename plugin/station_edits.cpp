// The station list's own buttons: the finder, and the chosen station moved up or down or
// removed. Every change goes into the station file at once, in one step; a change that cannot
// be written says so and the list stays as the file has it.
#include <stdlib.h>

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
    const int shown = chosenStationIndex();
    if (shown < 0)
        return;
    const ChosenStation chosen = chosenStation();
    StationStore store;
    eString error;
    if (!store.load(error)) {
        setError(error.c_str());
        return;
    }
    const int index = findChosen(store, chosen, shown);
    if (index < 0)
        return;
    const int to = index + step;
    if (to < 0 || to >= (int)store.stations.size())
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
    const int shown = chosenStationIndex();
    if (shown < 0)
        return;
    const ChosenStation chosen = chosenStation();
    eString question;
    question.sprintf(_("Remove %s from the station list?"), chosen.name.c_str());
    if (!askYesNo(question, _("Remove")))
        return;
    StationStore store;
    eString error;
    if (!store.load(error)) {
        setError(error.c_str());
        return;
    }
    // The file is read again after the question: another writer may have changed it since.
    const int index = findChosen(store, chosen, shown);
    if (index < 0)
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

QuenloDialog::ChosenStation QuenloDialog::chosenStation()
{
    ChosenStation chosen;
    eListBoxEntryText *row = stationBox->getCurrent();
    if (row) {
        chosen.name = row->getText();
        chosen.address = row->getKey() ? (const char *)row->getKey() : "";
    }
    return chosen;
}

// The chosen station's place in the file as read now: the row's own place where the station is
// still there, else the nearest station of the same name and address. -1, said, when the file
// no longer holds it.
int QuenloDialog::findChosen(const StationStore &store, const ChosenStation &chosen, int shown)
{
    int found = -1;
    for (int i = 0; i < (int)store.stations.size(); ++i) {
        const StoredStation &station = store.stations[i];
        if (station.address != chosen.address || station.name != chosen.name)
            continue;
        if (found < 0 || abs(i - shown) < abs(found - shown))
            found = i;
    }
    if (found < 0) {
        eString text;
        text.sprintf(_("%s is no longer in the station list."), chosen.name.c_str());
        setError(text.c_str());
        initialise();
    }
    return found;
}
