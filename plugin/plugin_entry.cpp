/*
 * Entry point of the plugin: when an "import" or "export" parameter is given it runs that task on
 * the command line, with no window, printing its outcome and returning an exit status; otherwise
 * it opens the radio's main window and returns what the window's exec returns.
 */
#include <plugin.h>
#include <stdio.h>
#include <string.h>

#include "quenlo_dialog.h"
#include "station_transfer.h"

namespace
{
// Walks the parameter list to the first entry with this id and returns its value, or 0 when no
// entry has it.
const char *parameter(PluginParam *parameters, const char *id)
{
    for (PluginParam *p = parameters; p; p = p->next)
        if (p->id && !strcmp(p->id, id))
            return p->val;
    return 0;
}

// A task of the command line, without the window: its outcome is printed, and the result is
// the program's exit status.
int runTask(PluginParam *parameters)
{
    const char *import = parameter(parameters, "import");
    const char *exportTo = parameter(parameters, "export");
    eString message;
    bool done;
    if (import) {
        const char *shown = parameter(parameters, "import-name");
        // The shown name falls back to the import path itself, and the base may be 0 when
        // "import-base" is not given.
        done = importStations(import, shown ? shown : import, parameter(parameters, "import-base"),
                              message);
    } else {
        // plugin_exec calls runTask only when import or export is given, so without import,
        // exportTo is set here.
        done = exportStations(exportTo, message);
    }
    // Success goes to stdout with status 0, failure to stderr with status 1.
    fprintf(done ? stdout : stderr, "%s\n", message.c_str());
    return done ? 0 : 1;
}
} // namespace

extern "C" int plugin_exec(PluginParam *parameters)
{
    if (parameter(parameters, "import") || parameter(parameters, "export"))
        return runTask(parameters);
    QuenloDialog dialog;
    dialog.show();
    int result = dialog.exec();
    dialog.hide();
    return result;
}
