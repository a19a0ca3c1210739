#include "pixel_loader.h"

#include <unistd.h>

namespace app
{

namespace
{
const char libraryName[] = "libquenlora-pixels.so";
}

const render::PixelScreens *loadPixelScreens(const std::string &executableDir,
                                             SharedLibrary &library, std::string &error)
{
    std::string path = executableDir + "/" + libraryName;
    if (access(path.c_str(), F_OK) != 0)
        path = executableDir + "/../lib/" + libraryName;
    // SDL's own libraries (D-Bus, X11 modules) keep threads and exit handlers that would point
    // into unloaded code.
    using Entry = const render::PixelScreens *(*)();
    const auto entry =
        library.open(path, SharedLibrary::Unload::Never, error)
            ? reinterpret_cast<Entry>(library.symbol("quenlora_pixel_screens", error))
            : nullptr;
    if (!entry) {
        error = "cannot load the pixel screens: " + error;
        return nullptr;
    }
    return entry();
}

} // namespace app
