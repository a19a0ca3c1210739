#include "volume_keys.h"

#include "elabel.h"
#include "ewindow.h"
#include "gettext.h"
#include "keys.h"
#include "timer.h"
#include "volume.h"

namespace input
{

namespace
{
// The bar's place: low in the middle of the display, clear of the main window's buttons.
const int barLeft = 160, barTop = 470, barWidth = 400, barHeight = 40;
// One cell of the bar for every this many percent.
const int percentPerCell = 5;

eString barText(const audio::Volume &volume)
{
    if (volume.muted())
        return _("Muted");
    const int cells = audio::Volume::Full / percentPerCell;
    const int filled = volume.level() / percentPerCell;
    eString text;
    for (int i = 0; i < cells; ++i)
        text += i < filled ? "\u2588" : "\u2591";
    text += " " + std::to_string(volume.level()) + " %";
    return text;
}
} // namespace

VolumeKeys &VolumeKeys::instance()
{
    static VolumeKeys control;
    return control;
}

VolumeKeys::VolumeKeys() : hideTimer(std::make_unique<eTimer>(eApp))
{
    hideTimer->timeout.connect(sigc::mem_fun(*this, &VolumeKeys::hideBar));
}

VolumeKeys::~VolumeKeys() = default;

bool VolumeKeys::handleKey(int key)
{
    audio::Volume &volume = audio::Volume::instance();
    switch (key) {
    case gui::KeyVolumeUp:
        volume.up();
        break;
    case gui::KeyVolumeDown:
        volume.down();
        break;
    case gui::KeyMute:
        volume.toggleMute();
        break;
    default:
        return false;
    }
    showBar();
    return true;
}

const eWindow *VolumeKeys::bar() const
{
    return window && window->isShown() ? window.get() : nullptr;
}

void VolumeKeys::showBar()
{
    if (!window) {
        window = std::make_unique<eWindow>();
        window->setText(_("Volume"));
        window->cmove(ePoint(barLeft, barTop));
        window->cresize(eSize(barWidth, barHeight));
        level = new eLabel(window.get());
        level->move(ePoint(10, 5));
        level->resize(eSize(barWidth - 20, barHeight - 10));
    }
    level->setText(barText(audio::Volume::instance()));
    // Above whatever window is open now: shown again, it goes to the top.
    window->hide();
    window->show();
    hideTimer->start(barShownMs);
}

void VolumeKeys::hideBar()
{
    if (window)
        window->hide();
}

} // namespace input
