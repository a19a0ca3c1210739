/*
 * Checks text as UTF-8 and repairs it for the files the radio writes. sequenceLength validates one
 * character, and isUtf8 walks the whole string with it. asUtf8 returns valid text unchanged and
 * otherwise reads every byte as Latin-1. asOneLine builds on asUtf8: it turns invisible controls
 * into blanks, cuts at a byte budget and trims blanks.
 */
#include "text_utf8.h"

namespace
{
// The length of the well-formed sequence at text[at], or 0.
int sequenceLength(const eString &text, size_t at)
{
    const unsigned char first = (unsigned char)text[at];
    if (first < 0x80)
        return 1;
    int length;
    unsigned int value;
    unsigned int least;
    // The lead byte's high bits give the length and its low bits the start of the value; least is
    // the smallest value that needs this length, which is how overlong forms are caught.
    if ((first & 0xe0) == 0xc0) {
        length = 2;
        value = first & 0x1f;
        least = 0x80;
    } else if ((first & 0xf0) == 0xe0) {
        length = 3;
        value = first & 0x0f;
        least = 0x800;
    } else if ((first & 0xf8) == 0xf0) {
        length = 4;
        value = first & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = (unsigned char)text[at + i];
        if ((next & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3f);
    }
    // For example, C0 80 decodes to 0, below least 0x80, and is refused as overlong; ED A0 80
    // decodes to 0xD800, a surrogate, and is refused as well.
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    return length;
}
} // namespace

bool isUtf8(const eString &text)
{
    for (size_t at = 0; at < text.size();) {
        const int length = sequenceLength(text, at);
        if (!length)
            return false;
        at += length;
    }
    return true;
}

eString asUtf8(const eString &text)
{
    // One bad sequence anywhere sends the whole text through the Latin-1 reading, including any
    // bytes that were valid UTF-8.
    if (isUtf8(text))
        return text;
    eString converted;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c < 0x80) {
            converted += (char)c;
        } else {
            // For example, 0xE9 becomes C3 A9: 0xC0 | (0xE9 >> 6) is 0xC3, and 0x80 | (0xE9 &
            // 0x3F) is 0xA9.
            converted += (char)(0xc0 | (c >> 6));
            converted += (char)(0x80 | (c & 0x3f));
        }
    }
    return converted;
}

namespace
{
// The length of the invisible control at text[at] that a blank replaces: C0, DEL, C1 and the
// direction marks, embeddings, overrides and isolates (U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069); 0 for anything else.
int controlLength(const eString &text, size_t at)
{
    const unsigned char c = (unsigned char)text[at];
    if (c < ' ' || c == 0x7f)
        return 1;
    const unsigned char next = at + 1 < text.size() ? (unsigned char)text[at + 1] : 0;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; the text here is always UTF-8 because
    // asOneLine passes it through asUtf8 first.
    if (c == 0xc2 && next >= 0x80 && next < 0xa0)
        return 2;
    if (c == 0xe2 && at + 2 < text.size()) {
        const unsigned char last = (unsigned char)text[at + 2];
        if (next == 0x80 && (last == 0x8e || last == 0x8f || (last >= 0xaa && last <= 0xae)))
            return 3;
        if (next == 0x81 && last >= 0xa6 && last <= 0xa9)
            return 3;
    }
    return 0;
}
} // namespace

eString asOneLine(const eString &raw, size_t longest)
{
    const eString text = asUtf8(raw);
    eString line;
    for (size_t i = 0; i < text.size();) {
        const int control = controlLength(text, i);
        if (control) {
            line += ' ';
            i += control;
            continue;
        }
        const unsigned char c = (unsigned char)text[i];
        // The budget is checked only at a byte that starts a character, so a character already
        // begun is finished and the result can run a few bytes past longest; blanks put in for
        // controls are added without this check.
        if (line.size() >= longest && (c & 0xc0) != 0x80)
            break;
        line += (char)c;
        ++i;
    }
    // Trimming comes after the cut, so leading blanks count against longest.
    const size_t first = line.find_first_not_of(' ');
    if (first == eString::npos)
        return eString();
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}
