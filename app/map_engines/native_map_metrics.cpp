/*
 * Finds the density in force at a widget and turns it, together with a touch flag, into control
 * sizes. A scope attached to a host holds the density, and NativeMapMetrics::of() copies it at the
 * moment of the call. A metrics object therefore does not follow later changes: after changed(), a
 * dependant has to ask for a new one and apply it again.
 */
#include "app/map_engines/native_map_metrics.h"

#include "app/widgets/cv.h"
#include "toolkit/widgets/scope.h"

#include <QAbstractButton>
#include <QDebug>

using namespace Qt::StringLiterals;

QString nativeMapDensityName(NativeMapDensity density)
{
    return density == NativeMapDensity::comfortable ? u"comfortable"_s : u"compact"_s;
}

NativeMapDensity nativeMapDensityFromName(const std::optional<QString> &name)
{
    // An empty optional compares unequal to any string, so a missing name ends as compact without
    // a check of its own.
    return name == u"comfortable"_s ? NativeMapDensity::comfortable : NativeMapDensity::compact;
}

QDebug operator<<(QDebug debug, NativeMapDensity density)
{
    // Puts the caller's quoting and spacing settings back when the function returns.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "NativeMapDensity." << nativeMapDensityName(density);
    return debug;
}

NativeMapDensityScope::NativeMapDensityScope(NativeMapDensity density, QObject *parent)
    : QObject(parent)
    , m_density(density)
{ }

NativeMapDensityScope *NativeMapDensityScope::attach(QWidget *host, NativeMapDensity density)
{
    auto *scope = new NativeMapDensityScope(density);
    attachScope(host, scope);
    return scope;
}

NativeMapDensityScope *NativeMapDensityScope::find(const QWidget *widget)
{
    return findScope<NativeMapDensityScope>(widget);
}

NativeMapDensity NativeMapDensityScope::of(const QWidget *widget)
{
    const NativeMapDensityScope *scope = find(widget);
    return scope ? scope->density() : NativeMapDensity::compact;
}

void NativeMapDensityScope::setDensity(NativeMapDensity density)
{
    if (m_density == density)
        return;
    // Stored before the signal, so that a slot reading density() gets the new value.
    m_density = density;
    Q_EMIT changed();
}

NativeMapMetrics::NativeMapMetrics(NativeMapDensity density, bool touch)
    : m_density(density)
    , m_touch(touch)
{ }

NativeMapMetrics NativeMapMetrics::of(const QWidget *context, bool touch)
{
    return NativeMapMetrics(NativeMapDensityScope::of(context), touch);
}

int NativeMapMetrics::controlExtent() const
{
    // Touch overrides the density, so both densities give 48 here.
    if (m_touch)
        return 48;
    return m_density == NativeMapDensity::comfortable ? 44 : 36;
}

int NativeMapMetrics::spacing() const
{
    // Touch plays no part in this: compact touch controls are 48 wide but still 8 apart.
    return m_density == NativeMapDensity::comfortable ? 12 : 8;
}

QMargins NativeMapMetrics::menuPadding() const
{
    // Gives 16 a side when comfortable and 12 when compact.
    const int side = spacing() + 4;
    return QMargins(side, 0, side, 0);
}

void NativeMapMetrics::applyIconButtonStyle(QAbstractButton *button) const
{
    button->setFixedSize(controlExtent(), controlExtent());
    button->setContentsMargins(0, 0, 0, 0);
}

QColor NativeMapMetrics::menuSurface(const QWidget *context)
{
    return QColor::fromRgba(CV::of(context) == CVTheme::light ? 0xFFF4F6F8 : 0xFF2C2C2C);
}
