/*
 * Merges the phase given to setOn() with the desktop's reduced-motion setting, and emits changed()
 * when the merged phase differs from m_shown, the last one announced.
 */
#include "app/fleet_panel/fleet_status_blink.h"

#include "app/map_engines/glass/map_glass_platform.h"

#include <QWidget>

FleetStatusBlink::FleetStatusBlink(QWidget *owner)
    : QObject(owner)
{
    MapGlassPlatform &platform = MapGlassPlatform::instance();
    platform.followDesktop();
    connect(&platform, &MapGlassPlatform::changed, this, [this] {
        if (on() == m_shown)
            return;
        m_shown = on();
        Q_EMIT changed(m_shown);
    });
}

FleetStatusBlink *FleetStatusBlink::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *blink = at->findChild<FleetStatusBlink *>(QString(), Qt::FindDirectChildrenOnly))
            return blink;
    }
    return nullptr;
}

bool FleetStatusBlink::allowed()
{
    return !mapGlassPlatformSettings().disableAnimations;
}

// Under reduced motion setOn(false) is stored but signals nothing, as on() stays true; the
// platform's changed() shows it later.
void FleetStatusBlink::setOn(bool on)
{
    m_on = on;
    if (this->on() == m_shown)
        return;
    m_shown = this->on();
    Q_EMIT changed(m_shown);
}
