// SIGINT and SIGTERM become a quit of every modal run, handled on the main loop.
#ifndef QUENLORA_APP_SIGNALS_H
#define QUENLORA_APP_SIGNALS_H

namespace app
{

class QuitSignals
{
public:
    // Has the main loop's signal pipe take them (and ignores SIGPIPE); false when it cannot.
    bool install();
    ~QuitSignals();

private:
    bool installed = false;
};

} // namespace app

#endif
