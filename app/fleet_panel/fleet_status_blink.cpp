#include "app/fleet_panel/fleet_status_blink.h"

#include <QWidget>

FleetStatusBlink::FleetStatusBlink(QWidget *owner)
    : QObject(owner)
{ }

FleetStatusBlink *FleetStatusBlink::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *blink = at->findChild<FleetStatusBlink *>(QString(), Qt::FindDirectChildrenOnly))
            return blink;
    }
    return nullptr;
}

void FleetStatusBlink::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    Q_EMIT changed(on);
}
