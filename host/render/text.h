// Text as the screen shows it.
#ifndef QUENLORA_RENDER_TEXT_H
#define QUENLORA_RENDER_TEXT_H

#include <string>

namespace render
{

// Bytes from anywhere (the network sends UTF-8 or Latin-1 without saying which): valid UTF-8
// as it is, anything else as Latin-1.
std::wstring decodedText(const std::string &bytes);

// The decoded text with its control characters (C0 but line feed, DEL, C1) made U+FFFD, so
// that nothing reaches the terminal as a command.
std::wstring displayText(const std::string &bytes);

// C0, DEL and C1: the characters a terminal may take as commands.
bool isControl(wchar_t c);

// Appends c to out in UTF-8.
void appendUtf8(std::string &out, wchar_t c);

// Cells a character takes on the screen (0 for combining marks, 2 for wide ones).
int cellWidth(wchar_t c);

// Cells a text takes.
int cellWidth(const std::wstring &text);

// The text when it takes at most cells cells, else as much of its beginning as fits with an
// ellipsis after it.
std::wstring fittedToCells(const std::wstring &text, int cells);

} // namespace render

#endif
