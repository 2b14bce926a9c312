#pragma once

#include <QObject>
#include <QSizeF>

class QWidget;

// Tells the views of a screen whether a native toolbar drawn by the host has
// taken over the screen's own toolbar, and whether the screen is compact.
// Only a host program that draws such a toolbar makes a scope active; this
// host draws none, so no toolbar host registers and every screen keeps its
// own toolbar.
class DuoToolbarScope : public QObject
{
    Q_OBJECT
public:
    DuoToolbarScope(bool active, bool compact, QObject *parent = nullptr);

    bool active() const { return m_active; }
    bool compact() const { return m_compact; }

    // `active` of the nearest scope; false without one.
    static bool isActiveOf(const QWidget *context);
    // True only when the nearest scope is active and compact.
    static bool isCompactOf(const QWidget *context);
    // A screen is compact when its shortest side is under 600.
    static bool compactFor(const QSizeF &screen);

private:
    bool m_active = false;
    bool m_compact = false;
};
