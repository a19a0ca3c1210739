#include "wget_fetch.h"

#include <sys/wait.h>

#include <edebug.h>
#include <emainloop.h>
#include <eprocess.h>
#include <estring.h>

#include "shell_words.h"

namespace
{
// wget tries once, gives up on a server silent for 20 seconds, and the whole command ends
// within a minute (wget's defaults are 20 tries and 15 minutes of silence). A directory larger
// than 16 MB (32768 blocks of 512 bytes) is none. The command runs in a process group of its
// own, where wget, seeing a terminal on its standard input that is not its group's, would
// think itself sent to the background and write its messages to a wget-log file in the
// current folder instead of the radio's log; it reads nothing. The shell becomes timeout, so
// that the group ended at a stop or a quit holds timeout and wget.
const char *const wgetCommand =
    "ulimit -f 32768; exec timeout -k 5 60 wget --tries=1 --timeout=20 %s-O %s %s </dev/null";

class WgetFetch : public DirectoryFetch, public SigC::Object
{
    eProcess *process;
    bool done;
    bool good;

    void ended(int status)
    {
        done = true;
        good = status == 0;
        if (status == -1 || !WIFEXITED(status))
            eDebug("the download command did not end normally (%d)", status);
        else if (!good)
            eDebug("the download command failed with exit status %d", WEXITSTATUS(status));
    }

public:
    WgetFetch(const char *address, const char *userAgent, const char *path)
        : process(new eProcess(eApp)), done(false), good(false)
    {
        eString agentOption;
        if (userAgent)
            agentOption = "-U " + shellQuoted(userAgent) + " ";
        eString command;
        command.sprintf(wgetCommand, agentOption.c_str(), shellQuoted(path).c_str(),
                        shellQuoted(address).c_str());
        eDebug("download command: %s", command.c_str());
        process->finished.connect(SigC::slot(*this, &WgetFetch::ended));
        if (!process->start(command.c_str()))
            done = true;
    }
    // A command still running is ended with all it started.
    ~WgetFetch() { delete process; }
    bool finished() const { return done; }
    bool succeeded() const { return good; }
};
} // namespace

DirectoryFetch *startWgetFetch(const char *address, const char *userAgent, const char *path)
{
    return new WgetFetch(address, userAgent, path);
}
