/*
 * Maps a box's fixed paths onto the host: the audio device path goes to a configured device, other
 * absolute paths are prefixed with the root, and relative paths stay as given.
 */
#include "boxpath.h"

#include <cstring>

#include "box_path_setup.h"

namespace boxpaths
{
namespace
{
std::string rootDir;
std::string device;
} // namespace

void setRoot(const std::string &r)
{
    rootDir = r;
    // For example "/srv/box/" becomes "/srv/box", so "/etc/x" maps to "/srv/box/etc/x"; "/" itself
    // is kept.
    while (rootDir.size() > 1 && rootDir.back() == '/')
        rootDir.pop_back();
}

const std::string &root()
{
    return rootDir;
}

void setAudioDevice(const std::string &d)
{
    device = d;
}
} // namespace boxpaths

eString boxPath(const char *path)
{
    if (!path)
        return eString();
    if (strcmp(path, boxpaths::audioDevice) == 0)
        return boxpaths::device.empty() ? eString(path) : eString(boxpaths::device);
    if (path[0] == '/' && !boxpaths::rootDir.empty())
        return eString(boxpaths::rootDir + path);
    return eString(path);
}
