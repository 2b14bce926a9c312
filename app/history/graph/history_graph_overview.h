#pragma once

#include "app/history/graph/history_chart_series.h"
#include "app/history/graph/history_graph_window_controller.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

// The navigator's moves of the shared window by keyboard: a hundredth of
// the full span, at least the minimum span.
qint64 historyOverviewKeyboardStep(const HistoryGraphWindowController &controller);
// The visible window moved one step (or to the edge) with its span kept.
AssetHistoryWindow historyOverviewShifted(const HistoryGraphWindowController &controller,
                                          int direction, bool toEdge);
// One edge of the visible window moved one step (or as far as it goes),
// the other kept, never closer than the minimum span.
AssetHistoryWindow historyOverviewAdjusted(const HistoryGraphWindowController &controller,
                                           bool startEdge, int direction, bool toEdge);

// The usage graph's navigator strip: one reading's trace over the whole
// loaded window with the visible window as a range that can be dragged,
// resized from either edge and moved with the keyboard. It keeps no zoom of
// its own: every change goes through the shared controller.
class HistoryGraphOverview : public QWidget
{
    Q_OBJECT

public:
    enum class Part { start, end, band };

    HistoryGraphOverview(HistoryGraphWindowController *controller,
                         std::shared_ptr<const HistoryChartSeries::Points> samples, QString label,
                         QWidget *parent = nullptr);

    bool interactive() const;
    Part focusedPart() const { return m_focus; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double trackWidth() const;
    double thumbX(HistoryInstant instant) const;
    HistoryInstant timeAt(double x) const;
    void dragThumb(double x);

    QPointer<HistoryGraphWindowController> m_controller;
    std::shared_ptr<const HistoryChartSeries::Points> m_samples;
    QString m_label;
    Part m_focus = Part::band;
    // A drag in progress: which part, and for the band where it began.
    std::optional<Part> m_dragging;
    std::optional<AssetHistoryWindow> m_dragOrigin;
    double m_dragOriginX = 0;
};
