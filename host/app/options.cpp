/*
 * Parses the command line into Options in one pass, then checks the combinations and derives
 * fields. Each "--name value" or "--name=value" stores a string in its field, and a repeated
 * option keeps its last value. After the loop, the screen name is normalised: "fb:DEVICE" becomes
 * screen "fb" plus screenDevice, with evdev input by default. Conflicting options are then
 * refused, and --dsp or --audio becomes an audio::Choice. Any failure returns nullopt with a
 * message in error, which main prints above usage before exiting with 2.
 */
#include "options.h"

#include <cstring>

namespace app
{

// Names and defaults here are text only; parseOptions and the startup helpers decide what actually
// happens.
const char *const usage =
    "Usage: quenlora [OPTION]...\n"
    "Internet radio for the set-top box, in a terminal or a window.\n"
    "\n"
    "  --root DIR       the box's file system root (default: $XDG_DATA_HOME/quenlora)\n"
    "  --audio OUTPUT   where the sound goes:\n"
    "                     auto (default)  the box's /dev/sound/dsp where it exists, else\n"
    "                                     PulseAudio (or PipeWire) when a server answers,\n"
    "                                     else ALSA's default device\n"
    "                     oss[:PATH]      the OSS device file (default /dev/sound/dsp)\n"
    "                     alsa[:DEVICE]   an ALSA device (default: default)\n"
    "                     pulse[:SINK]    a PulseAudio sink (default: the server's)\n"
    "  --dsp PATH       the same as --audio oss:PATH\n"
    "  --log FILE       the log (default: var/log/quenlora.log under the root)\n"
    "  --screen NAME    terminal (default), window (SDL2), none (key names on standard\n"
    "                   input), or fb[:DEVICE] (a Linux framebuffer, default /dev/fb0)\n"
    "  --fb-geometry WxHxBPP  the framebuffer's size and depth (16 or 32), for a plain\n"
    "                   file or a device that cannot tell its own\n"
    "  --input evdev[:PATH]  keys from Linux input devices too (a remote control's IR or\n"
    "                   HDMI-CEC keys): PATH, or every device with remote keys in\n"
    "                   /dev/input (the default with --screen fb)\n"
    "  --snapshot FILE  keep FILE.png showing the display, with any screen\n"
    "  --plugin PATH    the plug-in to run (default: quenlora.so beside this program)\n"
    "  --import FILE|URL  add the stations of an M3U, PLS, XSPF or ASX playlist, or of\n"
    "                   a station file, to the station list (those already in it are\n"
    "                   passed over), say how many, and end\n"
    "  --export FILE    write the station list to FILE as an extended M3U, and end\n"
    "  --help           this text\n"
    "\n"
    "Keys: arrows, Enter = OK, Esc = Exit, F1-F4 or r g y b = red green yellow blue,\n"
    "digits; + and - the volume, m mute; Ctrl-C ends the program.\n";

std::optional<Options> parseOptions(int argc, char **argv, std::string &error)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help does not stop the parse, so a bad option after --help still fails before main looks
        // at help.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        const size_t eq = arg.find('=');
        // Only arguments starting with "--" are split, at the first '=': "--log=a=b" gives name
        // "--log" and value "a=b", and "--root=" gives an empty value, refused below.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        std::string *target = nullptr;
        if (name == "--root")
            target = &options.root;
        else if (name == "--dsp")
            target = &options.dsp;
        else if (name == "--audio")
            target = &options.audio;
        else if (name == "--log")
            target = &options.log;
        else if (name == "--screen")
            target = &options.screen;
        else if (name == "--plugin")
            target = &options.plugin;
        else if (name == "--snapshot")
            target = &options.snapshot;
        else if (name == "--fb-geometry")
            target = &options.fbGeometry;
        else if (name == "--input")
            target = &options.input;
        else if (name == "--import")
            target = &options.importFrom;
        else if (name == "--export")
            target = &options.exportTo;
        // Short forms other than -h, and bare words, land here.
        if (!target) {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like: "--log --help" sets the
        // log to "--help".
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = "option '" + arg + "' needs a value";
                return std::nullopt;
            }
            value = argv[++i];
        }
        // Empty values are refused in both forms, so an empty field after the loop always means
        // the option was not given.
        if (value.empty()) {
            error = "option '" + name + "' needs a value";
            return std::nullopt;
        }
        *target = value;
    }
    // "fb:/dev/fb1" gives device "/dev/fb1". Both "fb" and "fb:" (size 3) give "/dev/fb0".
    if (options.screen == "fb" || options.screen.rfind("fb:", 0) == 0) {
        options.screenDevice = options.screen.size() > 3 ? options.screen.substr(3) : "/dev/fb0";
        options.screen = "fb";
        // A given --input, evdev or evdev:PATH, is kept.
        if (options.input.empty())
            options.input = "evdev";
    } else if (options.screen != "terminal" && options.screen != "window" &&
               options.screen != "none") {
        error = "unknown screen '" + options.screen + "' (terminal, window, none or fb)";
        return std::nullopt;
    }
    // This check runs after normalisation, so "fb:DEVICE" also counts as fb.
    if (!options.fbGeometry.empty() && options.screen != "fb") {
        error = "--fb-geometry is for --screen fb";
        return std::nullopt;
    }
    // "evdev:" alone (size 6) names no path and is refused, while "evdev:/dev/input/event3"
    // passes.
    if (!options.input.empty() && options.input != "evdev" &&
        (options.input.rfind("evdev:", 0) != 0 || options.input.size() == 6)) {
        error = "unknown input '" + options.input + "' (evdev or evdev:PATH)";
        return std::nullopt;
    }
    if (!options.importFrom.empty() && !options.exportTo.empty()) {
        error = "--import and --export are two tasks: give one of them";
        return std::nullopt;
    }
    if (!options.dsp.empty() && !options.audio.empty()) {
        error = "--dsp PATH is --audio oss:PATH: give one of them";
        return std::nullopt;
    }
    // "--dsp /x" becomes "oss:/x". With neither option, "auto" is parsed, and parseChoice leaves
    // its own message in error on failure.
    const std::string audio = options.dsp.empty() ? options.audio : "oss:" + options.dsp;
    const auto output = audio::parseChoice(audio.empty() ? "auto" : audio, error);
    if (!output)
        return std::nullopt;
    options.output = *output;
    return options;
}

} // namespace app
