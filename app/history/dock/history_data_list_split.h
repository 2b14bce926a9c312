#pragma once

#include <QPointer>
#include <QWidget>

// How the desktop data list shares a width with the map beside it, over a
// 14 px divider.
struct HistoryDataListSplitLayout
{
    // `textFactor`: the scaled size of 14 pt over 14 (clamped to 1..1.4).
    static HistoryDataListSplitLayout compute(double width, double fraction, double textFactor);

    double usable = 0;
    double leastMap = 0;
    double lo = 0;
    double hi = 1;
    double shown = 0;

    double listWidth() const { return usable * shown; }
    double mapWidth() const { return usable - usable * shown; }
};

class HistoryDataListSplitDivider;

// The desktop data list beside the map: a divider between them moved with
// the arrow keys or dragged (Home or a double click resets it). While the
// list is expanded it takes the whole width and the map stays built but
// hidden. The owner keeps the fraction (fractionChanged()).
class HistoryDataListSplit : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kInitialFraction = 0.66;

    HistoryDataListSplit(QWidget *list, QWidget *map, double fraction, bool expanded,
                         double textFactor, QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    HistoryDataListSplitLayout currentLayout() const;
    // `value` clamped to lo..hi; a change is stored and reported.
    void resizeTo(double value);
    void dragBy(double dx);

Q_SIGNALS:
    void fractionChanged(double fraction);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_list;
    QPointer<QWidget> m_map;
    HistoryDataListSplitDivider *m_divider = nullptr;
    double m_fraction;
    bool m_expanded;
    double m_textFactor;
};
