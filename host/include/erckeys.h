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

#endif
