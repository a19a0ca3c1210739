// Text typed with a remote's digit keys, as on a phone: each press of the same digit steps
// through its letters (2: a b c 2, ..., 7: p q r s 7, 9: w x y z 9, 0: space 0, 1: - . 1), and
// the letter being chosen stays open until another key, a pause, or a commit takes it.
#ifndef QUENLORA_FINDER_PHONE_TEXT_H
#define QUENLORA_FINDER_PHONE_TEXT_H

#include <estring.h>

class PhoneText
{
    eString committed;
    int pendingDigit; // -1: no letter being chosen
    int presses;      // of pendingDigit, so far

public:
    // The most bytes the text takes.
    static constexpr size_t longest = 64;

    PhoneText();
    // A digit key: the next letter of the same digit, or the first of another (the open letter
    // taken first).
    void digit(int digit);
    // A keyboard's character, typed directly (the open letter taken first).
    void character(char c);
    // Takes the open letter into the text.
    void commit();
    // Drops the open letter, or else the text's last character.
    void erase();
    void clear();

    bool empty() const { return committed.empty() && pendingDigit < 0; }
    bool choosing() const { return pendingDigit >= 0; }
    // The text with the open letter taken.
    eString text() const;
    // The text as shown while typing: the open letter in brackets ("bb[c]").
    eString shown() const;

private:
    char pendingLetter() const;
};

#endif
