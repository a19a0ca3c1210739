/*
 * Builds the settings window and stores its choices. The constructor reads the stored buffer size,
 * directory and reconnect choice, then lays out the two number rows and the two buttons from small
 * tables. The download limit starts at 100 each time and is never stored. OK runs save, which
 * always writes the buffer size but writes the directory and reconnect choice only when they
 * differ from what is stored; the window closes only when every write succeeded. Choosing a
 * directory rewrites the limit caption and the hint from that source's row.
 */
#include "settings_dialog.h"

#include <econfig.h>
#include <edebug.h>
#include <gettext.h>

#include "config_keys.h"
#include "directory_sources.h"
#include "stored_settings.h"
#include "widgets.h"

namespace
{

// A chooser below the fields, with its caption.
eComboBox *makeChooser(eWidget *parent, int y)
{
    eComboBox *box = new eComboBox(parent, 2, 0, 1, "eComboBox");
    box->move(ePoint(240, y));
    box->resize(eSize(200, 30));
    box->loadDeco();
    setWidgetFont(box);
    return box;
}
} // namespace

QuenloSettingsDialog::QuenloSettingsDialog() : eWindow(0)
{
    downloadLimit = 100;
    eDebug("QuenloSettingsDialog::QuenloSettingsDialog - start");

    // The store holds bytes, the field shows KB; nothing stored (or 0) means 8 KB.
    minBufferSize = 0;
    // For example, 16384 stored bytes show as 16 KB.
    eConfig::instance()->getKey(MIN_BUFFER_KEY, minBufferSize);
    if (minBufferSize == 0)
        minBufferSize = 8;
    else
        minBufferSize = minBufferSize / 1024;

    cmove(ePoint(100, 110));
    cresize(eSize(510, 280));
    setText(_("Settings..."));

    // The fields are references to the members, so filling a row fills the member; initial points
    // at the member the eNumber starts from.
    struct {
        eLabel *&label;
        eNumber *&number;
        int y;
        const char *text;
        int maximum, digits;
        int32_t *initial;
    } rows[] = {
        {limitLabel, limitNumber, 20, _("SHOUTcast download limit:"), 300, 3, &downloadLimit},
        {bufferLabel, bufferNumber, 60, _("Minimum buffer size (KB):"), 64, 2, &minBufferSize},
    };
    for (unsigned i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        rows[i].label = makeLabel(this, 10, rows[i].y, 220, 30, rows[i].text);

        // The limit field takes up to 300 in 3 digits, the buffer field up to 64 in 2.
        eNumber *number = new eNumber(this, 1, 1, rows[i].maximum, rows[i].digits, rows[i].initial,
                                      0, 0, 1, "eNumber");
        number->move(ePoint(240, rows[i].y));
        number->resize(eSize(50, 30));
        number->loadDeco();
        setWidgetFont(number);
        rows[i].number = number;
    }

    directoryLabel = makeLabel(this, 10, 100, 220, 30, _("Directory:"));
    directoryBox = makeChooser(this, 100);
    eString stored;
    eConfig::instance()->getKey(DIRECTORY_KEY, stored);
    // A missing or unknown stored key leaves the first source chosen, as directorySource does.
    int chosen = 0;
    for (int i = 0; i < directorySourceCount; ++i) {
        // The row keeps the source's key pointer, and chosenDirectory returns it as the choice.
        new eListBoxEntryText(directoryBox, directorySources[i].name,
                              (void *)directorySources[i].key, 0, eString(), 0);
        if (stored == directorySources[i].key)
            chosen = i;
    }
    directoryBox->setCurrent(chosen, false);
    directoryBox->selchanged.connect(SigC::slot(*this, &QuenloSettingsDialog::directoryChosen));

    reconnectLabel = makeLabel(this, 10, 140, 220, 30, _("Reconnect after a drop:"));
    reconnectBox = makeChooser(this, 140);
    // The rows carry 0 and 1 as keys; save reads any nonzero key as Yes.
    new eListBoxEntryText(reconnectBox, _("No"), (void *)0, 0, eString(), 0);
    new eListBoxEntryText(reconnectBox, _("Yes"), (void *)1, 0, eString(), 0);
    reconnectBox->setCurrent(storedReconnect() ? 1 : 0, false);

    hintLabel = makeLabel(this, 10, 180, getClientSize().width() - 20, 30,
                          _("Press download button to download SHOUTcast playlist."));

    struct {
        eButton *&button;
        int x;
        const char *text;
        const char *colour;
        // A pointer to member, bound to this window when the button is connected.
        void (QuenloSettingsDialog::*slot)();
    } buttons[] = {
        {okButton, 20, _("OK"), "green", &QuenloSettingsDialog::save},
        {downloadButton, 140, _("Download"), "yellow", &QuenloSettingsDialog::download},
    };
    for (unsigned i = 0; i < sizeof buttons / sizeof buttons[0]; ++i) {
        eButton *button = makeButton(this, buttons[i].x, 210, buttons[i].text, buttons[i].colour);
        button->selected.connect(SigC::slot(*this, buttons[i].slot));
        buttons[i].button = button;
    }

    statusBar = makeStatusBar(this);
    // This must follow the making of limitLabel and hintLabel: it replaces their SHOUTcast
    // captions with those of the stored source.
    directoryChosen(directoryBox->getCurrent());

    eDebug("QuenloSettingsDialog::QuenloSettingsDialog - end");
}

QuenloSettingsDialog::~QuenloSettingsDialog()
{
    eDebug("QuenloSettingsDialog::~QuenloSettingsDialog - start/end");
}

void QuenloSettingsDialog::save()
{
    // Back from KB to bytes: 16 becomes 16384.
    const int bytes = bufferNumber->getNumber() * 1024;
    bool stored = eConfig::instance()->setKey(MIN_BUFFER_KEY, bytes) == 0;
    // storeDirectory is called first in the expression, so it runs even after a failed buffer
    // write.
    stored = storeDirectory() && stored;
    eListBoxEntryText *reconnect = reconnectBox->getCurrent();
    const int chosen = reconnect && reconnect->getKey() ? 1 : 0;
    // Written only when it changed; a failed write keeps the window open like the others.
    if (chosen != (storedReconnect() ? 1 : 0))
        stored = eConfig::instance()->setKey(RECONNECT_KEY, chosen) == 0 && stored;
    if (!stored) {
        // The window stays open with what was chosen: nothing is lost by a second try.
        setStatus(_("The settings could not be saved."));
        return;
    }
    // Everything is stored, so the window closes.
    reject();
}

// The captions name the directory chosen, not always SHOUTcast.
void QuenloSettingsDialog::directoryChosen(eListBoxEntryText *)
{
    // The row passed in is ignored; the current row of the chooser is read instead.
    const DirectorySource &source = directorySource(chosenDirectory());
    limitLabel->setText(_(source.limitCaption));
    hintLabel->setText(_(source.hint));
}

const char *QuenloSettingsDialog::chosenDirectory() const
{
    eListBoxEntryText *row = directoryBox->getCurrent();
    // With no current row the first source stands.
    return row ? (const char *)row->getKey() : directorySources[0].key;
}

// Only a choice that differs from what is stored is written (nothing stored is SHOUTcast), so
// the file of someone who never chose stays as it was.
bool QuenloSettingsDialog::storeDirectory()
{
    // The first key is the default, so a missing entry reads as the first source and choosing it
    // writes nothing.
    eString stored = directorySources[0].key;
    eConfig::instance()->getKey(DIRECTORY_KEY, stored);
    if (stored != chosenDirectory())
        return eConfig::instance()->setKey(DIRECTORY_KEY, chosenDirectory()) == 0;
    return true;
}

void QuenloSettingsDialog::setStatus(const eString &text)
{
    eDebug("QuenloSettingsDialog::setStatus - start");
    statusBar->setText(text);
    eDebug("QuenloSettingsDialog::setStatus - end");
}

void QuenloSettingsDialog::setError(const char *text)
{
    eDebug("QuenloSettingsDialog::setError - start");
    eString message(text);
    setStatus(message);
    // Empty text clears the status bar without an error box.
    if (!message.empty())
        showErrorBox(message);
    eDebug("QuenloSettingsDialog::setError - end");
}
