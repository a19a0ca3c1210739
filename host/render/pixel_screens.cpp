/*
 * Gives the host, through quenlora_pixel_screens, a table of this library's screen makers.
 */
#include "pixel_screens.h"

#include "snapshot.h"

namespace render
{

std::unique_ptr<Screen> makeSnapshot(const std::string &path)
{
    return std::make_unique<Snapshot>(path);
}

} // namespace render

extern "C" const render::PixelScreens *quenlora_pixel_screens()
{
    // Static, so the returned pointer stays valid for as long as the library is loaded.
    static const render::PixelScreens screens{render::makeWindowScreen, render::makeSnapshot,
                                              render::makeFramebufferScreen};
    return &screens;
}
