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
    // The digits: a keyboard's row and keypad, and the remote's numeric keys.
    {KEY_0, gui::Key0},
    {KEY_1, static_cast<gui::Key>(gui::Key0 + 1)},
    {KEY_2, static_cast<gui::Key>(gui::Key0 + 2)},
    {KEY_3, static_cast<gui::Key>(gui::Key0 + 3)},
    {KEY_4, static_cast<gui::Key>(gui::Key0 + 4)},
    {KEY_5, static_cast<gui::Key>(gui::Key0 + 5)},
    {KEY_6, static_cast<gui::Key>(gui::Key0 + 6)},
    {KEY_7, static_cast<gui::Key>(gui::Key0 + 7)},
    {KEY_8, static_cast<gui::Key>(gui::Key0 + 8)},
    {KEY_9, gui::Key9},
    {KEY_KP0, gui::Key0},
    {KEY_KP1, static_cast<gui::Key>(gui::Key0 + 1)},
    {KEY_KP2, static_cast<gui::Key>(gui::Key0 + 2)},
    {KEY_KP3, static_cast<gui::Key>(gui::Key0 + 3)},
    {KEY_KP4, static_cast<gui::Key>(gui::Key0 + 4)},
    {KEY_KP5, static_cast<gui::Key>(gui::Key0 + 5)},
    {KEY_KP6, static_cast<gui::Key>(gui::Key0 + 6)},
    {KEY_KP7, static_cast<gui::Key>(gui::Key0 + 7)},
    {KEY_KP8, static_cast<gui::Key>(gui::Key0 + 8)},
    {KEY_KP9, gui::Key9},
    {KEY_NUMERIC_0, gui::Key0},
    {KEY_NUMERIC_1, static_cast<gui::Key>(gui::Key0 + 1)},
    {KEY_NUMERIC_2, static_cast<gui::Key>(gui::Key0 + 2)},
    {KEY_NUMERIC_3, static_cast<gui::Key>(gui::Key0 + 3)},
    {KEY_NUMERIC_4, static_cast<gui::Key>(gui::Key0 + 4)},
    {KEY_NUMERIC_5, static_cast<gui::Key>(gui::Key0 + 5)},
    {KEY_NUMERIC_6, static_cast<gui::Key>(gui::Key0 + 6)},
    {KEY_NUMERIC_7, static_cast<gui::Key>(gui::Key0 + 7)},
    {KEY_NUMERIC_8, static_cast<gui::Key>(gui::Key0 + 8)},
    {KEY_NUMERIC_9, gui::Key9},
};
} // namespace

std::optional<gui::Key> keyForEventCode(unsigned code)
{
    for (const CodeKey &mapped : codeKeys)
        if (mapped.code == code)
            return mapped.key;
    return std::nullopt;
}

bool repeatsWhenHeld(gui::Key key)
{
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
