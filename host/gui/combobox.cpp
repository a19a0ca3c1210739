#include "ecombobox.h"

#include <algorithm>
#include <cctype>

#include "desktop.h"
#include "keys.h"

using gui::Change;

eListBoxEntry::eListBoxEntry(eListBoxBase *list) : list(list) {}

eListBoxEntry::~eListBoxEntry() = default;

eListBoxBase::~eListBoxBase()
{
    auto owned = std::move(entries);
    entries.clear();
}

void eListBoxBase::clearList()
{
    auto owned = std::move(entries);
    entries.clear();
    owned.clear();
    listChanged();
}

eListBoxEntry *eListBoxBase::entryAt(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return entries[index].get();
}

int eListBoxBase::indexOf(const eListBoxEntry *entry) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].get() == entry)
            return static_cast<int>(i);
    return -1;
}

void eListBoxBase::append(eListBoxEntry *entry)
{
    entries.emplace_back(entry);
    listChanged();
}

eListBoxEntryText::eListBoxEntryText(eListBoxBase *list, const char *text, void *key, int,
                                     const eString &, int)
    : eListBoxEntryText(list, eString(text), key)
{
}

eListBoxEntryText::eListBoxEntryText(eListBoxBase *list, const eString &text, void *key, int,
                                     const eString &, int)
    : eListBoxEntry(list), text(text), key(key)
{
    // Last, so that the list sees a complete row.
    if (list)
        list->append(this);
}

// The key is not owned (key type 0 is the only one the box uses).
eListBoxEntryText::~eListBoxEntryText() = default;

eComboBox::eComboBox(eWidget *parent, int openEntries, eLabel *description, int takeFocus,
                     const char *decoration)
    : eButton(parent, description, takeFocus, decoration), openEntries(openEntries)
{
}

eComboBox::~eComboBox() = default;

eListBoxEntryText *eComboBox::getCurrent() const
{
    return dynamic_cast<eListBoxEntryText *>(entryAt(current));
}

int eComboBox::setCurrent(int index, bool sendSignal)
{
    if (index < 0 || index >= getCount())
        return -1;
    current = index;
    showCurrent();
    if (sendSignal)
        selchanged.emit(getCurrent());
    return 0;
}

void eComboBox::showCurrent()
{
    const eListBoxEntryText *row = getCurrent();
    setText(row ? row->getText() : eString());
}

void eComboBox::listChanged()
{
    if (current >= getCount())
        current = -1;
    if (current < 0 && getCount() > 0)
        current = 0;
    if (highlighted >= getCount())
        highlighted = getCount() - 1;
    showCurrent();
    // Rows appended to a closed list change nothing that can be seen.
    if (open)
        changed(static_cast<int>(Change::Content));
}

namespace
{
// Keys typed closer together than this make one number, or one beginning of a name.
constexpr std::chrono::milliseconds typingPause{1000};

bool startsWith(const std::string &text, const std::string &start)
{
    if (text.size() < start.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    return true;
}
} // namespace

// Row number (1 is the first) made of this digit and those typed just before it.
bool eComboBox::chooseByNumber(int digit)
{
    const auto now = std::chrono::steady_clock::now();
    const bool goesOn =
        now - typedAt <= typingPause && typedNumber > 0 && typedNumber * 10 + digit <= getCount();
    typedNumber = goesOn ? typedNumber * 10 + digit : digit;
    typedAt = now;
    if (typedNumber < 1 || typedNumber > getCount())
        return true;
    if (open) {
        highlight(typedNumber - 1);
        changed(static_cast<int>(Change::Content));
    } else {
        setCurrent(typedNumber - 1, true);
    }
    return true;
}

// The next row whose name starts with what was typed: after the highlighted one for a first
// letter (so that the same letter again goes on to the next), from it for a longer beginning.
void eComboBox::jumpToLetter(char letter)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - typedAt > typingPause)
        typedStart.clear();
    typedAt = now;
    typedStart += letter;
    const bool repeated = typedStart.find_first_not_of(letter) == std::string::npos;
    const std::string wanted = repeated ? std::string(1, letter) : typedStart;
    const int count = getCount();
    const int from = wanted.size() == 1 ? highlighted + 1 : std::max(highlighted, 0);
    for (int step = 0; step < count; ++step) {
        const int row = ((from + step) % count + count) % count;
        if (startsWith(entryAt(row)->getText(), wanted)) {
            highlight(row);
            return;
        }
    }
}

bool eComboBox::handleKey(int key)
{
    const int count = getCount();
    // Any other key ends a number or a name being typed.
    if (!gui::isDigitKey(key))
        typedNumber = 0;
    if (!gui::isLetterKey(key))
        typedStart.clear();
    if (gui::isDigitKey(key))
        return chooseByNumber(gui::digitOf(key));
    if (!open) {
        switch (key) {
        case gui::KeyOk:
            open = true;
            highlighted = current < 0 ? 0 : current;
            changed(static_cast<int>(Change::Content));
            return true;
        case gui::KeyLeft:
            if (count > 0)
                setCurrent((current + count - 1) % count, true);
            return true;
        case gui::KeyRight:
            if (count > 0)
                setCurrent((current + 1) % count, true);
            return true;
        default:
            return false;
        }
    }
    const int page = shownRows();
    switch (key) {
    case gui::KeyUp:
        highlight(highlighted > 0 ? highlighted - 1 : count - 1);
        break;
    case gui::KeyDown:
        highlight(highlighted + 1 < count ? highlighted + 1 : 0);
        break;
    case gui::KeyLeft:
    case gui::KeyPageUp:
        highlight(highlighted - page);
        break;
    case gui::KeyRight:
    case gui::KeyPageDown:
        highlight(highlighted + page);
        break;
    case gui::KeyHome:
        highlight(0);
        break;
    case gui::KeyEnd:
        highlight(count - 1);
        break;
    case gui::KeyOk:
        open = false;
        if (highlighted >= 0 && highlighted < count) {
            current = highlighted;
            showCurrent();
            changed(static_cast<int>(Change::Content));
            selchanged.emit(getCurrent());
            return true;
        }
        break;
    case gui::KeyExit:
        open = false;
        break;
    default:
        if (gui::isLetterKey(key))
            jumpToLetter(gui::letterOf(key));
        break; // an open list takes every other key
    }
    changed(static_cast<int>(Change::Content));
    return true;
}

void eComboBox::highlight(int index)
{
    if (getCount() > 0)
        highlighted = std::clamp(index, 0, getCount() - 1);
}

// The bottom of the chooser on the screen.
int eComboBox::screenBottom() const
{
    int bottom = getPosition().y() + getSize().height();
    for (const eWidget *w = getParent(); w; w = w->getParent())
        bottom += w->getClientPosition().y();
    return bottom;
}

int eComboBox::shownRows() const
{
    const int rowHeight = std::max(getSize().height(), 1);
    const int room = (gui::Desktop::height - screenBottom()) / rowHeight;
    return std::min(std::max({room, openEntries, 1}), std::max(getCount(), 1));
}

int eComboBox::firstShownRow() const
{
    // The highlighted row is kept at the bottom of the window of rows once it has moved past.
    const int shown = shownRows();
    return std::clamp(highlighted - shown + 1, 0, std::max(0, getCount() - shown));
}

eString eComboBox::positionText() const
{
    eString text;
    if (getCount() > 0)
        text.sprintf("%d/%d", std::max(highlighted, 0) + 1, getCount());
    return text;
}

bool eComboBox::endEntry()
{
    if (!open)
        return false;
    open = false;
    changed(static_cast<int>(Change::Content));
    return true;
}
