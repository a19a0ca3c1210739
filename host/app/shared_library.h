// A shared library the host application loads at run time: the plug-in, as the box loads it,
// and the pixel screens, loaded only when asked for.
#ifndef QUENLORA_APP_SHARED_LIBRARY_H
#define QUENLORA_APP_SHARED_LIBRARY_H

#include <string>

namespace app
{

class SharedLibrary
{
public:
    enum class Unload { WithThis, Never };

    SharedLibrary() = default;
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;
    ~SharedLibrary();

    // dlopen with every symbol bound at once; false with dlerror's text. With Unload::Never the
    // code stays mapped to the process's end, for libraries whose own dependencies leave
    // threads or handlers behind them.
    bool open(const std::string &path, Unload unload, std::string &error);
    // The address of an exported symbol; null, with a reason, when the library has none.
    void *symbol(const char *name, std::string &error) const;

private:
    void *handle = nullptr;
    std::string path;
};

} // namespace app

#endif
