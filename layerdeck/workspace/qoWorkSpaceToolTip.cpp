// The work space's layer tooltips: the tooltip object, its one-shot timer
// and the timer's handler.

#include "layerdeck/workspace/qoWorkSpace.h"

namespace layerdeck {

pw::Ref<qoToolTip> qoWorkSpace::LyToolTip()
{
    if (!s_.lyToolTip) s_.lyToolTip = pw::makeRef<qoToolTip>();
    return s_.lyToolTip;
}

void qoWorkSpace::ShowLyToolTip()
{
    s_.lyToolTip = pw::makeRef<qoToolTip>();
    if (s_.tmrToolTip) s_.tmrToolTip->LetEnabled(true);
}

void qoWorkSpace::renewLyToolTip()
{
    const auto next = pw::makeRef<qoToolTip>();
    next->RebirthFrom(s_.lyToolTip);  // none: the creation settings
    s_.lyToolTip = next;
}

void qoWorkSpace::startToolTipTimer()
{
    auto timer = pw::makeRef<pw::Timer>(QStringLiteral("Layerdeck"));
    timer->eventSource().connect([this](const QString& name, pw::Args&) {
        if (name == QLatin1String("Timer")) onToolTipTimer();
    });
    s_.tmrToolTip = timer;
    timer->LetInterval(1);
    timer->LetEnabled(true);
}

void qoWorkSpace::armLyToolTip()
{
    renewLyToolTip();
    startToolTipTimer();
}

void qoWorkSpace::onToolTipTimer()
{
    pw::Ref<qoWorkSpace> keep(this);
    if (s_.tmrToolTip) s_.tmrToolTip->LetEnabled(false);
    // A tooltip that cannot be shown is simply not shown.
    try {
        pw::Ref<qoLayer> layer = s_.mouseLayer;
        if (!layer || layer->TooltipText().isEmpty()) return;
        LyToolTip()->ShowToolTip(s_.hWnd, layer->TooltipTitle(), layer->TooltipText(), layer->TooltipIcon(),
                                 layer->TooltipTransparentAlpha());
    } catch (const pw::Error&) {
    }
}

}  // namespace layerdeck
