// Reading the station directory file into the chooser.
#include <boxpath.h>
#include <ecombobox.h>

#include "box_files.h"
#include "quenlo_dialog.h"
#include "station_file.h"

void QuenloDialog::initialise()
{
    // The chooser's rows point into the current tree, so it stays until a new one has a root.
    eString error;
    XMLTreeParser *fresh =
        parseStationFile(boxPath(STATIONS_FILE).c_str(), STATIONS_FILE, false, error);
    if (!fresh) {
        setError(error.c_str());
        return;
    }
    // The station chosen stays chosen when the new list still has it (copied: it lives in the
    // old tree).
    eListBoxEntryText *chosen = stationBox->getCurrent();
    const bool hadChoice = chosen != 0;
    const eString chosenName = chosen ? chosen->getText() : eString();
    const eString chosenAddress =
        chosen && chosen->getKey() ? eString((const char *)chosen->getKey()) : eString();

    if (parser)
        delete parser;
    parser = fresh;
    stationBox->clearList();
    loadStations(parser->RootNode());
    if (hadChoice)
        chooseStation(chosenName, chosenAddress);
}

// The row with this name and address, else the first with this address; none: as it is.
void QuenloDialog::chooseStation(const eString &name, const eString &address)
{
    int sameAddress = -1;
    for (int i = 0; i < stationBox->getCount(); ++i) {
        eListBoxEntryText *row = (eListBoxEntryText *)stationBox->entryAt(i);
        const eString key = row->getKey() ? (const char *)row->getKey() : "";
        if (key != address)
            continue;
        if (row->getText() == name) {
            stationBox->setCurrent(i, false);
            return;
        }
        if (sameAddress < 0)
            sameAddress = i;
    }
    if (sameAddress >= 0)
        stationBox->setCurrent(sameAddress, false);
}

namespace
{
void addRow(void *chooser, const char *name, const char *address)
{
    new eListBoxEntryText(static_cast<eComboBox *>(chooser), name, (void *)address, 0, eString(),
                          0);
}
} // namespace

void QuenloDialog::loadStations(XMLTreeNode *root)
{
    visitStations(root, addRow, stationBox);
}
