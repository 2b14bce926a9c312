/*
 * Paints a round dot in the colour its name gives for the current blink phase. showEvent() finds
 * the phase and ties its signal to a repaint, and each paint asks colour() afresh, so no colour is
 * stored.
 */
#include "app/fleet_panel/fleet_status_dot.h"

#include "app/fleet_panel/fleet_status_blink.h"
#include "app/map_engines/map_marker_style.h"

#include <QPainter>

FleetStatusDot::FleetStatusDot(QString colourName, int size, QWidget *parent)
    : QWidget(parent)
    , m_colourName(std::move(colourName))
    , m_flashing(mapColourNameFlashes(m_colourName))
{
    setObjectName(QStringLiteral("map-status-dot"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor FleetStatusDot::colour() const
{
    // Without a phase, as for steady colours, the dot is painted as in the on phase.
    return mapMarkerColour(m_colourName, !m_blink || m_blink->on());
}

void FleetStatusDot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A dot is made before it joins its chip: the phase is looked up once
    // it shows, and again if it moved under another one.
    FleetStatusBlink *blink = m_flashing ? FleetStatusBlink::of(this) : nullptr;
    if (blink == m_blink)
        return;
    // Otherwise the former phase would go on repainting a dot that has moved elsewhere.
    if (m_blink)
        disconnect(m_blink, nullptr, this, nullptr);
    m_blink = blink;
    if (m_blink)
        connect(m_blink, &FleetStatusBlink::changed, this, qOverload<>(&QWidget::update));
    update();
}

void FleetStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour());
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
