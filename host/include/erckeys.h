// The remote control's playback keys (a box's Play, Stop, Play/Pause and channel keys). The
// toolkit gives them no meaning of its own: a window that plays something takes them in its
// handleKey, and elsewhere they do nothing.
#ifndef QUENLORA_ERCKEYS_H
#define QUENLORA_ERCKEYS_H

enum eRCPlaybackKey {
    eRCKeyPlay = 300,
    eRCKeyStop,
    eRCKeyPlayPause,
    eRCKeyChannelUp,
    eRCKeyChannelDown,
};

// The keys a window that reads text or moves through a list of its own takes in its
// handleKey, before its focused widget does: OK, Exit, the arrows, the colour keys, the digits
// (eRCKey0 + n is digit n) and a keyboard's letters (eRCKeyLetterA + n, whatever their case).
enum eRCTextKey {
    eRCKeyOk = 1,
    eRCKeyExit = 2,
    eRCKeyUp = 3,
    eRCKeyDown = 4,
    eRCKeyLeft = 5,
    eRCKeyRight = 6,
    eRCKeyRed = 7,
    eRCKeyGreen = 8,
    eRCKeyYellow = 9,
    eRCKeyBlue = 10,
    eRCKey0 = 100,
    eRCKey9 = 109,
    eRCKeyLetterA = 200,
    eRCKeyLetterZ = 225,
};

#endif
