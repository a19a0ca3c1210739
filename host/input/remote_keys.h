// The keys a Linux input device delivers (an infrared receiver's rc-core keymap, HDMI-CEC, a
// USB remote or keyboard), as the box's keys.
#ifndef QUENLORA_INPUT_REMOTE_KEYS_H
#define QUENLORA_INPUT_REMOTE_KEYS_H

#include <optional>

#include "keys.h"

namespace input
{

// The box's key for a kernel key code (KEY_OK, KEY_RED, KEY_VOLUMEUP, ...), or nothing for a
// code the radio has no use for.
std::optional<gui::Key> keyForEventCode(unsigned code);

// Whether holding the key down repeats it: moving through lists and the volume do, the keys
// that act once (OK, Exit, the colour keys, Play) do not.
bool repeatsWhenHeld(gui::Key key);

} // namespace input

#endif
