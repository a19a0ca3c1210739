// The keys of the remote control.
#ifndef QUENLORA_GUI_KEYS_H
#define QUENLORA_GUI_KEYS_H

#include <optional>
#include <string_view>

#include "erckeys.h"

namespace gui
{

enum Key : int {
    KeyOk = eRCKeyOk,
    KeyExit = eRCKeyExit,
    KeyUp = eRCKeyUp,
    KeyDown = eRCKeyDown,
    KeyLeft = eRCKeyLeft,
    KeyRight = eRCKeyRight,
    KeyRed = eRCKeyRed,
    KeyGreen = eRCKeyGreen,
    KeyYellow = eRCKeyYellow,
    KeyBlue = eRCKeyBlue,
    // Ctrl-C: ends every modal run.
    KeyQuit,
    // The volume, on every screen and in every window.
    KeyVolumeUp,
    KeyVolumeDown,
    KeyMute,
    // Moving through long lists, on a keyboard (a remote control pages with left and right).
    KeyPageUp,
    KeyPageDown,
    KeyHome,
    KeyEnd,
    Key0 = eRCKey0, // Key0 + n is digit n
    Key9 = eRCKey9,
    // A keyboard's letters, whatever their case: an open list jumps to names with them; where
    // nothing takes a letter, the few that stand for keys (r g y b, m) act as those.
    KeyLetterA = eRCKeyLetterA,
    KeyLetterZ = eRCKeyLetterZ,
    // A remote control's playback keys, which only a window that plays takes.
    KeyPlay = eRCKeyPlay,
    KeyStop = eRCKeyStop,
    KeyPlayPause = eRCKeyPlayPause,
    KeyChannelUp = eRCKeyChannelUp,
    KeyChannelDown = eRCKeyChannelDown,
};

inline bool isDigitKey(int key)
{
    return key >= Key0 && key <= Key9;
}
inline int digitOf(int key)
{
    return key - Key0;
}
inline bool isLetterKey(int key)
{
    return key >= KeyLetterA && key <= KeyLetterZ;
}
inline char letterOf(int key)
{
    return static_cast<char>('a' + (key - KeyLetterA));
}
// The key a letter stands for where nothing takes it as a letter, if any.
std::optional<Key> keyForLetter(int letterKey);
inline bool isVolumeKey(int key)
{
    return key >= KeyVolumeUp && key <= KeyMute;
}
inline bool isColourKey(int key)
{
    return key >= KeyRed && key <= KeyBlue;
}

// "ok", "exit", "up", ..., "red", ..., "0" to "9", "quit", "play", "stop", "playpause",
// "channel+", "channel-", and "a" to "z" for the letters.
std::optional<Key> keyFromName(std::string_view name);
// The key a typed character stands for, on every screen with a keyboard: Enter, Esc, Ctrl-C,
// + = - for the volume, the digits, and the letters (of which r g y b are the colour keys and
// m mutes, where nothing takes them as letters).
std::optional<Key> keyFromCharacter(char32_t c);
// The colour name of a colour key ("red", ...), or null.
const char *colourOf(int key);

} // namespace gui

#endif
