#ifndef QUENLORA_ECOMBOBOX_H
#define QUENLORA_ECOMBOBOX_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

#include <chrono>
#include <string>

#include <memory>
#include <vector>

#include "ebutton.h"

class eListBoxBase;

// One row of a list.
class eListBoxEntry
{
public:
    explicit eListBoxEntry(eListBoxBase *list);
    virtual ~eListBoxEntry();
    virtual const eString &getText() const = 0;

protected:
    eListBoxBase *list;
};

// A list of rows that owns them.
class eListBoxBase
{
public:
    virtual ~eListBoxBase();
    // Deletes every row.
    void clearList();
    int getCount() const { return static_cast<int>(entries.size()); }
    eListBoxEntry *entryAt(int index) const;
    int indexOf(const eListBoxEntry *entry) const;

    // Takes a new row at the end; rows call it from their constructor.
    void append(eListBoxEntry *entry);

protected:
    virtual void listChanged() {}

private:
    std::vector<std::unique_ptr<eListBoxEntry>> entries;
};

// A text row with an untyped key.
class eListBoxEntryText : public eListBoxEntry
{
public:
    // keyType 0: the row does not own its key. A row shows no help text; align and helpText
    // are taken as the plug-in passes them.
    eListBoxEntryText(eListBoxBase *list, const char *text = nullptr, void *key = nullptr,
                      int align = 0, const eString &helpText = eString(), int keyType = 0);
    eListBoxEntryText(eListBoxBase *list, const eString &text, void *key = nullptr, int align = 0,
                      const eString &helpText = eString(), int keyType = 0);
    ~eListBoxEntryText() override;
    const eString &getText() const override { return text; }
    void *getKey() const { return key; }

private:
    eString text;
    void *key;
};

// A chooser: shows its current row; OK opens the list, the arrows choose, OK takes, Exit cancels.
// In an open list up and down move a row (and wrap around its ends), left and right a page,
// PgUp, PgDn, Home and End as on a keyboard, and a keyboard's letters move to the next name
// that starts with them (letters typed within a second of each other make one beginning).
// Digits choose the row of that number, as channel numbers do on a box: digits typed within a
// second of each other make one number.
class eComboBox : public eButton, public eListBoxBase
{
public:
    eComboBox(eWidget *parent, int openEntries = 4, eLabel *description = nullptr,
              int takeFocus = 1, const char *decoration = "eComboBox");
    ~eComboBox() override;

    eListBoxEntryText *getCurrent() const;
    // Makes row index current; sendSignal emits selchanged.
    int setCurrent(int index, bool sendSignal = false);
    int getCurrentIndex() const { return current; }
    int getOpenEntries() const { return openEntries; }
    bool isOpen() const { return open; }
    int getHighlighted() const { return highlighted; }
    // What an open list shows, for every painter: as many rows as fit between the chooser and
    // the bottom of the screen (at least the rows asked for at construction, if there are
    // that many), starting at firstShownRow, and where the highlighted row is ("12/340").
    int shownRows() const;
    int firstShownRow() const;
    eString positionText() const;

    const char *className() const override { return "eComboBox"; }
    bool handleKey(int key) override;
    bool endEntry() override;

    SigC::Signal1<void, eListBoxEntryText *> selchanged;

protected:
    void listChanged() override;

private:
    void showCurrent();
    void highlight(int index);
    int screenBottom() const;
    bool chooseByNumber(int digit);
    void jumpToLetter(char letter);

    int openEntries;
    int current = -1;
    bool open = false;
    int highlighted = -1;
    // What was typed lately: the number so far, the beginning of a name so far, and when.
    int typedNumber = 0;
    std::string typedStart;
    std::chrono::steady_clock::time_point typedAt{};
};

#pragma GCC visibility pop

#endif
