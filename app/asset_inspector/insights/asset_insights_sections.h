#pragma once

#include <QColor>
#include <QString>

class QWidget;
struct NativeAssetInsights;

// The two sections of the insights tab for a loaded result: what the
// platform sent, in which order and in which words, with its charts and
// the utilisation table. `context` places them in the theme.
QWidget *buildInsightsUtilisation(const NativeAssetInsights &result, QWidget *context);
QWidget *buildInsightsFuel(const NativeAssetInsights &result, QWidget *context);

// The theme's primary colour, lighter in a dark theme.
QColor insightsAccent(const QWidget *context);

// A metric tile's icon and colour by its label (before any dark lightening).
struct InsightsMetricStyle
{
    QString icon;
    // None: the theme's primary colour.
    QColor colour;
};
InsightsMetricStyle insightsMetricStyle(const QString &label);
