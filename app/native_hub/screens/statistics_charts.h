#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;

// One value of a statistics chart, worded by the report.
struct StatisticsChartPoint
{
    QString label;
    QString description;
    double value = 0;
};

// A line or bar chart painted by hand, with its scale and peak in words
// and the tapped point's text as the caption.
class StatisticsSeriesChart : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QList<StatisticsChartPoint> points;
        bool bars = false;
        QString label;
        std::optional<double> maximum;
        // The point tapped before a rebuild.
        std::optional<int> selected;
        std::function<void(int)> onSelect;
    };

    explicit StatisticsSeriesChart(Inputs inputs, QWidget *parent = nullptr);

    // The caption and the plot's spoken value.
    QString caption() const;
    QString scaleText() const;
    std::optional<int> selected() const;
    // What a tap at `x` of a plot `width` wide selects.
    static int indexAt(qreal x, qreal width, qsizetype count);

private:
    class Plot;
    void select(int index);
    int peak() const;

    Inputs m_inputs;
    Plot *m_plot = nullptr;
    QLabel *m_caption = nullptr;
};

// Horizontal bars of rates, each with its words above it.
class StatisticsRateBars : public QWidget
{
    Q_OBJECT
public:
    explicit StatisticsRateBars(QList<StatisticsChartPoint> points, QWidget *parent = nullptr);
};

// A weekday-by-hour grid of counts, Monday first, shaded by count.
class StatisticsHeatmap : public QWidget
{
    Q_OBJECT
public:
    using Rows = std::array<std::array<int, 24>, 7>;

    struct Inputs
    {
        Rows rows {};
        // The reader's text scale; rows and labels grow with it up to 2.5.
        qreal textScale = 1.0;
        std::optional<std::pair<int, int>> selected;
        std::function<void(int, int)> onSelect;
    };

    explicit StatisticsHeatmap(Inputs inputs, QWidget *parent = nullptr);

    QString caption() const;
    int peak() const;
    int rowHeight() const;
    int labelWidth() const;

private:
    class Grid;
    void select(int row, int column);

    Inputs m_inputs;
    QLabel *m_caption = nullptr;
};
