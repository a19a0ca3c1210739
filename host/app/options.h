// The host application's command line.
#ifndef QUENLORA_APP_OPTIONS_H
#define QUENLORA_APP_OPTIONS_H

#include <optional>
#include <string>

#include "choice.h"

namespace app
{

struct Options {
    std::string root;                            // "" : the default root
    std::string dsp;                             // "" : /dev/sound/dsp itself
    std::string audio;                           // "" : auto
    audio::Choice output{audio::Kind::Auto, ""}; // what --audio or --dsp chose
    std::string log;                             // "" : var/log/quenlora.log under the root
    std::string screen = "terminal";
    std::string screenDevice; // a framebuffer's device file (--screen fb:DEVICE)
    std::string fbGeometry;   // "": the framebuffer's own; else WxHxBPP for a plain file
    std::string input;        // "": the screen's keys only; "evdev" or "evdev:PATH"
    std::string plugin;       // "" : quenlora.so beside the executable
    std::string snapshot;     // "" : no picture of the display
    std::string importFrom;   // a playlist or station file (path or web address) to add
    std::string exportTo;     // a file to write the station list to, as an M3U
    bool help = false;
};

// The options, or nothing with a message in error.
std::optional<Options> parseOptions(int argc, char **argv, std::string &error);
extern const char *const usage;

} // namespace app

#endif
