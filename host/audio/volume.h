// The box's volume: one level for every output, changed by the remote control's volume keys
// and kept in the host's settings, so that it holds from one start to the next.
#ifndef QUENLORA_AUDIO_VOLUME_H
#define QUENLORA_AUDIO_VOLUME_H

#include <sigc++/sigc++.h>

namespace audio
{

class Volume
{
public:
    static constexpr int Full = 100;
    static constexpr int Step = 5;

    // The level stored in the host's settings is read at the first call.
    static Volume &instance();

    int level() const { return percent; }
    bool muted() const { return mute; }
    // The factor to scale samples by: 0 when muted, 1 at full volume.
    double gain() const { return mute ? 0.0 : percent / double(Full); }

    // One step up or down (clamped to 0..100); either unmutes.
    void up() { set(percent + Step, false); }
    void down() { set(percent - Step, false); }
    void toggleMute() { set(percent, !mute); }
    // Sets both and stores them; `changed` fires when either differs.
    void set(int level, bool muted);
    // Reads the stored level again (after the settings file was chosen).
    void reload();

    sigc::signal<void()> changed;

private:
    Volume();
    int percent = Full;
    bool mute = false;
};

} // namespace audio

#endif
