#pragma once

#include "app/desktop/macos_chrome_metrics.h"
#include "toolkit/engine/ui_engine.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class ChromeScope;
class MacosChromeChannel;
class MacosHitRegion;

// Wraps the content of one window (one view of the engine) whose screens
// draw their own title bar: reads the band's metrics from the host over the
// window's chrome channel and follows their changes, and after every change
// of the regions below it tells the host which rectangles of the band drag
// the window and which belong to controls. The widgets below read the
// metrics with MacosChromeMetrics::of().
class MacosWindowChrome : public QWidget
{
    Q_OBJECT
public:
    // Takes `child` and fills itself with it.
    explicit MacosWindowChrome(QWidget *child, QWidget *parent = nullptr,
                               UiEngine *engine = UiEngine::instance());
    ~MacosWindowChrome() override;

    QWidget *child() const { return m_child; }
    const MacosChromeMetrics &metrics() const;
    const MacosChromeChannel &channel() const { return *m_channel; }

    // The widget whose top-left corner the rectangles are measured from: the
    // engine view this chrome is in, else its window.
    QWidget *coordinateRoot() const;

    // Collects and sends the regions once on the next turn of the event
    // loop, however often it is asked before then.
    void scheduleSync();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class MacosHitRegion;

    void registerRegion(MacosHitRegion *region);
    void unregisterRegion(MacosHitRegion *region);
    void bindToView();
    void syncRegions();

    QPointer<QWidget> m_child;
    MacosChromeChannel *m_channel = nullptr;
    ChromeScope *m_scope = nullptr;
    // In registration order, which is the order they are sent in.
    QList<MacosHitRegion *> m_regions;
    QPointer<QWidget> m_watchedRoot;
    bool m_syncScheduled = false;
};
