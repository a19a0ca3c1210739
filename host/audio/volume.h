// The box's volume: one level for every output, changed by the remote control's volume keys
// and kept in the host's settings, so that it holds from one start to the next.
#ifndef QUENLORA_AUDIO_VOLUME_H
#define QUENLORA_AUDIO_VOLUME_H

#include <memory>
#include <sigc++/sigc++.h>

class eTimer;

namespace audio
{

class Volume
{
public:
    static constexpr int Full = 100;
    static constexpr int Step = 5;
    // The levels follow loudness: each step is the same change in decibels, so that the range
    // from full to the quietest step spans this much (the quietest still heard) and 0 % is
    // silence.
    static constexpr double rangeDb = 50.0;
    // The level is stored once the keys have been still this long: a held key or a quick
    // row of presses writes the settings (and waits for the disk) once, not at every step.
    static constexpr int settleMs = 1000;

    // The level stored in the host's settings is read at the first call.
    static Volume &instance();

    int level() const { return percent; }
    bool muted() const { return mute; }
    // The factor to scale samples by: 0 when muted, 1 at full volume.
    double gain() const { return mute ? 0.0 : gainAt(percent); }
    // The factor for a level: exactly 1 at full volume (the PCM untouched), 0 at 0 %, and
    // (level - 100) / 100 * rangeDb decibels between.
    static double gainAt(int level);

    // One step up or down (clamped to 0..100); either unmutes.
    void up() { set(percent + Step, false); }
    void down() { set(percent - Step, false); }
    void toggleMute() { set(percent, !mute); }
    // Sets both, and stores them once the keys have settled; `changed` fires when either
    // differs.
    void set(int level, bool muted);
    // Stores what is not stored yet, now (on the way out).
    void store();
    // Reads the stored level again (after the settings file was chosen).
    void reload();

    sigc::signal<void()> changed;

private:
    Volume();
    ~Volume();
    int percent = Full;
    bool mute = false;
    // What the settings hold.
    int storedPercent = Full;
    bool storedMute = false;
    std::unique_ptr<eTimer> settleTimer;
};

} // namespace audio

#endif
