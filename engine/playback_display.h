// What a playback run shows while it plays. The window that starts a run implements this,
// so the engine reports its status and what is playing without knowing any window.
#ifndef QUENLORA_ENGINE_PLAYBACK_DISPLAY_H
#define QUENLORA_ENGINE_PLAYBACK_DISPLAY_H

#include <estring.h>

class PlaybackDisplay
{
public:
    virtual ~PlaybackDisplay() {}

    // The status line: "Buffering...", "Playing...", the reason a run ended.
    virtual void setStatus(const eString &text) = 0;
    // A failure the user must acknowledge; the run is over.
    virtual void setError(const char *text) = 0;
    // The run has ended for good and let its stream go (the sound output is lost): the
    // window offers Play again and says why.
    virtual void playbackEnded(const eString &reason) = 0;
    // What is playing, from the stream's headers and metadata.
    virtual void setStreamTitle(eString &title) = 0;
    virtual void setIcyGenre(eString &genre) = 0;
    virtual void setIcyName(eString &name) = 0;
};

#endif
