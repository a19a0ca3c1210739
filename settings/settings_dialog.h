// The settings window: the minimum buffer size (stored), the download limit (not stored), the
// directory to download from (stored), whether to reconnect after a drop (stored) and the
// download of a fresh station directory.
#ifndef QUENLORA_SETTINGS_SETTINGS_DIALOG_H
#define QUENLORA_SETTINGS_SETTINGS_DIALOG_H

#include <cstdint>

#include <ebutton.h>
#include <ecombobox.h>
#include <elabel.h>
#include <enumber.h>
#include <estatusbar.h>
#include <estring.h>
#include <ewindow.h>

class QuenloSettingsDialog : public eWindow
{
    eLabel *limitLabel;
    eNumber *limitNumber;
    eLabel *bufferLabel;
    eNumber *bufferNumber;
    eLabel *directoryLabel;
    eComboBox *directoryBox;
    eLabel *reconnectLabel;
    eComboBox *reconnectBox;
    eLabel *hintLabel;
    eButton *okButton;
    eButton *downloadButton;
    eStatusBar *statusBar;
    int32_t downloadLimit;
    int32_t minBufferSize;

    void save();
    void download();
    void directoryChosen(eListBoxEntryText *row);
    // The directory Download asks: its stored key ("shoutcast" or "radiobrowser").
    const char *chosenDirectory() const;
    // Stores the chosen directory source where it differs from the stored one; false when the
    // settings could not be written.
    bool storeDirectory();

public:
    QuenloSettingsDialog();
    virtual ~QuenloSettingsDialog();

    void setStatus(const eString &text);
    void setError(const char *text);
};

#endif
