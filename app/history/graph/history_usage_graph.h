#pragma once

#include "app/history/graph/history_chart_painter.h"
#include "app/history/graph/history_usage_graph_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class HistoryChartView;

// The usage graph view: one to three graphs of the history's readings over
// one shared window and cursor, with zoom, pan, a drag selection, undo and
// redo, the interval dialog and replay of the visible interval. The model
// holds the state; this widget only shows it and forwards the user's
// gestures.
class HistoryUsageGraph : public QWidget
{
    Q_OBJECT

public:
    struct Callbacks
    {
        std::function<void(const AssetHistoryRecord *)> selectRecord;
        std::function<void(const AssetHistoryWindow &)> replayRange;
    };

    explicit HistoryUsageGraph(Callbacks callbacks, QWidget *parent = nullptr);

    // The graph filling the screen, and what its expand action calls; without
    // a callback the action is disabled.
    void setExpanded(bool expanded, std::function<void()> toggle);
    // Keeps the window and the graphs for the same history; a new history's
    // series are read off the UI thread meanwhile.
    void show(const AssetHistory &history, std::optional<HistoryInstant> time);
    // A new history's series are being read.
    bool preparing() const;
    const HistoryUsageGraphModel &model() const { return m_model; }

    // For the charts.
    bool selectingInterval() const { return m_selectInterval; }
    HistoryChartPaint chartPaint(int graph) const;
    QColor graphColour(int graph) const;
    void hover(std::optional<HistoryInstant> time);
    void press(int graph, double x, double width);
    void drag(int graph, double x, double width);
    void release();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPreparing();
    // A new content in place of the old, empty.
    QVBoxLayout *freshContent();
    void showPlaceholder(const QString &text, const QString &key);
    QCoro::Task<> prepare(AssetHistory history);
    void clearParts();
    void rebuild();
    void sizeCharts();
    void refresh();
    void windowChanged();
    void editInterval();
    void showHelp();
    void setSelectInterval(bool on);
    QWidget *header(int graph);
    QWidget *toolbar();
    QWidget *block(int graph);
    void refreshExpand();
    QToolButton *action(const QString &icon, const QString &key, const QString &tooltip,
                        std::function<void()> run);

    Callbacks m_callbacks;
    HistoryUsageGraphModel m_model;
    // The history whose series are being read, and the read that may apply.
    std::optional<AssetHistory> m_preparing;
    int m_generation = 0;
    QPointer<HistoryGraphWindowController> m_connected;
    bool m_selectInterval = false;
    bool m_showNavigator = false;
    bool m_expanded = false;
    std::function<void()> m_toggleExpanded;
    QToolButton *m_expand = nullptr;
    // Below 680 px the header and the toolbar take two rows.
    bool m_narrow = false;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_content;
    // What refresh() updates without a rebuild.
    QList<QLabel *> m_values;
    QList<QLabel *> m_statistics;
    QList<QLabel *> m_empties;
    QList<QPair<QLabel *, QLabel *>> m_axes;
    QList<HistoryChartView *> m_charts;
    QPushButton *m_interval = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QToolButton *m_zoomIn = nullptr;
    QToolButton *m_reset = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QAction *m_earlier = nullptr;
    QAction *m_later = nullptr;
};
