// The "Find stations" window: the station directory searched by name (typed with the digit
// keys as on a phone, or a keyboard), browsed by country, language and genre (each narrowing
// what came before), or by the most voted and most clicked. A page of results is held at a
// time; Play starts the chosen station at once (the directory counts the click) and a key
// keeps it in the station list.
#ifndef QUENLORA_FINDER_FINDER_DIALOG_H
#define QUENLORA_FINDER_FINDER_DIALOG_H

#include <vector>

#include <ebutton.h>
#include <ecombobox.h>
#include <elabel.h>
#include <estatusbar.h>
#include <etimer.h>
#include <ewindow.h>

#include "directory_client.h"
#include "directory_rows.h"
#include "phone_text.h"

// Who plays what the finder starts: the main window.
class StationPlayer
{
public:
    virtual ~StationPlayer() {}
    virtual void playFound(const eString &name, const eString &address) = 0;
};

class FinderDialog : public eWindow, public DirectoryListener
{
public:
    // Stations on one page of results.
    static const int pageSize = 50;
    // Rows of a category list taken from an answer.
    static const int mostCategories = 1000;
    // An open letter is taken after this pause.
    static const int letterPauseMs = 1200;

    explicit FinderDialog(StationPlayer *player);
    ~FinderDialog();

    // Whether a station was added to the favourites while the window was open.
    bool favouritesChanged() const { return added; }

    bool handleKey(int key) override;
    void directoryAnswered(XMLTreeParser *answer, bool cached, const eString &savedAt) override;
    void directoryFailed(const eString &reason) override;

private:
    enum Listing {
        listingNothing,
        listingStations,
        listingCountries,
        listingLanguages,
        listingGenres
    };

    StationPlayer *player;
    DirectoryClient *client;
    eComboBox *modeBox;
    eLabel *queryLabel;
    eComboBox *resultBox;
    eButton *playButton;
    eButton *keepButton;
    eButton *closeButton;
    eStatusBar *statusBar;
    eTimer *letterTimer;
    PhoneText *typed;

    // What the result list shows, and what was asked for it.
    Listing listing;
    Listing asked;
    std::vector<FoundStation> *stations;
    std::vector<Category> *categories;
    // The search the stations come from: its name, the categories chosen, the order, the page.
    eString name;
    eString country;
    eString language;
    eString genre;
    eString order;
    int offset;
    int askedOffset;
    bool added;

    void modeChosen(eListBoxEntryText *row);
    void resultChosen(eListBoxEntryText *row);
    void askStations(int pageOffset);
    void askCategories(Listing kind);
    void searchTyped();
    void letterPause();
    void showQuery();
    void showStations(XMLTreeNode *root, int *leftOut, int *rows);
    void showCategories(XMLTreeNode *root);
    const FoundStation *chosenStation();
    void play();
    void keep();
};

#endif
