// The remote control's volume keys, on every screen and in every window: they change the
// host's volume and show a bar on the display for a short while, as a set-top box does.
#ifndef QUENLORA_INPUT_VOLUME_KEYS_H
#define QUENLORA_INPUT_VOLUME_KEYS_H

#include <memory>

#include <sigc++/sigc++.h>

class eLabel;
class eTimer;
class eWindow;

namespace input
{

class VolumeKeys : public sigc::trackable
{
public:
    // How long the bar stays after the last change.
    static const int barShownMs = 2000;

    static VolumeKeys &instance();

    // True when key was a volume key (and has been acted on).
    bool handleKey(int key);
    // The bar, while shown (null otherwise); for tests.
    const eWindow *bar() const;

private:
    VolumeKeys();
    ~VolumeKeys();
    void showBar();
    void hideBar();

    std::unique_ptr<eWindow> window;
    eLabel *level = nullptr;
    std::unique_ptr<eTimer> hideTimer;
};

} // namespace input

#endif
