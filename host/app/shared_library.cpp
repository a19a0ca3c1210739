/*
 * Wraps dlopen and dlsym for one library per object: open binds every symbol at once and keeps the
 * path for messages, symbol looks up names, and the destructor calls dlclose, which RTLD_NODELETE
 * makes leave Never libraries mapped.
 */
#include "shared_library.h"

#include <dlfcn.h>

namespace app
{

SharedLibrary::~SharedLibrary()
{
    if (handle)
        dlclose(handle);
}

bool SharedLibrary::open(const std::string &file, Unload unload, std::string &error)
{
    path = file;
    const int flags = RTLD_NOW | RTLD_LOCAL | (unload == Unload::Never ? RTLD_NODELETE : 0);
    handle = dlopen(path.c_str(), flags);
    if (!handle) {
        const char *why = dlerror();
        error = why ? why : ("cannot load " + path);
        return false;
    }
    return true;
}

void *SharedLibrary::symbol(const char *name, std::string &error) const
{
    // Before a successful open, this gives null and the "has no" message.
    void *address = handle ? dlsym(handle, name) : nullptr;
    if (!address)
        error = path + " has no " + name;
    return address;
}

} // namespace app
