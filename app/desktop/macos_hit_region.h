#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class MacosWindowChrome;
class Route;

// A part of the widget tree that drags the window (or, interactive, belongs
// to a control) where it shows inside the title band. It registers with the
// nearest active window chrome; inside a content form it has no effect.
// Shows its child unchanged.
class MacosHitRegion : public QWidget
{
    Q_OBJECT
public:
    ~MacosHitRegion() override;

    bool isInteractive() const { return m_interactive; }
    QWidget *child() const { return m_child; }
    MacosWindowChrome *chrome() const { return m_chrome; }

    // The region as the user sees it, in `root`'s coordinates: none when it
    // is hidden (itself or an ancestor), its page is under another route,
    // it or an ancestor is fully transparent, or ancestors clip it away;
    // otherwise clipped to every ancestor up to `root`.
    std::optional<QRectF> visibleRect(const QWidget *root) const;

protected:
    MacosHitRegion(QWidget *child, bool interactive, QWidget *parent);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class MacosWindowChrome;

    void updateRegistration();
    void watchAncestors();
    void scheduleSync() const;

    QPointer<QWidget> m_child;
    bool m_interactive = false;
    QPointer<MacosWindowChrome> m_chrome;
    QPointer<Route> m_route;
    QList<QPointer<QWidget>> m_watched;
};

// Drags the window where it shows in the title band.
class MacosDragRegion : public MacosHitRegion
{
    Q_OBJECT
public:
    // `child` may be null: an empty area that drags.
    explicit MacosDragRegion(QWidget *child = nullptr, QWidget *parent = nullptr);
};

// A control inside the title band: presses there stay with the content even
// over a drag region.
class MacosInteractiveRegion : public MacosHitRegion
{
    Q_OBJECT
public:
    explicit MacosInteractiveRegion(QWidget *child = nullptr, QWidget *parent = nullptr);
};
