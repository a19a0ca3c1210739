/*
 * Runs the finder window. Each query is built from the name, the chosen categories, the order and
 * a page offset, then handed to DirectoryClient. The answer comes back through directoryAnswered,
 * which reads it according to asked, fills the result list and only then updates listing and
 * offset. Choosing a category row adds a filter and asks again from page 0. Play and Keep act on
 * the current row only while stations are listed. Typing goes through PhoneText, and letterTimer
 * takes an open letter after a pause.
 */
#include "finder_dialog.h"

#include <stdint.h>

#include <edebug.h>
#include <emainloop.h>
#include <erckeys.h>
#include <gettext.h>

#include "station_store.h"
#include "widgets.h"

namespace
{
// The rows of the mode chooser, in order.
enum Mode { modeName, modeCountries, modeLanguages, modeGenres, modeVoted, modeClicked };

// The keys of the result list's rows that are no station or category.
const char previousPageRow[] = "previous page";
const char nextPageRow[] = "next page";

// Text as one value of a query: everything but the unreserved characters percent-encoded.
eString queryValue(const eString &text)
{
    // Each byte is split into two hex digits. For example, 0xC3 becomes "%C3" through c >> 4 and c
    // & 15.
    static const char hex[] = "0123456789ABCDEF";
    eString encoded;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        // Only the RFC 3986 unreserved characters pass as they are. "a b" becomes "a%20b", and
        // each byte of a multibyte UTF-8 character is encoded on its own.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += (char)c;
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

void addFilter(eString &call, const char *field, const eString &value, bool exact)
{
    // An empty value adds no parameter, so that field is not filtered at all.
    if (value.empty())
        return;
    call += "&";
    call += field;
    call += "=" + queryValue(value);
    // An exact filter repeats the field with an Exact suffix. For example, country "X" gives
    // "&country=X&countryExact=true".
    if (exact) {
        call += "&";
        call += field;
        call += "Exact=true";
    }
}

void *rowKey(size_t index)
{
    // Keys are offset by one so that no station or category row has a null key; rowIndex takes the
    // one back off.
    return (void *)(uintptr_t)(index + 1);
}

// The index a row's key stands for, or -1 for the page rows.
int rowIndex(eListBoxEntryText *row)
{
    // The page rows are checked first because their keys are the addresses of the two marker
    // arrays, not indices.
    if (!row || row->getKey() == (void *)previousPageRow || row->getKey() == (void *)nextPageRow)
        return -1;
    return (int)(uintptr_t)row->getKey() - 1;
}
} // namespace

FinderDialog::FinderDialog(StationPlayer *player)
    : eWindow(0), player(player), client(0), typed(new PhoneText), listing(listingNothing),
      asked(listingNothing), stations(new std::vector<FoundStation>),
      categories(new std::vector<Category>), order("votes"), offset(0), askedOffset(0), added(false)
{
    eDebug("the finder opens");
    // The dialog is the client's listener, so answers and failures arrive through
    // directoryAnswered and directoryFailed.
    client = new DirectoryClient(this);
    cmove(ePoint(60, 60));
    cresize(eSize(600, 420));
    setText(_("Find stations"));

    modeBox = new eComboBox(this, 6, 0, 1, "eComboBox");
    modeBox->move(ePoint(10, 10));
    modeBox->resize(eSize(580, 30));
    modeBox->loadDeco();
    setWidgetFont(modeBox);
    const char *modes[] = {_("Search by name"), _("Countries"),  _("Languages"),
                           _("Genres"),         _("Most voted"), _("Most clicked")};
    // Each mode row's key is its position, matching the Mode enum's order that modeChosen switches
    // on.
    for (unsigned i = 0; i < sizeof modes / sizeof modes[0]; ++i)
        new eListBoxEntryText(modeBox, modes[i], (void *)(uintptr_t)i, 0, eString(), 0);
    modeBox->setCurrent(modeName, false);
    modeBox->selchanged.connect(SigC::slot(*this, &FinderDialog::modeChosen));

    queryLabel = makeLabel(this, 10, 50, 580, 30, "");

    resultBox = new eComboBox(this, 8, 0, 1, "eComboBox");
    resultBox->move(ePoint(10, 90));
    resultBox->resize(eSize(580, 30));
    resultBox->loadDeco();
    setWidgetFont(resultBox);
    resultBox->selchanged.connect(SigC::slot(*this, &FinderDialog::resultChosen));

    playButton = makeButton(this, 20, 320, _("Play"), "green");
    playButton->selected.connect(SigC::slot(*this, &FinderDialog::play));
    keepButton = makeButton(this, 140, 320, _("Keep"), "yellow");
    keepButton->selected.connect(SigC::slot(*this, &FinderDialog::keep));
    closeButton = makeButton(this, 470, 320, _("Close"), "red");
    closeButton->selected.connect(SigC::slot(*this, &eWidget::reject));
    statusBar = makeStatusBar(this);

    // The timer runs only from handleKey's digit branch, and each firing commits the open letter.
    letterTimer = new eTimer(eApp);
    letterTimer->timeout.connect(SigC::slot(*this, &FinderDialog::letterPause));
    showQuery();
    statusBar->setText(_("Type a name with the digit keys and press OK, or choose a list."));
    setFocus(modeBox);
}

FinderDialog::~FinderDialog()
{
    // The client, the timer, the typed text and both row vectors are owned here and deleted with
    // the dialog.
    delete client;
    delete letterTimer;
    delete typed;
    delete stations;
    delete categories;
}

bool FinderDialog::handleKey(int key)
{
    // Play and Keep act on the row highlighted in the open list, which a colour key would
    // otherwise close without taking.
    if ((key == eRCKeyGreen || key == eRCKeyYellow) && resultBox->isOpen())
        resultBox->setCurrent(resultBox->getHighlighted(), false);
    if (key >= eRCKey0 && key <= eRCKey9) {
        // The pause timer restarts on every digit, so an open letter is taken letterPauseMs after
        // the last press, not the first.
        typed->digit(key - eRCKey0);
        letterTimer->start(letterPauseMs, true);
        showQuery();
        return true;
    }
    if (key >= eRCKeyLetterA && key <= eRCKeyLetterZ) {
        typed->character((char)('a' + key - eRCKeyLetterA));
        showQuery();
        return true;
    }
    // Right commits only while a letter is open; otherwise it goes on to the window's own
    // handling.
    if (key == eRCKeyRight && typed->choosing()) {
        typed->commit();
        showQuery();
        return true;
    }
    // Text being typed takes Left and OK wherever the focus is: what was typed is meant.
    if (key == eRCKeyLeft && !typed->empty()) {
        typed->erase();
        showQuery();
        return true;
    }
    // With nothing typed, OK falls through to the window, so it can act on the focused widget
    // instead.
    if (key == eRCKeyOk && !typed->empty()) {
        searchTyped();
        return true;
    }
    return eWindow::handleKey(key);
}

void FinderDialog::letterPause()
{
    typed->commit();
    showQuery();
}

void FinderDialog::showQuery()
{
    eString text;
    if (!typed->empty()) {
        // While typing, only the typed name shows, with the open letter in brackets.
        text = _("Name: ") + typed->shown();
    } else {
        const struct {
            const char *caption;
            // The parts hold references to the members, so the current filter values are shown.
            const eString &value;
        } parts[] = {{_("Name: "), name},
                     {_("Country: "), country},
                     {_("Language: "), language},
                     {_("Genre: "), genre}};
        for (unsigned i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
            if (parts[i].value.empty())
                continue;
            // Filters that are set are joined with separators, for example "Country: X  ·  Genre:
            // Y".
            if (!text.empty())
                text += "  \xc2\xb7  ";
            text += parts[i].caption + parts[i].value;
        }
    }
    queryLabel->setText(text);
}

void FinderDialog::searchTyped()
{
    // The timer is stopped because text() already includes the open letter, and a later firing
    // would commit into the cleared text.
    letterTimer->stop();
    name = typed->text();
    typed->clear();
    // A typed name starts a fresh search: the category filters are cleared and the order goes back
    // to votes.
    country = language = genre = "";
    order = "votes";
    modeBox->setCurrent(modeName, false);
    showQuery();
    askStations(0);
}

void FinderDialog::modeChosen(eListBoxEntryText *row)
{
    switch ((int)(uintptr_t)row->getKey()) {
    case modeCountries:
        askCategories(listingCountries);
        break;
    case modeLanguages:
        askCategories(listingLanguages);
        break;
    case modeGenres:
        askCategories(listingGenres);
        break;
    case modeVoted:
    case modeClicked:
        // These lists drop every filter and rank the whole directory by votes or clicks.
        name = country = language = genre = "";
        order = (int)(uintptr_t)row->getKey() == modeVoted ? "votes" : "clickcount";
        showQuery();
        askStations(0);
        break;
    default:
        // Picking the name mode asks nothing; it waits for typed text and OK.
        statusBar->setText(_("Type a name with the digit keys and press OK."));
    }
}

void FinderDialog::askStations(int pageOffset)
{
    eString call = "/xml/stations/search?hidebroken=true&order=" + order + "&reverse=true";
    addFilter(call, "name", name, false);
    addFilter(call, "country", country, true);
    addFilter(call, "language", language, true);
    addFilter(call, "tag", genre, true);
    eString page;
    // With pageSize 50 and page 2, this appends "&offset=50&limit=50".
    page.sprintf("&offset=%d&limit=%d", pageOffset, pageSize);
    call += page;
    // asked and askedOffset are set before the request, while listing and offset change only when
    // an answer is shown. A failed request therefore leaves the current page's state as it was.
    asked = listingStations;
    askedOffset = pageOffset;
    statusBar->setText(_("Asking the directory..."));
    client->ask(call);
}

void FinderDialog::askCategories(Listing kind)
{
    const char *call = kind == listingCountries   ? "/xml/countries"
                       : kind == listingLanguages ? "/xml/languages"
                                                  : "/xml/tags";
    eString path;
    path.sprintf("%s?order=stationcount&reverse=true&hidebroken=true&limit=%d", call,
                 mostCategories);
    // Category lists ask for at most mostCategories rows, ranked by station count.
    asked = kind;
    statusBar->setText(_("Asking the directory..."));
    client->ask(path);
}

void FinderDialog::directoryAnswered(XMLTreeParser *answer, bool cached, const eString &savedAt)
{
    eString status;
    // The answer is read as whatever was last asked for.
    if (asked == listingStations) {
        int leftOut = 0;
        int rows = 0;
        showStations(answer->RootNode(), &leftOut, &rows);
        // Numbering is one-based: offset 50 with 50 stations kept gives "Stations 51 to 100".
        status.sprintf(_("Stations %d to %d"), offset + 1, offset + (int)stations->size());
        if (stations->empty())
            status = _("No station found.");
        if (leftOut) {
            eString more;
            more.sprintf(_(" (%d the radio cannot play left out)"), leftOut);
            status += more;
        }
    } else {
        showCategories(answer->RootNode());
        status.sprintf(_("%d to choose from"), (int)categories->size());
    }
    // The dialog owns the parsed answer and deletes it once its rows have been copied out.
    delete answer;
    // An answer kept from earlier is marked with when it was saved, ahead of the usual status.
    if (cached) {
        eString note;
        note.sprintf(_("Kept answer from %s (directory not reachable): "), savedAt.c_str());
        status = note + status;
    }
    eDebug("[finder] %s", status.c_str());
    statusBar->setText(status);
    setFocus(resultBox);
}

void FinderDialog::directoryFailed(const eString &reason)
{
    eString text;
    // Only the status bar changes; the rows already listed stay.
    text.sprintf(_("Directory not reachable: %s"), reason.c_str());
    eDebug("[finder] %s", text.c_str());
    statusBar->setText(text);
}

void FinderDialog::showStations(XMLTreeNode *root, int *leftOut, int *rows)
{
    readStations(root, pageSize, *stations, leftOut);
    *rows = (int)stations->size() + *leftOut;
    offset = askedOffset;
    listing = listingStations;
    resultBox->clearList();
    // The previous page row comes first whenever the page is not the first.
    if (offset > 0)
        new eListBoxEntryText(resultBox, _("[ Previous page ]"), (void *)previousPageRow, 0,
                              eString(), 0);
    for (size_t i = 0; i < stations->size(); ++i)
        new eListBoxEntryText(resultBox, stationRow((*stations)[i]), rowKey(i), 0, eString(), 0);
    // A next page row is offered when the directory filled the requested limit. For example, 47
    // kept plus 3 left out makes 50, so another page may follow.
    if (*rows >= pageSize)
        new eListBoxEntryText(resultBox, _("[ Next page ]"), (void *)nextPageRow, 0, eString(), 0);
    // On later pages, row 0 is the previous page row, so the first station is at row 1.
    resultBox->setCurrent(offset > 0 && !stations->empty() ? 1 : 0, false);
}

void FinderDialog::showCategories(XMLTreeNode *root)
{
    const char *element = asked == listingCountries   ? "country"
                          : asked == listingLanguages ? "language"
                                                      : "tag";
    readCategories(root, element, mostCategories, *categories);
    // listing follows asked only after the rows are read, so resultChosen interprets them by the
    // kind actually shown.
    listing = asked;
    resultBox->clearList();
    for (size_t i = 0; i < categories->size(); ++i) {
        eString row;
        row.sprintf("%s (%d)", (*categories)[i].name.c_str(), (*categories)[i].stations);
        // Category rows show the name with its station count, for example "X (120)".
        new eListBoxEntryText(resultBox, row, rowKey(i), 0, eString(), 0);
    }
    resultBox->setCurrent(0, false);
}

void FinderDialog::resultChosen(eListBoxEntryText *row)
{
    if (row && row->getKey() == (void *)nextPageRow) {
        askStations(offset + pageSize);
        return;
    }
    if (row && row->getKey() == (void *)previousPageRow) {
        // Going back never goes below 0. Offset 100 gives 50, and offset 50 or 30 gives 0.
        askStations(offset > pageSize ? offset - pageSize : 0);
        return;
    }
    const int index = rowIndex(row);
    // Station rows do nothing when chosen; Play and Keep take them. The index is checked against
    // the category rows before use.
    if (listing == listingStations || index < 0 || index >= (int)categories->size())
        return;
    // A category narrows the search: a country, then a genre, and so on.
    const eString chosen = (*categories)[index].name;
    // Only the filter of the listed kind is replaced, so the name and the other filters still
    // apply to the new search.
    if (listing == listingCountries)
        country = chosen;
    else if (listing == listingLanguages)
        language = chosen;
    else
        genre = chosen;
    showQuery();
    // A narrowed search starts again from its first page.
    askStations(0);
}

const FoundStation *FinderDialog::chosenStation()
{
    // With categories listed, or nothing yet, there is no station to act on.
    if (listing != listingStations)
        return 0;
    const int index = rowIndex(resultBox->getCurrent());
    return index >= 0 && index < (int)stations->size() ? &(*stations)[index] : 0;
}

void FinderDialog::play()
{
    resultBox->endEntry();
    const FoundStation *station = chosenStation();
    if (!station) {
        statusBar->setText(_("Choose a station to play."));
        return;
    }
    eDebug("[finder] play %s: %s", station->name.c_str(), station->address.c_str());
    // The click is counted with the directory before playback is handed to the player.
    client->countClick(station->uuid);
    player->playFound(station->name, station->address);
    eString text;
    text.sprintf(_("Playing: %s"), station->name.c_str());
    statusBar->setText(text);
}

void FinderDialog::keep()
{
    resultBox->endEntry();
    const FoundStation *station = chosenStation();
    if (!station) {
        statusBar->setText(_("Choose a station to keep."));
        return;
    }
    // The store is loaded fresh on each Keep, so the check below sees the current list.
    StationStore store;
    eString error;
    eString text;
    if (!store.load(error)) {
        text.sprintf(_("Not kept: %s"), error.c_str());
    } else if (store.find(station->address) >= 0) {
        text.sprintf(_("Already in the station list: %s"), station->name.c_str());
    } else {
        StoredStation kept;
        kept.name = station->name;
        kept.address = station->address;
        kept.attributes.push_back(std::make_pair(eString("codec"), station->codec));
        eString bitrate;
        // An unknown bitrate is stored as "0".
        bitrate.sprintf("%d", station->bitrate);
        kept.attributes.push_back(std::make_pair(eString("bitrate"), bitrate));
        kept.attributes.push_back(std::make_pair(eString("country"), station->country));
        store.stations.push_back(kept);
        if (store.save(error)) {
            // added is set only once the save succeeds, so favouritesChanged reports only stations
            // really written.
            added = true;
            text.sprintf(_("Added to the station list: %s"), station->name.c_str());
        } else {
            text.sprintf(_("Not kept: %s"), error.c_str());
        }
    }
    statusBar->setText(text);
}
