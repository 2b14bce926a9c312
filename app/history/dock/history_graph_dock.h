#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

// How the graph dock shares a height between the map on top and the graph
// below, with a 16 px divider between them. When the two least heights do
// not fit, both shrink by one factor and the split is fixed.
struct HistoryGraphDockLayout
{
    // `available`: none when the height is unbounded.
    static HistoryGraphDockLayout compute(std::optional<double> available, double fraction,
                                          double minMapHeight, double minGraphHeight);
    // Not finite: 0.48; otherwise clamped to 0..1.
    static double normalise(double value);

    double height = 0;
    double divider = 0;
    double panes = 0;
    double lo = 0;
    double hi = 0;
    // The fraction shown, clamped to lo..hi.
    double shown = 0;
    bool resizable = false;
    bool canGrow = false;
    bool canShrink = false;

    double graphHeight() const { return panes * shown; }
    double mapHeight() const { return panes - panes * shown; }
    // `value` normalised, then clamped to lo..hi.
    double clamp(double value) const;
};

class HistoryGraphDockDivider;

// The usage graph's dock: the map over the record column with the graph,
// and a divider between them dragged with the pointer or moved with the
// arrow keys (Up grows the graph). The owner keeps the fraction: it stores
// every fractionChanged() value and hands it back through setFraction().
class HistoryGraphDock : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        double fraction = 0.52;
        double minMapHeight = 150;
        double minGraphHeight = 300;
    };

    // The dock takes `map` and `graph` as its children while it lives; the
    // owner takes them back before deleting it.
    HistoryGraphDock(QWidget *map, QWidget *graph, Options options, QWidget *parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    HistoryGraphDockLayout currentLayout() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The divider's operations.
    void resizeTo(double value);
    void startDrag(double y);
    void dragTo(double y);
    void endDrag();
    void cancelDrag();

Q_SIGNALS:
    void fractionChanged(double fraction);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_map;
    QPointer<QWidget> m_graph;
    HistoryGraphDockDivider *m_divider = nullptr;
    Options m_options;
    double m_fraction = 0.52;
    std::optional<double> m_dragStartY;
    std::optional<double> m_dragStartGraphHeight;
    std::optional<double> m_dragStartFraction;
};
