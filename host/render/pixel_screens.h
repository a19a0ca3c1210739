// The screens drawn in pixels, a window and a snapshot file, live in a library of their own,
// libquenlora-pixels.so, with SDL2 and its fonts. The host application loads it only when one
// of them is asked for: SDL brings some fifty libraries (sound servers, image and audio
// codecs, X11, Wayland) that a radio on a terminal or run from a script would otherwise map
// and carry all its life.
#ifndef QUENLORA_RENDER_PIXEL_SCREENS_H
#define QUENLORA_RENDER_PIXEL_SCREENS_H

#include <memory>
#include <string>

#include "screen.h"

namespace render
{

// The display in pixels in a window of its own (SDL2); keys from its keyboard.
std::unique_ptr<Screen> makeWindowScreen();
// A PNG file that keeps showing the display beside any other screen; no keys.
std::unique_ptr<Screen> makeSnapshot(const std::string &path);
// A Linux framebuffer device (its geometry its own), or a plain file of the geometry given as
// WxHxBPP; no keys of its own.
std::unique_ptr<Screen> makeFramebufferScreen(const std::string &device,
                                              const std::string &geometry);

struct PixelScreens {
    std::unique_ptr<Screen> (*window)();
    std::unique_ptr<Screen> (*snapshot)(const std::string &path);
    std::unique_ptr<Screen> (*framebuffer)(const std::string &device, const std::string &geometry);
};

} // namespace render

// The library's entry point, looked up by this name.
extern "C" const render::PixelScreens *quenlora_pixel_screens();

#endif
