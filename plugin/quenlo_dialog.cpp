/*
 * Builds and runs the radio's main window. The constructor lays out the chooser, the labels and
 * both rows of buttons from tables, saves the decoder's apid and sets its own, reads the station
 * list through initialise and chooses a station. The destructor ends playback, frees the parser
 * and the history, and puts the saved apid back. The remaining methods are the playback run's
 * reports: status and error text, and the ICY name, genre and song, whose titles also go into the
 * title history under the playing station's name.
 */
#include "quenlo_dialog.h"

#include <decoder.h>
#include <edebug.h>
#include <emessagebox.h>
#include <gettext.h>

#include "station_lookup.h"
#include "stream_decoder.h"

namespace
{
// The About box's body; not translated. The project has no web home of its own yet, so the
// addresses are in the reserved .example domain rather than someone else's.
const char *const aboutText = "Quenlora v1.0\n"
                              "\n"
                              "Author: quenlora-team\n"
                              "Home: https://quenlora.example\n"
                              "Support: https://quenlora.example/support";
} // namespace

QuenloDialog::QuenloDialog() : eWindow(0)
{
    // Zeroed first, so the destructor and initialise can tell whether anything was made.
    lookup = 0;
    decoder = 0;
    parser = 0;
    // The history is loaded before any playback, since setStreamTitle adds to it.
    history = new TitleHistory;
    history->load();
    eDebug("QuenloDialog::QuenloDialog - start");

    cmove(ePoint(100, 110));
    cresize(eSize(510, 280));
    setText(_("Quenlora v1.0..."));

    stationBox = new eComboBox(this, 4, 0, 1, "eComboBox");
    stationBox->move(ePoint(10, 10));
    stationBox->resize(eSize(getClientSize().width() - 20, 30));
    stationBox->loadDeco();
    setWidgetFont(stationBox);

    // Each entry holds a reference to a label member, so the loop below fills in the window's own
    // pointers.
    struct {
        eLabel *&label;
        int x, y, width;
        const char *text;
    } labels[] = {
        {titleLabel, 10, 80, 110, _("Stream Title:")},  {titleValue, 130, 80, 370, _("None")},
        {genreLabel, 10, 100, 110, _("Stream Genre:")}, {genreValue, 130, 100, 370, _("None")},
        {songLabel, 10, 120, 110, _("Current Song:")},  {songValue, 130, 120, 370, _("None")},
    };
    for (unsigned i = 0; i < sizeof labels / sizeof labels[0]; ++i)
        labels[i].label =
            makeLabel(this, labels[i].x, labels[i].y, labels[i].width, 35, labels[i].text);

    // The list's own buttons, reached with Down from the chooser, before the colour keys' row.
    struct {
        eButton *&button;
        int x;
        const char *text;
        void (QuenloDialog::*slot)();
    } listButtons[] = {
        {findButton, 10, _("Find stations"), &QuenloDialog::findStations},
        {historyButton, 108, _("Titles"), &QuenloDialog::showHistory},
        {upButton, 206, _("Move up"), &QuenloDialog::moveUp},
        {downButton, 304, _("Move down"), &QuenloDialog::moveDown},
        {removeButton, 402, _("Remove"), &QuenloDialog::removeStation},
    };
    // The five buttons are 94 wide and placed 98 apart, from x 10 to 402, so each keeps a gap of
    // 4.
    for (unsigned i = 0; i < sizeof listButtons / sizeof listButtons[0]; ++i) {
        eButton *button = makeButton(this, listButtons[i].x, 165, listButtons[i].text, "");
        button->resize(eSize(94, 30));
        button->selected.connect(SigC::slot(*this, listButtons[i].slot));
        listButtons[i].button = button;
    }

    // Stop shares its place with Close and Minimise with Settings; one of each pair starts hidden.
    struct {
        eButton *&button;
        int x;
        const char *text;
        const char *colour;
        bool hidden;
        void (QuenloDialog::*slot)();
    } buttons[] = {
        {playButton, 20, _("Play"), "green", false, &QuenloDialog::playStream},
        {stopButton, 140, _("Stop"), "red", true, &QuenloDialog::stopStream},
        {closeButton, 140, _("Close"), "red", false, 0},
        {settingsButton, 260, _("Settings"), "yellow", false, &QuenloDialog::updateSettings},
        {minimiseButton, 260, _("Minimise"), "yellow", true, &QuenloDialog::minimise},
        {aboutButton, 380, _("About"), "blue", false, &QuenloDialog::about},
    };
    for (unsigned i = 0; i < sizeof buttons / sizeof buttons[0]; ++i) {
        eButton *button = makeButton(this, buttons[i].x, 210, buttons[i].text, buttons[i].colour);
        if (buttons[i].hidden)
            button->hide();
        // The entry without a slot, Close, rejects the window, which ends exec.
        if (buttons[i].slot)
            button->selected.connect(SigC::slot(*this, buttons[i].slot));
        else
            button->selected.connect(SigC::slot(*this, &eWidget::reject));
        buttons[i].button = button;
    }

    statusBar = makeStatusBar(this);

    // The apid in use is kept here and put back in the destructor.
    savedDecoderParm = Decoder::parms.apid;
    Decoder::parms.apid = 8190;
    Decoder::Set();

    // Called only once the status bar exists, because initialise reports a station file it cannot
    // read through setError.
    initialise();

    // Row 0 is chosen first, so a row stays chosen if chooseLastStation does not change it.
    stationBox->setCurrent(0, false);
    chooseLastStation();
    setFocus(stationBox);
    eDebug("QuenloDialog::QuenloDialog - end");
}

QuenloDialog::~QuenloDialog()
{
    // Playback ends before the parser is freed.
    endPlayback();
    if (parser)
        delete parser;
    delete history;
    // Restores the apid saved in the constructor.
    Decoder::parms.apid = savedDecoderParm;
    Decoder::Set();
    eDebug("QuenloDialog::~QuenloDialog - start/end");
}

void QuenloDialog::setStatus(const eString &text)
{
    eDebug("QuenloDialog::setStatus - start");
    statusBar->setText(text);
    eDebug("QuenloDialog::setStatus - end");
}

void QuenloDialog::setError(const char *text)
{
    eDebug("QuenloDialog::setError - start");
    eString message(text);
    setStatus(message);
    // An empty message only clears the status line, with no box shown.
    if (!message.empty())
        showErrorBox(message);
    eDebug("QuenloDialog::setError - end");
}

void QuenloDialog::setStreamTitle(eString &title)
{
    eString text;
    text.sprintf("%s", title.c_str());
    songValue->setText(text);
    // The history keeps the title without the quotes the line shows it in.
    eString heard = title;
    // A title shown as 'Song' goes into the history as Song; a lone quote, being shorter than two
    // characters, is kept as it is.
    if (heard.size() >= 2 && heard[0] == '\'' && heard[heard.size() - 1] == '\'')
        heard = heard.substr(1, heard.size() - 2);
    // Empty titles are not added.
    if (!heard.empty())
        history->add(playingName, heard);
}

void QuenloDialog::setIcyGenre(eString &genre)
{
    eString text;
    text.sprintf("%s", genre.c_str());
    genreValue->setText(text);
}

void QuenloDialog::setIcyName(eString &name)
{
    eString text;
    text.sprintf("%s", name.c_str());
    titleValue->setText(text);
}

void QuenloDialog::about()
{
    // OK is both the only button and the default one.
    eMessageBox box(aboutText, _("About"), eMessageBox::btOK | eMessageBox::iconInfo,
                    eMessageBox::btOK, 0);
    box.cmove(ePoint(160, 130));
    box.show();
    box.exec();
    box.hide();
}
