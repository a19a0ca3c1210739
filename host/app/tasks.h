// The command line's tasks that need no screen: --import and --export. The plug-in does the
// work (it owns the station file and reads the playlists); the host fetches a list named by
// its web address first.
#ifndef QUENLORA_APP_TASKS_H
#define QUENLORA_APP_TASKS_H

#include <string>

#include "options.h"
#include "plugin.h"

namespace app
{

using PluginEntry = int (*)(PluginParam *);

bool isTask(const Options &options);
// Runs the task with the plug-in's entry; the program's exit status.
int runTask(const Options &options, const std::string &root, PluginEntry exec);

} // namespace app

#endif
