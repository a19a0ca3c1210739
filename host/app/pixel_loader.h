// The pixel screens' library, found beside the executable (the build tree) or in the
// installed lib folder, and loaded for good.
#ifndef QUENLORA_APP_PIXEL_LOADER_H
#define QUENLORA_APP_PIXEL_LOADER_H

#include <string>

#include "pixel_screens.h"
#include "shared_library.h"

namespace app
{

// The library's screens; null, with a reason, when it cannot be loaded.
const render::PixelScreens *loadPixelScreens(const std::string &executableDir,
                                             SharedLibrary &library, std::string &error);

} // namespace app

#endif
