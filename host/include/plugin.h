// The entry point a plug-in exports for the host application.
#ifndef QUENLORA_PLUGIN_H
#define QUENLORA_PLUGIN_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

// What the host passes to the plug-in: named values in a list. With none, the plug-in runs its
// window; the host application's command-line tasks name theirs ("import" with the file and,
// for a fetched list, "import-base" with its address; "export" with the file).
struct PluginParam {
    const char *id;
    const char *val;
    PluginParam *next;
};

extern "C" int plugin_exec(PluginParam *parameters);

#pragma GCC visibility pop

#endif
