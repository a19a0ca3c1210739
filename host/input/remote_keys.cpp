/*
 * Turns Linux kernel key codes into the box's gui::Key values and says which keys repeat when
 * held. keyForEventCode looks first in a table where several kernel codes can share one key, then
 * tries the digit keys. The event device reader uses both functions: the first to choose devices
 * and map presses, the second to decide whether a held key's repeats are passed on.
 */
#include "remote_keys.h"

#include <linux/input-event-codes.h>

namespace input
{

namespace
{
struct CodeKey {
    unsigned code;
    gui::Key key;
};
// Searched in order and the first match wins. So KEY_OK, KEY_ENTER, KEY_KPENTER and KEY_SELECT all
// give KeyOk.
constexpr CodeKey codeKeys[] = {
    {KEY_OK, gui::KeyOk},
    {KEY_ENTER, gui::KeyOk},
    {KEY_KPENTER, gui::KeyOk},
    {KEY_SELECT, gui::KeyOk},
    {KEY_EXIT, gui::KeyExit},
    {KEY_BACK, gui::KeyExit},
    {KEY_ESC, gui::KeyExit},
    {KEY_UP, gui::KeyUp},
    {KEY_DOWN, gui::KeyDown},
    {KEY_LEFT, gui::KeyLeft},
    {KEY_RIGHT, gui::KeyRight},
    {KEY_RED, gui::KeyRed},
    {KEY_GREEN, gui::KeyGreen},
    {KEY_YELLOW, gui::KeyYellow},
    {KEY_BLUE, gui::KeyBlue},
    {KEY_VOLUMEUP, gui::KeyVolumeUp},
    {KEY_VOLUMEDOWN, gui::KeyVolumeDown},
    {KEY_MUTE, gui::KeyMute},
    {KEY_PAGEUP, gui::KeyPageUp},
    {KEY_PAGEDOWN, gui::KeyPageDown},
    {KEY_HOME, gui::KeyHome},
    {KEY_END, gui::KeyEnd},
    {KEY_PLAY, gui::KeyPlay},
    {KEY_PLAYCD, gui::KeyPlay},
    {KEY_STOP, gui::KeyStop},
    {KEY_STOPCD, gui::KeyStop},
    {KEY_PLAYPAUSE, gui::KeyPlayPause},
    {KEY_PAUSE, gui::KeyPlayPause},
    {KEY_PAUSECD, gui::KeyPlayPause},
    {KEY_CHANNELUP, gui::KeyChannelUp},
    {KEY_CHANNELDOWN, gui::KeyChannelDown},
    {KEY_NEXTSONG, gui::KeyChannelUp},
    {KEY_PREVIOUSSONG, gui::KeyChannelDown},
};
// The keypad's digits are not in the order of their values.
constexpr unsigned keypadDigits[] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                     KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};

// The digit of a keyboard's row (KEY_1 to KEY_9, then KEY_0), its keypad, or the remote's
// numeric keys; -1 for another code.
int digitForCode(unsigned code)
{
    // The row's KEY_0 sits apart from KEY_1 to KEY_9, so it gets its own test. For example, KEY_5
    // gives 5 - 1 + 1 = 5.
    if (code >= KEY_1 && code <= KEY_9)
        return static_cast<int>(code - KEY_1) + 1;
    if (code == KEY_0)
        return 0;
    if (code >= KEY_NUMERIC_0 && code <= KEY_NUMERIC_9)
        return static_cast<int>(code - KEY_NUMERIC_0);
    // The keypad needs a search: each code's position in keypadDigits is its digit.
    for (int digit = 0; digit <= 9; ++digit)
        if (keypadDigits[digit] == code)
            return digit;
    return -1;
}
} // namespace

std::optional<gui::Key> keyForEventCode(unsigned code)
{
    for (const CodeKey &mapped : codeKeys)
        if (mapped.code == code)
            return mapped.key;
    // The digits assume Key0 to Key9 are consecutive, so digit 7 becomes gui::Key0 + 7.
    const int digit = digitForCode(code);
    if (digit >= 0)
        return static_cast<gui::Key>(gui::Key0 + digit);
    return std::nullopt;
}

bool repeatsWhenHeld(gui::Key key)
{
    // Every key not listed, the digits and Mute among them, gives false, and its held repeats are
    // ignored.
    switch (key) {
    case gui::KeyUp:
    case gui::KeyDown:
    case gui::KeyLeft:
    case gui::KeyRight:
    case gui::KeyPageUp:
    case gui::KeyPageDown:
    case gui::KeyVolumeUp:
    case gui::KeyVolumeDown:
        return true;
    default:
        return false;
    }
}

} // namespace input
