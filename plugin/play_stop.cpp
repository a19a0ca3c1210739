// Play resolves the chosen station to a stream and starts a playback run; Stop ends it.
#include <string.h>

#include <econfig.h>
#include <edebug.h>
#include <erckeys.h>
#include <gettext.h>

#include "config_keys.h"
#include "http_source.h"
#include "quenlo_dialog.h"
#include "station_lookup.h"
#include "stored_settings.h"
#include "stream_address.h"
#include "stream_decoder.h"
#include "widgets.h"

void QuenloDialog::playStream()
{
    eDebug("QuenloDialog::playStream - start");
    eListBoxEntryText *entry = stationBox->getCurrent();
    // A row that leads back to the previous list is no station: choosing it returns to that list.
    if (isPreviousListRow(entry)) {
        bringBackPreviousList();
        return;
    }
    if (entry) {
        showPlayingButtons();
        setStatus(_("Locating Server..."));
        // The running lookup and decoder end before the new lookup is assigned, so neither is left
        // running beside it.
        endPlayback();

        rememberStation(entry);
        playingName = entry->getText();
        startLookup((const char *)entry->getKey());
    }
    eDebug("QuenloDialog::playStream - end");
}

void QuenloDialog::startLookup(const char *address)
{
    // An empty or over-long address never starts a lookup: unreachable shows the reason and puts
    // the stopped buttons back, undoing showPlayingButtons.
    if (!address || !*address) {
        eDebug("the station has no address");
        unreachable(_("the station has no address"));
    } else if (strlen(address) > (size_t)longestStreamAddress) {
        eDebug("the station's address is too long");
        unreachable(_("the address is too long"));
    } else {
        eDebug("play stream command: look up %s", address);
        lookup = new StationLookup(address, this);
    }
}

void QuenloDialog::playFound(const eString &name, const eString &address)
{
    eDebug("play the station found: %s", name.c_str());
    showPlayingButtons();
    setStatus(_("Locating Server..."));
    endPlayback();
    // The list's own station stays chosen when the station found is one of it.
    chooseStation(name, address);
    playingName = name;
    startLookup(address.c_str());
}

// The station played is chosen again at the next start. A name or address that the settings
// file cannot hold (a line break) is not kept.
void QuenloDialog::rememberStation(eListBoxEntryText *station)
{
    const eString name = station->getText();
    const eString address = station->getKey() ? (const char *)station->getKey() : "";
    eString storedName;
    eString storedAddress;
    eConfig::instance()->getKey(LAST_STATION_NAME_KEY, storedName);
    eConfig::instance()->getKey(LAST_STATION_URL_KEY, storedAddress);
    // Nothing is written when both values are already stored.
    if (name == storedName && address == storedAddress)
        return;
    // A nonzero result from setKey is only logged; playing goes on.
    if (eConfig::instance()->setKey(LAST_STATION_NAME_KEY, name.c_str()) ||
        eConfig::instance()->setKey(LAST_STATION_URL_KEY, address.c_str()))
        eDebug("the station played could not be kept in the settings");
}

void QuenloDialog::chooseLastStation()
{
    eString name;
    eString address;
    // A station is chosen only when the address key reads with 0; the name is read without a check
    // and may stay empty.
    if (!eConfig::instance()->getKey(LAST_STATION_URL_KEY, address)) {
        eConfig::instance()->getKey(LAST_STATION_NAME_KEY, name);
        chooseStation(name, address);
    }
}

void QuenloDialog::stopStream()
{
    endPlayback();
    showStopped(_("Stopped."));
}

// Nothing plays: the now-playing lines cleared, the status, and the buttons of a stopped radio.
void QuenloDialog::showStopped(const eString &status)
{
    titleValue->setText(_("None"));
    genreValue->setText(_("None"));
    songValue->setText(_("None"));
    setStatus(status);
    showStoppedButtons();
}

void QuenloDialog::endPlayback()
{
    // Both pointers are zeroed after deletion, so a second call, or one with nothing running,
    // deletes nothing more.
    if (lookup) {
        delete lookup;
        lookup = 0;
    }
    if (decoder) {
        delete decoder;
        decoder = 0;
    }
}

void QuenloDialog::playStreamAt(const char *address)
{
    HttpStreamSource *source = new HttpStreamSource(address);
    // The reconnect setting is read at each start, so a change applies from the next station
    // played.
    if (storedReconnect())
        source->reconnectOnDrop(address);
    playSource(source, address);
}

void QuenloDialog::playSource(StreamSource *source, const char *address)
{
    decoder = new StreamDecoder(source, this, storedMinBufferBytes());
    eDebug("streamURL: %s", address);
}

void QuenloDialog::playbackEnded(const eString &reason)
{
    showStopped(reason);
    // The status line may cut a long reason: the box shows it whole.
    showErrorBox(reason);
}

void QuenloDialog::unreachable(const char *reason)
{
    eString text;
    text.sprintf(_("Station not reachable: %s"), reason);
    lookupEnded(text);
}

void QuenloDialog::lookupEnded(const eString &text)
{
    setStatus(text);
    showStoppedButtons();
}

void QuenloDialog::showPlayingButtons()
{
    // Only one of Play and Stop shows at a time, and handleKey reads that as the playing state.
    playButton->hide();
    closeButton->hide();
    settingsButton->hide();
    aboutButton->hide();
    stopButton->show();
    minimiseButton->show();
}

void QuenloDialog::showStoppedButtons()
{
    minimiseButton->hide();
    stopButton->hide();
    aboutButton->show();
    settingsButton->show();
    closeButton->show();
    playButton->show();
}

bool QuenloDialog::handleKey(int key)
{
    // The visible Stop button is the only playing state here: Play while playing and Stop while
    // stopped are taken and do nothing.
    const bool playing = stopButton->isShown();
    switch (key) {
    case eRCKeyPlay:
        if (!playing)
            playStream();
        return true;
    case eRCKeyStop:
        if (playing)
            stopStream();
        return true;
    case eRCKeyPlayPause:
        if (playing)
            stopStream();
        else
            playStream();
        return true;
    case eRCKeyChannelUp:
        stepStation(1);
        return true;
    case eRCKeyChannelDown:
        stepStation(-1);
        return true;
    default:
        return eWindow::handleKey(key);
    }
}

void QuenloDialog::stepStation(int step)
{
    const int count = stationBox->getCount();
    // An empty list takes no step.
    if (count <= 0)
        return;
    stationBox->endEntry();
    // With no current row the step counts from row 0; adding count before the modulo keeps the
    // result non-negative, so with 5 stations a step of -1 from row 0 goes to row 4.
    const int from = stationBox->getCurrentIndex() < 0 ? 0 : stationBox->getCurrentIndex();
    stationBox->setCurrent((from + step + count) % count, true);
    // While playing, the new row starts playing at once; stopped, it is only chosen.
    if (stopButton->isShown())
        playStream();
}
