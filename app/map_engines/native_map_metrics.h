#pragma once

#include <QColor>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

class QAbstractButton;
class QDebug;
class QWidget;

// How tightly a map workspace lays out its controls.
enum class NativeMapDensity { compact, comfortable };

// "compact" or "comfortable", as the map workspace stores it.
QString nativeMapDensityName(NativeMapDensity density);
// The density named `name`; `compact` for anything else.
NativeMapDensity nativeMapDensityFromName(const std::optional<QString> &name);
// "NativeMapDensity.compact".
QDebug operator<<(QDebug debug, NativeMapDensity density);

// The density of a map workspace, seen by every widget inside its host.
class NativeMapDensityScope : public QObject
{
    Q_OBJECT

public:
    explicit NativeMapDensityScope(NativeMapDensity density, QObject *parent = nullptr);

    // Attaches a new scope with `density` to `host` (which owns it).
    static NativeMapDensityScope *attach(QWidget *host, NativeMapDensity density);
    // The nearest scope at or above `widget`; null when there is none.
    // Dependants follow its changed() signal.
    static NativeMapDensityScope *find(const QWidget *widget);
    // The density of the nearest scope; `compact` without one.
    static NativeMapDensity of(const QWidget *widget);

    NativeMapDensity density() const { return m_density; }
    // Emits changed() only when the density differs.
    void setDensity(NativeMapDensity density);

Q_SIGNALS:
    void changed();

private:
    NativeMapDensity m_density;
};

// The sizes of map-side controls for a density, or touch-sized.
class NativeMapMetrics
{
public:
    NativeMapMetrics(NativeMapDensity density, bool touch);

    // With the density of the nearest scope above `context`.
    static NativeMapMetrics of(const QWidget *context, bool touch);

    NativeMapDensity density() const { return m_density; }
    bool touch() const { return m_touch; }

    // The side of square icon buttons; map-side screens size their controls
    // with it.
    int controlExtent() const;
    int spacing() const;
    // Left and right only.
    QMargins menuPadding() const;
    // Fixes `button` to a control-extent square with no inner padding.
    void applyIconButtonStyle(QAbstractButton *button) const;

    // The background of map menus in the app theme in force at `context`.
    static QColor menuSurface(const QWidget *context);

private:
    NativeMapDensity m_density;
    bool m_touch;
};
