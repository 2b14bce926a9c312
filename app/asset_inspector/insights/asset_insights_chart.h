#pragma once

#include "app/asset_inspector/insights/asset_insights_text.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
struct AssetUtilisationDay;

// What one insights chart shows: up to three series over a range of
// calendar days, as the platform sent them.
struct AssetInsightsChartData
{
    QString description;
    QDate from;
    QDate to;
    QList<AssetInsightsChartRow> rows;
    QList<QColor> colors;
    QList<QString> labels;
    std::function<QString(double)> formatValue;
    // A line of the first series; otherwise stacked bars of every series.
    bool line = false;
    // A fixed top of the scale; none scales to the largest day.
    std::optional<double> maxValue;
};

// Draws the grid and the days' bars or line into `size`; draws nothing on a
// canvas too small for a plot.
void paintAssetInsightsChart(QPainter &painter, QSizeF size, const AssetInsightsChartData &data,
                             const QColor &grid);

// A chart 140 high over one target per calendar day, each of which takes
// focus and shows that day's exact values in its tooltip.
class AssetInsightsChart : public QWidget
{
    Q_OBJECT

public:
    explicit AssetInsightsChart(AssetInsightsChartData data, QWidget *parent = nullptr);

    const AssetInsightsChartData &data() const { return m_data; }
    // The day targets, first day first.
    QList<QWidget *> dayTargets() const { return m_targets; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AssetInsightsChartData m_data;
    QList<QWidget *> m_targets;
};

// The utilisation days, newest first, in a table that scrolls sideways.
class AssetUtilisationTable : public QTableWidget
{
    Q_OBJECT

public:
    AssetUtilisationTable(const QList<AssetUtilisationDay> &days, qreal textScale,
                          QWidget *parent = nullptr);

    // "asset-utilisation-day-2024-3-7".
    static QString rowKey(QDate day);
};
