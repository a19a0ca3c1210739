#include "volume_control.h"

#include "elabel.h"
#include "ewindow.h"
#include "gettext.h"
#include "keys.h"
#include "timer.h"
#include "volume.h"

namespace gui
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

VolumeControl &VolumeControl::instance()
{
    static VolumeControl control;
    return control;
}

VolumeControl::VolumeControl() : hideTimer(std::make_unique<eTimer>(eApp))
{
    hideTimer->timeout.connect(sigc::mem_fun(*this, &VolumeControl::hideBar));
}

VolumeControl::~VolumeControl() = default;

bool VolumeControl::handleKey(int key)
{
    audio::Volume &volume = audio::Volume::instance();
    switch (key) {
    case KeyVolumeUp:
        volume.up();
        break;
    case KeyVolumeDown:
        volume.down();
        break;
    case KeyMute:
        volume.toggleMute();
        break;
    default:
        return false;
    }
    showBar();
    return true;
}

const eWindow *VolumeControl::bar() const
{
    return window && window->isShown() ? window.get() : nullptr;
}

void VolumeControl::showBar()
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

void VolumeControl::hideBar()
{
    if (window)
        window->hide();
}

} // namespace gui
