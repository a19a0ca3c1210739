// Reading the station directory file into the chooser.
#include <boxpath.h>
#include <ecombobox.h>

#include <edebug.h>
#include <gettext.h>

#include "box_files.h"
#include "quenlo_dialog.h"
#include "station_backup.h"
#include "station_file.h"
#include "widgets.h"

namespace
{
// The key of the list's last row while a Download's replaced list is kept: that row brings
// it back rather than playing.
const char previousListRow[] = "previous station list";
} // namespace

void QuenloDialog::initialise()
{
    // The chooser's rows point into the current tree, so it stays until a new one has a root.
    eString error;
    XMLTreeParser *fresh =
        parseStationFile(boxPath(STATIONS_FILE).c_str(), STATIONS_FILE, false, error);
    if (!fresh) {
        setError(error.c_str());
        if (!stationBox->getCount())
            offerPreviousListRow(); // a file that is missing or spoilt: the kept one may help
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
    offerPreviousListRow();
    if (hadChoice)
        chooseStation(chosenName, chosenAddress);
}

void QuenloDialog::offerPreviousListRow()
{
    if (hasStationBackup())
        new eListBoxEntryText(stationBox, _("[ Bring back the previous station list ]"),
                              (void *)previousListRow, 0, eString(), 0);
}

bool QuenloDialog::isPreviousListRow(eListBoxEntryText *row)
{
    return row && row->getKey() == (void *)previousListRow;
}

// The list a Download replaced takes the current one's place, which is kept in turn.
void QuenloDialog::bringBackPreviousList()
{
    if (!askYesNo(_("Bring back the station list from before the last download?\nThe list "
                    "shown now is kept in its place."),
                  _("Previous list")))
        return;
    if (!restoreStationBackup()) {
        setError(_("The previous station list could not be brought back."));
        return;
    }
    initialise();
    setStatus(_("The previous station list is back."));
}

// The row with this name and address, else the first with this address; none: as it is.
void QuenloDialog::chooseStation(const eString &name, const eString &address)
{
    int sameAddress = -1;
    for (int i = 0; i < stationBox->getCount(); ++i) {
        eListBoxEntryText *row = (eListBoxEntryText *)stationBox->entryAt(i);
        if (isPreviousListRow(row))
            continue;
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
