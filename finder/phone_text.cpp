/*
 * Keeps the typed text as committed characters plus at most one open letter, given by its digit
 * and its press count. A new digit, a keyboard character, or commit takes the open letter into the
 * text, and text() and shown() render it without taking it. The text stays at or below longest
 * bytes.
 */
#include "phone_text.h"

#include <string.h>

namespace
{
// What each digit key stands for, in the order its presses step through.
const char *const letters[10] = {" 0",   "-.1",  "abc2",  "def3", "ghi4",
                                 "jkl5", "mno6", "pqrs7", "tuv8", "wxyz9"};
} // namespace

PhoneText::PhoneText() : pendingDigit(-1), presses(0) {}

char PhoneText::pendingLetter() const
{
    const char *cycle = letters[pendingDigit];
    // presses wraps through the digit's cycle. For example, digit 7 pressed six times has presses
    // 5, and 5 % 5 picks 'p' again. pendingDigit must be 0..9 here.
    return cycle[presses % strlen(cycle)];
}

void PhoneText::digit(int digit)
{
    if (digit < 0 || digit > 9)
        return;
    if (digit == pendingDigit) {
        ++presses;
        return;
    }
    commit();
    // At longest bytes, no new letter is opened, so the text cannot grow past the bound.
    if (committed.size() >= longest)
        return;
    pendingDigit = digit;
    presses = 0;
}

void PhoneText::character(char c)
{
    commit();
    // Control characters below space are dropped.
    if (committed.size() < longest && (unsigned char)c >= ' ')
        committed += c;
}

void PhoneText::commit()
{
    if (pendingDigit < 0)
        return;
    committed += pendingLetter();
    pendingDigit = -1;
    presses = 0;
}

void PhoneText::erase()
{
    // Erasing drops an open letter before touching the committed text.
    if (pendingDigit >= 0) {
        pendingDigit = -1;
        presses = 0;
    } else if (!committed.empty()) {
        committed.erase(committed.size() - 1);
    }
}

void PhoneText::clear()
{
    committed = "";
    pendingDigit = -1;
    presses = 0;
}

eString PhoneText::text() const
{
    eString all = committed;
    if (pendingDigit >= 0)
        all += pendingLetter();
    return all;
}

eString PhoneText::shown() const
{
    eString all = committed;
    if (pendingDigit >= 0) {
        all += '[';
        all += pendingLetter();
        all += ']';
    }
    return all;
}
