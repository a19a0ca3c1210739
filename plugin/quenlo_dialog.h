// The radio's main window: the station chooser, what is playing, the buttons and the status.
#ifndef QUENLORA_PLUGIN_QUENLO_DIALOG_H
#define QUENLORA_PLUGIN_QUENLO_DIALOG_H

#include <cstdint>

#include <ebutton.h>
#include <ecombobox.h>
#include <elabel.h>
#include <estatusbar.h>
#include <estring.h>
#include <ewindow.h>
#include <xmltree.h>

#include "finder_dialog.h"
#include "playback_display.h"
#include "title_history.h"
#include "widgets.h"

class StationLookup;
class StationStore;
class StreamDecoder;
class StreamSource;
class eHTTPConnection;
class eHTTPDataSource;

class QuenloDialog : public eWindow, public PlaybackDisplay, public StationPlayer
{
    eComboBox *stationBox;
    eLabel *titleLabel;
    eLabel *genreLabel;
    eLabel *songLabel;
    eLabel *titleValue;
    eLabel *genreValue;
    eLabel *songValue;
    eButton *playButton;
    eButton *stopButton;
    eButton *closeButton;
    eButton *settingsButton;
    eButton *minimiseButton;
    eButton *aboutButton;
    eButton *findButton;
    eButton *historyButton;
    eButton *upButton;
    eButton *downButton;
    eButton *removeButton;
    eStatusBar *statusBar;
    StationLookup *lookup; // Play's lookup of the stream, kept until the next Play or Stop
    StreamDecoder *decoder;
    XMLTreeParser *parser;
    TitleHistory *history;
    eString playingName; // the station of the run, as the list or the finder names it
    int32_t savedDecoderParm;

    void playStream();
    void rememberStation(eListBoxEntryText *station);
    void offerPreviousListRow();
    static bool isPreviousListRow(eListBoxEntryText *row);
    void bringBackPreviousList();
    void chooseLastStation();
    void stopStream();
    void endPlayback();
    void showPlayingButtons();
    void showStopped(const eString &status);
    void showStoppedButtons();

    // In-process tests look at the current playback run.
    friend class StreamDecoderProbe;

    void updateSettings();
    void minimise();
    void about();

    // The station list's own keys: the finder, and the chosen station moved or removed.
    void findStations();
    void showHistory();
    void moveUp();
    void moveDown();
    void moveStation(int step);
    void removeStation();
    int chosenStationIndex();
    struct ChosenStation {
        eString name, address;
    };
    ChosenStation chosenStation();
    int findChosen(const StationStore &store, const ChosenStation &chosen, int shown);
    void startLookup(const char *address);

    // The remote's playback keys: Play, Stop, Play/Pause, and the channel keys that step
    // through the stations (playing the next one when a station plays).
    bool handleKey(int key) override;
    void stepStation(int step);

public:
    QuenloDialog();
    virtual ~QuenloDialog();

    // Reads the station file into the chooser, or reports why it cannot.
    void initialise();
    void loadStations(XMLTreeNode *root);
    void chooseStation(const eString &name, const eString &address);

    // The station lookup's outcomes: a run for a stream address, a run of a source the lookup
    // made (for the connection a stream answered on; the window's run owns it), or the end of
    // the lookup with text in the status line and Play offered again.
    void playStreamAt(const char *address);
    // A station the finder started, which need not be in the list.
    void playFound(const eString &name, const eString &address) override;
    void playSource(StreamSource *source, const char *address);
    void lookupEnded(const eString &text);
    // Ends the lookup with "Station not reachable: " and the reason.
    void unreachable(const char *reason);

    // What a playback run reports.
    void setStatus(const eString &text) override;
    void setError(const char *text) override;
    void playbackEnded(const eString &reason) override;
    void setStreamTitle(eString &title) override;
    void setIcyGenre(eString &genre) override;
    void setIcyName(eString &name) override;
};

#endif
