#pragma once

#include "host/window_buttons.h"
#include "host/window_chrome_hit_regions.h"
#include "toolkit/engine/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class QMouseEvent;
class QWindow;

// The title band of one frameless workspace window. The library draws its
// own title bar in the top 52 points of the window's content; the chrome
// floats the window buttons (and, in the main window, the menu bar) over
// it, tells the library how much room they take, takes the rectangles that
// drag the window, and turns presses there into moves of the window or the
// desktop's double-click action.
//
// Channel "corvessen/window_chrome" for view 0, else
// "corvessen/window_chrome/<view id>":
//   getMetrics                      -> {"height", "leadingInset", "trailingInset", "fullScreen"}
//   setHitRegions {drag, interactive, contentWidth?, contentHeight?} -> null | "invalid_regions"
//   setDragRegions [rect]           -> null | "invalid_regions"
//   host -> library: metricsChanged (metrics), once per event-loop turn at most.
class WindowChrome : public QObject
{
    Q_OBJECT
public:
    static constexpr double kTitleBarHeight = 52;
    // The gap kept between the host's controls and the library's.
    static constexpr double kInsetMargin = 12;
    // Width of the window edges that resize a frameless window.
    static constexpr int kResizeMargin = 4;

    // Sets up the chrome of `window`, whose content is `content` (the engine
    // view it shows). The chrome belongs to the window.
    WindowChrome(QWidget &window, QWidget &content, ViewId viewId, UiEngine &engine);
    ~WindowChrome() override;

    static QString channelName(ViewId viewId);

    // A widget to float at the leading end of the band (the menu bar).
    void setLeadingWidget(QWidget *widget);

    QVariantMap metrics() const;
    double titleBarLeadingInset() const;
    double titleBarTrailingInset() const;
    const WindowChromeHitRegions &hitRegions() const { return m_hitRegions; }
    WindowButtons *buttons() const { return m_buttons; }

    // Places the floating controls in the band; with `notify`, also sends
    // "metricsChanged".
    void layoutTitleBarButtons(bool notify);
    // Queues one layout with notification for the next turn of the event
    // loop, however often it is asked for before then.
    void scheduleChromeUpdate();
    // The regions are stale (resize, full screen, screen change).
    void invalidateHitRegions();
    void performTitleBarDoubleClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<QVariant> handleWindowChromeCall(QPointer<WindowChrome> self,
                                                        MethodCall call);
    QVariant setHitRegions(const QVariant &arguments);
    // Puts the leading widget at its own size at the start of the band.
    void placeLeadingWidget();
    void watchWindowHandle();
    bool handleWindowMouseEvent(QMouseEvent &event);
    bool handleTitleBarPress(QMouseEvent &event);
    bool completesDoubleClick(const QMouseEvent &event);
    Qt::Edges resizeEdgesAt(const QPointF &windowPosition) const;
    void updateResizeCursor(const QPointF &windowPosition);
    QSizeF contentSize() const;
    QPointF contentPoint(const QPointF &windowPosition) const;
    double trailingLimit() const;
    bool controlsShown() const;
    void toggleMaximized();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_content;
    std::unique_ptr<MethodChannel> m_windowChromeChannel;
    QPointer<WindowButtons> m_buttons;
    QPointer<QWidget> m_leading;
    QPointer<QWindow> m_watchedHandle;
    WindowChromeHitRegions m_hitRegions;
    bool m_updateScheduled = false;
    bool m_resizeCursorShown = false;
    // The press before was the host's: the double click that Qt makes of it
    // must not reach the library either.
    bool m_swallowDoubleClick = false;

    struct PressRecord
    {
        quint64 timestamp = 0;
        QPointF globalPosition;
    };
    std::optional<PressRecord> m_lastDragPress;
};
