// The display in an SDL window of its own (any X11 or Wayland desktop, or Xvfb), drawn in
// pixels; the keyboard is the remote control, with the terminal's keys.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <memory>

#include "desktop.h"
#include "emainloop.h"
#include "key_feeder.h"
#include "keys.h"
#include "pixel_display.h"
#include "pixel_screens.h"
#include "timer.h"

namespace render
{

namespace
{
// On X11 the loop waits on the display's connection and collects the window's events when
// it turns readable (and after each picture, whose drawing may have read them off the
// connection already); a look every so often catches anything left. Elsewhere (Wayland) SDL
// gives no descriptor to wait on, and the events are collected this often.
const int eventPollMs = 20;
const int safetyPollMs = 250;

int translate(const SDL_KeyboardEvent &key)
{
    const SDL_Keycode code = key.keysym.sym;
    if ((key.keysym.mod & KMOD_CTRL) && code == SDLK_c)
        return gui::KeyQuit;
    switch (code) {
    case SDLK_UP:
        return gui::KeyUp;
    case SDLK_DOWN:
        return gui::KeyDown;
    case SDLK_LEFT:
        return gui::KeyLeft;
    case SDLK_RIGHT:
        return gui::KeyRight;
    case SDLK_KP_ENTER:
        return gui::KeyOk;
    case SDLK_PAGEUP:
        return gui::KeyPageUp;
    case SDLK_PAGEDOWN:
        return gui::KeyPageDown;
    case SDLK_HOME:
        return gui::KeyHome;
    case SDLK_END:
        return gui::KeyEnd;
    case SDLK_F1:
        return gui::KeyRed;
    case SDLK_F2:
        return gui::KeyGreen;
    case SDLK_F3:
        return gui::KeyYellow;
    case SDLK_F4:
        return gui::KeyBlue;
    case SDLK_KP_PLUS:
        return gui::KeyVolumeUp;
    case SDLK_KP_MINUS:
        return gui::KeyVolumeDown;
    case SDLK_KP_0:
        return gui::Key0;
    default:
        break;
    }
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return gui::Key0 + 1 + (code - SDLK_KP_1);
    // The keycode of a key that types a character is that character (Enter and Esc too).
    if (code > 0 && !(code & SDLK_SCANCODE_MASK))
        return gui::keyFromCharacter(static_cast<char32_t>(code)).value_or(gui::Key(0));
    return 0;
}

class WindowScreen : public Screen, public sigc::trackable
{
public:
    ~WindowScreen() override { close(); }

    bool open(std::string &error) override
    {
        // Without a desktop SDL would fall back to a driver nobody sees.
        if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("SDL_VIDEODRIVER")) {
            error = "cannot open a window (no DISPLAY or WAYLAND_DISPLAY); use --screen "
                    "terminal or none";
            return false;
        }
        // SIGINT and SIGTERM stay the host's: they end every modal run.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The display is drawn in memory and copied out once per change: the window needs no
        // GPU texture. Without this SDL would load OpenGL (Mesa's software renderer and LLVM,
        // some 70 MB) only to find it slower than a plain shared-memory image.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot open a window (") + SDL_GetError() +
                    "); use --screen terminal or none";
            return false;
        }
        started = true;
        if (!display.open(error)) {
            close();
            return false;
        }
        window = SDL_CreateWindow("Quenlora - Enter OK, Esc Exit, F1-F4 or r g y b, 0-9",
                                  SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  gui::Desktop::width, gui::Desktop::height, 0);
        if (!window) {
            error = std::string("cannot open a window (") + SDL_GetError() + ")";
            close();
            return false;
        }
        display.onPainted = [this] {
            present();
            if (connection)
                collectEvents();
        };
        gui::Desktop::instance().setPainter(&display);
        timer = std::make_unique<eTimer>(eApp);
        timer->timeout.connect(sigc::mem_fun(*this, &WindowScreen::collectEvents));
        watchConnection();
        timer->start(connection ? safetyPollMs : eventPollMs, false);
        input::KeyFeeder::instance().setUnreadKeysDiscarder([this] { discardTypedAhead(); });
        display.paint();
        return true;
    }

    void close() override
    {
        if (timer)
            input::KeyFeeder::instance().setUnreadKeysDiscarder(nullptr);
        timer.reset();
        connection.reset();
        if (gui::Desktop::instance().getPainter() == &display)
            gui::Desktop::instance().setPainter(nullptr);
        if (window)
            SDL_DestroyWindow(window);
        window = nullptr;
        if (started)
            SDL_Quit();
        started = false;
    }

private:
    void present()
    {
        if (SDL_Surface *target = SDL_GetWindowSurface(window)) {
            SDL_BlitSurface(display.surface(), nullptr, target, nullptr);
            SDL_UpdateWindowSurface(window);
        }
    }

    // The X11 display's connection, where the window's events arrive.
    void watchConnection()
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return;
        connection = std::make_unique<eSocketNotifier>(
            eApp, ConnectionNumber(info.info.x11.display), eSocketNotifier::Read);
        connection->activated.connect([this](int) { collectEvents(); });
    }

    void collectEvents() { collect(true); }
    // Keys still queued when a box opens were typed while the program did not read.
    void discardTypedAhead() { collect(false); }

    void collect(bool keepKeys)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                input::KeyFeeder::instance().push(gui::KeyQuit);
            } else if (event.type == SDL_KEYDOWN) {
                const int key = translate(event.key);
                if (key && (keepKeys || key == gui::KeyQuit))
                    input::KeyFeeder::instance().push(key);
            } else if (event.type == SDL_WINDOWEVENT &&
                       (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
                present();
            }
        }
    }

    bool started = false;
    SDL_Window *window = nullptr;
    PixelDisplay display;
    std::unique_ptr<eTimer> timer;
    std::unique_ptr<eSocketNotifier> connection;
};

} // namespace

std::unique_ptr<Screen> makeWindowScreen()
{
    return std::make_unique<WindowScreen>();
}

} // namespace render
