#include "tasks.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "edebug.h"
#include "fetch_to_file.h"

namespace app
{
namespace
{
// A list fetched for an import: its size and the time its server may take.
constexpr long largestList = 32L << 20;
constexpr std::chrono::seconds fetchTime{30};

bool isWebAddress(const std::string &text)
{
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

int importFromWeb(const Options &options, const std::string &root, PluginEntry exec)
{
    std::string path = root + "/tmp/import-XXXXXX";
    // mkstemp fills in the XXXXXX of path itself; the descriptor is closed at once because
    // fetchToFile takes only the path.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        fprintf(stderr, "quenlora: cannot make a file under %s/tmp for the list\n", root.c_str());
        return 1;
    }
    close(fd);
    const Fetched fetched = fetchToFile(options.importFrom, path, largestList, fetchTime);
    int result = 1;
    if (!fetched.error.empty()) {
        fprintf(stderr, "quenlora: %s: %s\n", options.importFrom.c_str(), fetched.error.c_str());
    } else {
        // The address the fetch reports it reached, when it reports one, is the base; otherwise
        // the address asked for is.
        const std::string base = fetched.reached.empty() ? options.importFrom : fetched.reached;
        PluginParam baseParam{"import-base", base.c_str(), nullptr};
        PluginParam nameParam{"import-name", options.importFrom.c_str(), &baseParam};
        // The chain runs file, then name, then base, ending in null; exec gets its head.
        PluginParam fileParam{"import", path.c_str(), &nameParam};
        result = exec(&fileParam);
    }
    unlink(path.c_str());
    return result;
}
} // namespace

bool isTask(const Options &options)
{
    return !options.importFrom.empty() || !options.exportTo.empty();
}

int runTask(const Options &options, const std::string &root, PluginEntry exec)
{
    // When both are set, the export is run and the import is ignored.
    eDebug("task: %s %s", options.exportTo.empty() ? "import" : "export",
           options.exportTo.empty() ? options.importFrom.c_str() : options.exportTo.c_str());
    if (!options.exportTo.empty()) {
        PluginParam task{"export", options.exportTo.c_str(), nullptr};
        return exec(&task);
    }
    if (isWebAddress(options.importFrom))
        return importFromWeb(options, root, exec);
    PluginParam task{"import", options.importFrom.c_str(), nullptr};
    return exec(&task);
}

} // namespace app
