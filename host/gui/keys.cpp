/*
 * Turns keyboard input and key names into remote-control keys. keyFromCharacter tries the fixed
 * character table first, then digits, then letters. keyFromName tries the name table, then single
 * digits and lowercase letters. keyForLetter maps a letter key back to the colour or mute key it
 * stands for.
 */
#include "keys.h"

namespace gui
{

namespace
{
struct NamedKey {
    std::string_view name;
    Key key;
};
// Searched front to back and matched exactly, with no case folding, so "OK" or "Red" finds nothing
// here.
constexpr NamedKey namedKeys[] = {
    {"ok", KeyOk},
    {"exit", KeyExit},
    {"up", KeyUp},
    {"down", KeyDown},
    {"left", KeyLeft},
    {"right", KeyRight},
    {"red", KeyRed},
    {"green", KeyGreen},
    {"yellow", KeyYellow},
    {"blue", KeyBlue},
    {"quit", KeyQuit},
    {"volume+", KeyVolumeUp},
    {"volume-", KeyVolumeDown},
    {"mute", KeyMute},
    {"pageup", KeyPageUp},
    {"pagedown", KeyPageDown},
    {"home", KeyHome},
    {"end", KeyEnd},
    {"play", KeyPlay},
    {"stop", KeyStop},
    {"playpause", KeyPlayPause},
    {"channel+", KeyChannelUp},
    {"channel-", KeyChannelDown},
};
struct CharacterKey {
    char32_t character;
    Key key;
};
constexpr CharacterKey characterKeys[] = {
    {U'\r', KeyOk},        {U'\n', KeyOk},      {27, KeyExit}, {3, KeyQuit}, // Ctrl-C
    {U'+', KeyVolumeUp},   {U'=', KeyVolumeUp}, // + on keyboards where it is shifted
    {U'-', KeyVolumeDown},
};
// Lowercase only: keyForLetter compares these against letterOf, which always yields a lowercase
// letter.
constexpr CharacterKey letterKeys[] = {
    {U'r', KeyRed}, {U'g', KeyGreen}, {U'y', KeyYellow}, {U'b', KeyBlue}, {U'm', KeyMute},
};

std::optional<Key> letterKey(char32_t c)
{
    // Upper case is folded to lower first, so 'G' and 'g' both give KeyLetterA + 6.
    if (c >= U'A' && c <= U'Z')
        c += U'a' - U'A';
    if (c >= U'a' && c <= U'z')
        return static_cast<Key>(KeyLetterA + static_cast<int>(c - U'a'));
    return std::nullopt;
}
} // namespace

std::optional<Key> keyFromCharacter(char32_t c)
{
    for (const auto &typed : characterKeys)
        if (typed.character == c)
            return typed.key;
    if (c >= U'0' && c <= U'9')
        return static_cast<Key>(Key0 + static_cast<int>(c - U'0'));
    return letterKey(c);
}

// A letter with no entry in letterKeys, such as 'q', gives nothing, and so does any key that is
// not a letter.
std::optional<Key> keyForLetter(int key)
{
    if (!isLetterKey(key))
        return std::nullopt;
    for (const auto &typed : letterKeys)
        if (typed.character == static_cast<char32_t>(letterOf(key)))
            return typed.key;
    return std::nullopt;
}

std::optional<Key> keyFromName(std::string_view name)
{
    for (const auto &named : namedKeys)
        if (named.name == name)
            return named.key;
    // Unlike keyFromCharacter, only lowercase single letters count as names: "G" yields nothing.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Key>(Key0 + (name[0] - '0'));
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return letterKey(static_cast<char32_t>(name[0]));
    return std::nullopt;
}

const char *colourOf(int key)
{
    switch (key) {
    case KeyRed:
        return "red";
    case KeyGreen:
        return "green";
    case KeyYellow:
        return "yellow";
    case KeyBlue:
        return "blue";
    default:
        return nullptr;
    }
}

} // namespace gui
