// The keys of the remote control.
#ifndef QUENLORA_GUI_KEYS_H
#define QUENLORA_GUI_KEYS_H

#include <optional>
#include <string_view>

namespace gui
{

enum Key : int {
    KeyOk = 1,
    KeyExit,
    KeyUp,
    KeyDown,
    KeyLeft,
    KeyRight,
    KeyRed,
    KeyGreen,
    KeyYellow,
    KeyBlue,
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
    Key0 = 100, // Key0 + n is digit n
    Key9 = 109,
};

inline bool isDigitKey(int key)
{
    return key >= Key0 && key <= Key9;
}
inline int digitOf(int key)
{
    return key - Key0;
}
inline bool isVolumeKey(int key)
{
    return key >= KeyVolumeUp && key <= KeyMute;
}
inline bool isColourKey(int key)
{
    return key >= KeyRed && key <= KeyBlue;
}

// "ok", "exit", "up", ..., "red", ..., "0" to "9", "quit".
std::optional<Key> keyFromName(std::string_view name);
// The key a typed character stands for, on every screen with a keyboard: Enter, Esc, Ctrl-C,
// r g y b for the colour keys, + = - m for the volume, the digits.
std::optional<Key> keyFromCharacter(char32_t c);
// The colour name of a colour key ("red", ...), or null.
const char *colourOf(int key);

} // namespace gui

#endif
