// The display on the terminal device with ncursesw. ncurses sends only what changed, so the
// whole display is drawn again after every change.
#define NCURSES_WIDECHAR 1
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "canvas.h"
#include "desktop.h"
#include "display.h"
#include "edebug.h"
#include "key_feeder.h"
#include "keys.h"
#include "mainloop.h"
#include "screen.h"
#include "signal_pipe.h"

namespace render
{

namespace
{

// Colour pair numbers as open defines them with init_pair; 0 is the terminal's default pair, used
// for any other colour.
short pairOf(Colour colour)
{
    switch (colour) {
    case Colour::Red:
        return 1;
    case Colour::Green:
        return 2;
    case Colour::Yellow:
        return 3;
    case Colour::Blue:
        return 4;
    case Colour::Cyan:
        return 5;
    default:
        return 0;
    }
}

class CursesCanvas : public Canvas
{
public:
    int rows() const override { return LINES; }
    int columns() const override { return COLS; }
    void clear() override { erase(); }
    // setcchar takes a zero-ended string, hence the two-element array; the colour pair is set only
    // when the terminal has colours.
    void put(int row, int column, wchar_t c, Style style) override
    {
        attr_t attributes = A_NORMAL;
        if (style.reverse)
            attributes |= A_REVERSE;
        if (style.bold)
            attributes |= A_BOLD;
        const wchar_t text[2] = {c, 0};
        cchar_t cell;
        setcchar(&cell, text, attributes, has_colors() ? pairOf(style.colour) : 0, nullptr);
        mvadd_wch(row, column, &cell);
    }
    void flush() override
    {
        // Parks the cursor in the last cell before refresh sends the changes to the terminal.
        move(LINES - 1, COLS - 1);
        refresh();
    }
};

class TerminalScreen : public Screen, public sigc::trackable
{
public:
    ~TerminalScreen() override { close(); }

    bool open(std::string &error) override
    {
        // The controlling terminal itself, so the display reaches it even when standard input or
        // output are redirected; O_CLOEXEC keeps it out of child processes.
        ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ttyFd < 0) {
            error = "no terminal (";
            error += strerror(errno);
            error += "); use --screen none to run without one";
            return false;
        }
        tty = fdopen(ttyFd, "r+");
        if (!tty) {
            ::close(ttyFd);
            error = "cannot use the terminal";
            return false;
        }
        // ncurses waits this many milliseconds after Escape to tell a lone Escape from a key's
        // escape sequence; a value set in the environment is left as it is.
        if (!getenv("ESCDELAY"))
            ESCDELAY = 25;
        // Built on the terminal's own stream rather than on standard input and output; the
        // terminal type comes from TERM.
        terminal = newterm(nullptr, tty, tty);
        if (!terminal) {
            error = "the terminal type is not known (TERM)";
            fclose(tty);
            tty = nullptr;
            return false;
        }
        set_term(terminal);
        raw(); // Ctrl-C arrives as a key
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        // Reads return ERR when nothing waits, which ends the loops in readable and
        // discardTypedAhead instead of blocking the main loop.
        nodelay(stdscr, TRUE);
        curs_set(0);
        if (has_colors()) {
            start_color();
            use_default_colors();
            init_pair(1, COLOR_RED, -1);
            init_pair(2, COLOR_GREEN, -1);
            init_pair(3, COLOR_YELLOW, -1);
            init_pair(4, COLOR_BLUE, -1);
            init_pair(5, COLOR_CYAN, -1);
        }
        painter = std::make_unique<DisplayPainter>(canvas);
        gui::Desktop::instance().setPainter(painter.get());
        // The main loop calls readable whenever the terminal has input.
        notifier = std::make_unique<eSocketNotifier>(eApp, ttyFd, eSocketNotifier::Read);
        notifier->activated.connect(sigc::mem_fun(*this, &TerminalScreen::readable));
        // Lets the key feeder drop keys typed ahead in the terminal; close removes this before the
        // screen goes.
        input::KeyFeeder::instance().setUnreadKeysDiscarder([this] { discardTypedAhead(); });
        // SIGWINCH arrives while the loop waits in poll, where ncurses would not notice it.
        eApp->signals().watch(SIGWINCH, [this] { resized(); });
        painter->paint();
        return true;
    }

    void close() override
    {
        // Nothing is open, or close already ran: the destructor calls it too.
        if (!terminal)
            return;
        // Input, the discarder and the resize watch stop first, and the desktop lets go of the
        // painter before it is freed, so nothing reaches a freed painter or a closed terminal.
        notifier.reset();
        input::KeyFeeder::instance().setUnreadKeysDiscarder(nullptr);
        eApp->signals().unwatch(SIGWINCH);
        gui::Desktop::instance().setPainter(nullptr);
        painter.reset();
        // Shows the cursor again and gives the terminal back in its normal mode before the screen
        // is freed.
        curs_set(1);
        endwin();
        delscreen(terminal);
        terminal = nullptr;
        fclose(tty); // closes ttyFd as well
        tty = nullptr;
    }

private:
    void resized()
    {
        winsize size{};
        // Zero sizes are ignored; the display is drawn again in any case.
        if (ioctl(ttyFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
            resize_term(size.ws_row, size.ws_col);
        painter->paint();
    }

    void readable(int)
    {
        wint_t ch;
        int kind;
        // One notification may stand for several keys, so everything waiting is read.
        while ((kind = wget_wch(stdscr, &ch)) != ERR) {
            if (kind == KEY_CODE_YES && ch == KEY_RESIZE) {
                painter->paint();
                continue;
            }
            // Input that translates to 0 has no meaning here and is dropped.
            if (const int key = translate(kind, ch))
                input::KeyFeeder::instance().push(key);
        }
    }

    // The keys still waiting in the terminal: typed while the program did not read.
    void discardTypedAhead()
    {
        wint_t ch;
        int kind;
        while ((kind = wget_wch(stdscr, &ch)) != ERR) {
            const int key = translate(kind, ch);
            // Only a quit key is kept, so a quit typed meanwhile still counts.
            if (key == gui::KeyQuit)
                input::KeyFeeder::instance().push(key);
        }
    }

    // Maps ncurses key codes and typed characters to the box's keys; 0 stands for no key.
    static int translate(int kind, wint_t ch)
    {
        if (kind == KEY_CODE_YES) {
            switch (ch) {
            case KEY_UP:
                return gui::KeyUp;
            case KEY_DOWN:
                return gui::KeyDown;
            case KEY_LEFT:
                return gui::KeyLeft;
            case KEY_RIGHT:
                return gui::KeyRight;
            case KEY_ENTER:
                return gui::KeyOk;
            case KEY_PPAGE:
                return gui::KeyPageUp;
            case KEY_NPAGE:
                return gui::KeyPageDown;
            case KEY_HOME:
                return gui::KeyHome;
            case KEY_END:
                return gui::KeyEnd;
            // F1 to F4 stand for the red, green, yellow and blue keys.
            case KEY_F(1):
                return gui::KeyRed;
            case KEY_F(2):
                return gui::KeyGreen;
            case KEY_F(3):
                return gui::KeyYellow;
            case KEY_F(4):
                return gui::KeyBlue;
            default:
                return 0;
            }
        }
        // Any other character goes through keyFromCharacter; a character it does not map gives 0.
        return gui::keyFromCharacter(static_cast<char32_t>(ch)).value_or(gui::Key(0));
    }

    int ttyFd = -1;
    FILE *tty = nullptr;
    SCREEN *terminal = nullptr;
    CursesCanvas canvas;
    std::unique_ptr<DisplayPainter> painter;
    std::unique_ptr<eSocketNotifier> notifier;
};

} // namespace

std::unique_ptr<Screen> makeTerminalScreen()
{
    return std::make_unique<TerminalScreen>();
}

} // namespace render
