#pragma once

#include "app/history/graph/history_chart_series.h"
#include "app/history/graph/history_graph_window_controller.h"

#include <QStringList>

#include <map>
#include <memory>
#include <optional>

// The usage graph without its widgets: the series of one history, the one
// to three graphs shown (by label), the shared zoom window and cursor, and
// the drag selection that zooms every graph.
class HistoryUsageGraphModel
{
public:
    static constexpr int maximumGraphs = 3;

    // A drag across graph `graph`: the anchor and where the pointer is now.
    struct Selection
    {
        int graph = 0;
        HistoryInstant current;
        double currentX = 0;
        double anchorX = 0;
        HistoryInstant anchor;
    };

    // A new history with its series (historyChartSeries()); the same
    // history changes nothing. Labels the new history lacks are dropped (the
    // first series stands in when none is left) and the window restarts at
    // the full range.
    void setHistory(const AssetHistory &history, HistoryChartSeriesList series);
    bool shows(const AssetHistory &history) const
    {
        return m_history && m_history->sameAs(history);
    }
    // The replay position or the selected record's time; a new one unpins
    // the cursor.
    void setTime(std::optional<HistoryInstant> time);

    const HistoryChartSeriesList &series() const { return m_series; }
    // One to three labels while there are series.
    const QStringList &selectedLabels() const { return m_labels; }
    const HistoryChartSeries *graphSeries(int graph) const;
    // Null exactly when there are no series.
    HistoryGraphWindowController *controller() const { return m_controller.get(); }
    AssetHistoryWindow window() const;
    std::optional<HistoryInstant> cursor() const;
    std::optional<HistoryInstant> time() const { return m_time; }
    bool hasRecords() const { return m_history && !m_history->records().empty(); }
    HistoryGraphReading reading(int graph) const;
    // The navigator's trace of the first graph: its series over the full
    // window in 512 columns, kept per series until the history changes.
    std::shared_ptr<const HistoryChartSeries::Points> overviewSamples();

    void setHover(std::optional<HistoryInstant> time) { m_hover = time; }
    // Pins the cursor at `time` and answers the record nearest to it (the
    // earlier one of two equally near), or null without records.
    const AssetHistoryRecord *seek(HistoryInstant time);
    // Keeps the cursor at the tapped moment once the record's selection has
    // moved the panel time.
    void pin(HistoryInstant time) { m_pinned = time; }

    // The labels graph `graph` may switch to: its own and those no other
    // graph shows, in series order.
    QStringList choices(int graph) const;
    void choose(int graph, const QString &label);
    bool canCompare() const;
    void addComparison();
    void removeGraph(int graph);

    bool canZoomIn() const;
    bool canZoomOut() const;
    // 0.5 zooms in, 2 out, around the cursor when it lies in the window.
    void zoom(double factor);
    bool canPanEarlier() const;
    bool canPanLater() const;
    // Half a window earlier (-1) or later (+1).
    void pan(int direction);

    // The instant at `x` of a chart `width` wide.
    HistoryInstant timeAt(double x, double width) const;
    void beginSelection(int graph, double x, double width);
    void updateSelection(int graph, double x, double width);
    // Zooms to the selection unless it was a click; the selection ends.
    void finishSelection();
    // Whether there was a selection to drop.
    bool cancelSelection();
    const std::optional<Selection> &selection() const { return m_selection; }
    // Whatever moved the window, the hover and the selection end.
    void windowChanged()
    {
        m_hover.reset();
        m_selection.reset();
    }

private:
    void setWindow(HistoryInstant start, qint64 span);
    std::optional<AssetHistoryWindow> fullWindow() const;

    std::optional<AssetHistory> m_history;
    HistoryChartSeriesList m_series;
    QStringList m_labels {QStringLiteral("GPS speed")};
    std::unique_ptr<HistoryGraphWindowController> m_controller;
    std::optional<HistoryInstant> m_time;
    std::optional<HistoryInstant> m_hover;
    std::optional<HistoryInstant> m_pinned;
    std::optional<Selection> m_selection;
    std::map<const HistoryChartSeries *, std::shared_ptr<const HistoryChartSeries::Points>>
        m_overviews;
};
