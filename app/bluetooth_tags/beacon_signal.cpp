/*
 * Draws a four-bar signal badge, as a widget or straight into another painter. The static look
 * step turns a reading and a moment into bar count, muting and colours, and the static paint step
 * only draws that result. The widget keeps a copy of its reading and runs both steps on each paint
 * event.
 */
#include "app/bluetooth_tags/beacon_signal.h"

#include "app/widgets/cv.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kBarWidth = 3;
constexpr qreal kBarGap = 1.2;

QColor litColour(int bars, bool muted, bool onDark)
{
    if (muted)
        return onDark ? QColor(0xCB, 0xD5, 0xE1) : QColor(0x94, 0xA3, 0xB8);
    // One bar and none share the default; with none the colour goes unused, since no bar is lit.
    switch (bars) {
    case 4:
        return QColor(0x4A, 0xDE, 0x80);
    case 3:
        return QColor(0x2D, 0xD4, 0xBF);
    case 2:
        return QColor(0xFB, 0xBF, 0x24);
    default:
        return QColor(0xF8, 0x71, 0x71);
    }
}

} // namespace

BeaconSignal::BeaconSignal(const ToolReader &reader, bool muted, bool onDark,
                           std::optional<int> bars, QWidget *parent)
    : QWidget(parent)
    , m_reader(reader)
    , m_muted(muted)
    , m_onDark(onDark)
    , m_bars(bars)
{
    setFixedSize(sizeHint());
    // Clicks go through to the widget beneath, so a badge inside a clickable row does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(u"beacon-signal"_s);
    setAccessibleName(reader.rssiDbm()
                          ? u"Bluetooth signal "_s + QString::number(*reader.rssiDbm()) + u" dBm"_s
                          : u"Signal unavailable"_s);
}

BeaconSignal::Look BeaconSignal::look(const ToolReader &reader, bool muted, bool onDark,
                                      std::optional<int> bars, const QColor &unlit,
                                      const QDateTime &now)
{
    Look look;
    // An explicit count wins over the reading's own, and the clamp keeps either within the four
    // bars drawn.
    look.bars = std::clamp(bars.value_or(reader.effectiveBars()), 0, 4);
    look.muted = muted || !reader.recent(now);
    const QColor lit = litColour(look.bars, look.muted, onDark);
    const QColor off = onDark ? QColor(0x52, 0x6B, 0x74) : unlit;
    for (int bar = 0; bar < 4; ++bar)
        look.colours.append(bar < look.bars ? lit : off);
    return look;
}

void BeaconSignal::paint(QPainter &painter, const QPointF &origin, const Look &look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int bar = 0; bar < 4; ++bar) {
        // The bars are 4, 7, 10 and 13 high and share a bottom edge 13 below the origin. Across,
        // the last one ends at 1.2 + 3 * 4.2 + 3 = 16.8, just inside the 17 wide box.
        const qreal height = 4 + 3 * bar;
        const QRectF rect(origin.x() + kBarGap + bar * (kBarWidth + kBarGap),
                          origin.y() + 13 - height, kBarWidth, height);
        painter.setBrush(look.colours[bar]);
        painter.drawRoundedRect(rect, 1, 1);
    }
    painter.restore();
}

void BeaconSignal::paintEvent(QPaintEvent *)
{
    QColor unlit = CV::ink(this);
    unlit.setAlphaF(0.2);
    // The clock is read on each paint, so a reading that has aged turns grey at the next repaint;
    // no timer here asks for one.
    QPainter painter(this);
    paint(painter, QPointF(0, 0),
          look(m_reader, m_muted, m_onDark, m_bars, unlit, QDateTime::currentDateTimeUtc()));
}
