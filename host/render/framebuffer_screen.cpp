// The display in a Linux framebuffer, as a set-top box shows it: drawn in pixels, scaled to the
// framebuffer's size with its proportions kept, in its depth (16 or 32 bits per pixel). The
// console is put into graphics mode so that its cursor and messages stay off the picture, and
// back into text mode on every way out: a normal end, a quit (SIGINT, SIGTERM) and a fatal error
// close the screen; a crash or a hang-up puts the console back from its signal handler. Keys
// come from the input devices (--input evdev).
#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <linux/fb.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crash_guard.h"
#include "desktop.h"
#include "edebug.h"
#include "pixel_display.h"
#include "pixel_screens.h"

namespace render
{

namespace
{
// The console whose mode is switched; it is opened only when the framebuffer is a character
// device.
const char consoleDevice[] = "/dev/tty0";

// A crash or a hang-up puts the console back first, from the signal handler: the box's
// console is otherwise left showing nothing.
volatile sig_atomic_t consoleToRestore = -1;
volatile sig_atomic_t modeToRestore = KD_TEXT;

// Runs from the crash and hang-up handler, so it only reads the two sig_atomic_t values and calls
// ioctl; -1 means nothing is to be restored.
void restoreConsole()
{
    if (consoleToRestore >= 0)
        ioctl(consoleToRestore, KDSETMODE, modeToRestore);
}

void guardConsole(int console, int mode)
{
    // The mode is stored before the descriptor, so a handler that sees the descriptor also finds
    // its mode.
    modeToRestore = mode;
    consoleToRestore = console;
    guardCrashes(restoreConsole);
}

void unguardConsole()
{
    if (consoleToRestore < 0)
        return;
    // The handler is removed before the descriptor is forgotten, and the caller closes the
    // descriptor only after this returns.
    unguardCrashes();
    consoleToRestore = -1;
}

// A framebuffer's layout, read from the device or given with --fb-geometry; format stays unknown
// for any layout that is not drawn.
struct Geometry {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int lineBytes = 0;
    size_t offset = 0; // of the visible area in the device's memory
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
};

// The usual layouts of a file given with --fb-geometry: RGB565 and XRGB8888, native-endian
// as a framebuffer's are.
Uint32 plainFormat(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 16:
        return SDL_PIXELFORMAT_RGB565;
    case 32:
        return SDL_PIXELFORMAT_XRGB8888;
    default:
        return SDL_PIXELFORMAT_UNKNOWN;
    }
}

bool parseGeometry(const std::string &text, Geometry &geometry)
{
    char rest = 0;
    // The trailing %c makes sscanf return 4 when anything follows the third number, so
    // "720x576x32" passes and "720x576x32p" does not.
    if (sscanf(text.c_str(), "%dx%dx%d%c", &geometry.width, &geometry.height,
               &geometry.bitsPerPixel, &rest) != 3)
        return false;
    if (geometry.width <= 0 || geometry.height <= 0 || geometry.width > 16384 ||
        geometry.height > 16384)
        return false;
    // 720x576x32 gives 720 * 4 = 2880 bytes a line. Other depths pass here, but they leave format
    // unknown, and mapFramebuffer rejects them.
    geometry.lineBytes = geometry.width * (geometry.bitsPerPixel / 8);
    geometry.format = plainFormat(geometry.bitsPerPixel);
    return true;
}

Uint32 maskOf(const fb_bitfield &field)
{
    // A 5-bit field at offset 11 gives 0x1f << 11 = 0xf800. Lengths of 32 or more take the full
    // mask, since shifting 1u by 32 is undefined.
    return field.length
               ? ((field.length >= 32 ? 0xffffffffu : (1u << field.length) - 1u) << field.offset)
               : 0u;
}

bool askDevice(int fd, Geometry &geometry)
{
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) < 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) < 0)
        return false;
    geometry.width = static_cast<int>(var.xres);
    geometry.height = static_cast<int>(var.yres);
    geometry.bitsPerPixel = static_cast<int>(var.bits_per_pixel);
    geometry.lineBytes = static_cast<int>(fix.line_length);
    // The visible area starts where panning puts it: a yoffset of 576 with 2880-byte lines and an
    // xoffset of 0 puts it 1658880 bytes in.
    geometry.offset = static_cast<size_t>(var.yoffset) * fix.line_length +
                      static_cast<size_t>(var.xoffset) * (var.bits_per_pixel / 8);
    // Only 16- and 32-bit true-colour layouts get a format, built from the device's channel masks
    // with no alpha.
    geometry.format =
        (var.bits_per_pixel == 16 || var.bits_per_pixel == 32) && fix.visual == FB_VISUAL_TRUECOLOR
            ? SDL_MasksToPixelFormatEnum(static_cast<int>(var.bits_per_pixel), maskOf(var.red),
                                         maskOf(var.green), maskOf(var.blue), 0)
            : static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN);
    return true;
}

class FramebufferScreen : public Screen, public gui::Painter
{
public:
    FramebufferScreen(std::string device, std::string geometryText)
        : device(std::move(device)), geometryText(std::move(geometryText))
    {
    }
    ~FramebufferScreen() override { close(); }

    bool open(std::string &error) override
    {
        // Each failure closes whatever was set up so far. target is a surface over the mapped
        // memory itself, starting at the visible area, so blits land on the screen directly.
        // placeDisplay needs target to clear the borders, and the painter is set before the first
        // paint.
        if (!mapFramebuffer(error)) {
            close();
            return false;
        }
        if (!display.open(error)) {
            close();
            return false;
        }
        target = SDL_CreateRGBSurfaceWithFormatFrom(
            static_cast<char *>(memory) + geometry.offset, geometry.width, geometry.height,
            geometry.bitsPerPixel, geometry.lineBytes, geometry.format);
        if (!target) {
            error = std::string("cannot draw into the framebuffer: ") + SDL_GetError();
            close();
            return false;
        }
        placeDisplay();
        enterGraphicsMode();
        gui::Desktop::instance().setPainter(this);
        paint();
        return true;
    }

    void close() override
    {
        // Each step checks and resets its own member, so close can run again from the destructor
        // after a failed open. The desktop stops painting here before the surface goes.
        if (gui::Desktop::instance().getPainter() == this)
            gui::Desktop::instance().setPainter(nullptr);
        leaveGraphicsMode();
        if (target)
            SDL_FreeSurface(target);
        target = nullptr;
        if (memory)
            munmap(memory, mappedBytes);
        memory = nullptr;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    void paint() override
    {
        display.paint();
        if (!target)
            return;
        // SDL's blits write the clipped rectangle back into their destination rectangle, so a copy
        // keeps area unchanged.
        SDL_Rect place = area;
        // At exactly the desktop's size the picture is copied pixel for pixel; otherwise it is
        // scaled into area.
        if (area.w == gui::Desktop::width && area.h == gui::Desktop::height)
            SDL_BlitSurface(display.surface(), nullptr, target, &place);
        else
            SDL_BlitScaled(display.surface(), nullptr, target, &place);
    }

private:
    bool mapFramebuffer(std::string &error)
    {
        // A geometry text gives the layout by hand, and the file is created if it is absent;
        // without it the layout is asked of the device.
        const bool plainFile = !geometryText.empty();
        if (plainFile && !parseGeometry(geometryText, geometry)) {
            error = "--fb-geometry " + geometryText + ": give WIDTHxHEIGHTxBITS, as 720x576x32";
            return false;
        }
        fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC | (plainFile ? O_CREAT : 0), 0644);
        if (fd < 0) {
            error = "cannot open the framebuffer " + device + ": " + strerror(errno);
            return false;
        }
        if (!plainFile && !askDevice(fd, geometry)) {
            error = "the framebuffer " + device + " does not tell its geometry (" +
                    strerror(errno) + "); give it with --fb-geometry WxHxBPP";
            return false;
        }
        if (geometry.format == SDL_PIXELFORMAT_UNKNOWN) {
            error = "the framebuffer " + device + " has " + std::to_string(geometry.bitsPerPixel) +
                    " bits per pixel in a layout the radio does not draw (it draws 16 and 32 "
                    "bits per pixel, true colour)";
            return false;
        }
        // For example, 720x576 at 32 bits with no offset maps 2880 * 576 = 1658880 bytes.
        mappedBytes = geometry.offset + static_cast<size_t>(geometry.lineBytes) * geometry.height;
        struct stat status;
        // A regular file shorter than the mapping is grown first, because touching mapped pages
        // past a file's end raises SIGBUS.
        if (plainFile && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_size < static_cast<off_t>(mappedBytes) &&
            ftruncate(fd, static_cast<off_t>(mappedBytes)) < 0) {
            error = "cannot size the framebuffer file " + device + ": " + strerror(errno);
            return false;
        }
        void *mapped = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED) {
            error = "cannot map the framebuffer " + device + ": " + strerror(errno);
            return false;
        }
        memory = mapped;
        eDebug("framebuffer %s: %dx%d, %d bits per pixel (%s)", device.c_str(), geometry.width,
               geometry.height, geometry.bitsPerPixel, SDL_GetPixelFormatName(geometry.format));
        return true;
    }

    // The display as large as fits, its proportions kept, in the middle; black around it.
    void placeDisplay()
    {
        const long w = geometry.width, h = geometry.height;
        const long dw = gui::Desktop::width, dh = gui::Desktop::height;
        // For a 1920x1080 framebuffer and a 720x576 desktop, 1920 * 576 > 1080 * 720. The height
        // fills 1080, the width is 1080 * 720 / 576 = 1350, and x is (1920 - 1350) / 2 = 285.
        if (w * dh <= h * dw) {
            area.w = static_cast<int>(w);
            area.h = static_cast<int>(w * dh / dw);
        } else {
            area.h = static_cast<int>(h);
            area.w = static_cast<int>(h * dw / dh);
        }
        area.x = (geometry.width - area.w) / 2;
        area.y = (geometry.height - area.h) / 2;
        // The whole target is cleared once; later paints cover only area, so the borders stay
        // black.
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    }

    // Only a real framebuffer shares the screen with the console.
    void enterGraphicsMode()
    {
        struct stat status;
        // A regular file is not on the console, so the console mode is left alone.
        if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
            return;
        console = ::open(consoleDevice, O_RDWR | O_CLOEXEC);
        if (console < 0) {
            eDebug("framebuffer: cannot open %s (%s); the console may draw over the picture",
                   consoleDevice, strerror(errno));
            return;
        }
        // The previous mode is kept, so leaving restores that mode rather than forcing text mode.
        if (ioctl(console, KDGETMODE, &consoleMode) < 0 ||
            ioctl(console, KDSETMODE, KD_GRAPHICS) < 0) {
            eDebug("framebuffer: the console stays in text mode (%s)", strerror(errno));
            ::close(console);
            console = -1;
            return;
        }
        // The crash handler gets the console only once graphics mode is really set.
        guardConsole(console, consoleMode);
    }

    void leaveGraphicsMode()
    {
        if (console < 0)
            return;
        // The handler is removed before the descriptor is closed, so a later crash cannot call
        // ioctl on a closed or reused descriptor.
        unguardConsole();
        if (ioctl(console, KDSETMODE, consoleMode) < 0)
            eDebug("framebuffer: cannot put the console back (%s)", strerror(errno));
        ::close(console);
        console = -1;
    }

    std::string device;
    std::string geometryText;
    Geometry geometry;
    int fd = -1;
    void *memory = nullptr;
    size_t mappedBytes = 0;
    SDL_Surface *target = nullptr;
    SDL_Rect area{};
    int console = -1;
    int consoleMode = KD_TEXT;
    // Draws the desktop at the desktop's own size in memory; paint copies that picture into
    // target.
    PixelDisplay display;
};

} // namespace

std::unique_ptr<Screen> makeFramebufferScreen(const std::string &device,
                                              const std::string &geometry)
{
    // An empty geometry means the layout is read from the device.
    return std::make_unique<FramebufferScreen>(device, geometry);
}

} // namespace render
