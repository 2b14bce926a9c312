#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_texts.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;
class QWidget;

// The words the service table and details pane show for a notification or
// an upcoming service, without widgets.

inline const QColor kServiceRed = QColor::fromRgba(0xFFC0392B);
inline const QColor kServiceAmber = QColor::fromRgba(0xFFB9770E);
inline const QColor kServiceGreen = QColor::fromRgba(0xFF1E8449);

// Between the parts of one line.
inline const QString kServiceDot = QStringLiteral(" \u00B7 ");

// A value's text without the spaces around it.
inline QString trimmedText(const MaintenanceValue &value)
{
    return maintenanceText(value).trimmed();
}

struct ServiceAssetLabels
{
    // "Unavailable asset" is the view's, when this is empty.
    QString primary;
    QString detail;
    QString tooltip() const;
};
// `reference` is the record's subtitle or the entry's "asset_reference".
ServiceAssetLabels serviceAssetLabels(const QString &reference, const MaintenanceValue &assetId,
                                      const MaintenanceValue &data,
                                      const MaintenanceBootstrap *bootstrap);

// The trimmed "rule_name", else the record's title.
QString serviceRuleName(const MaintenanceRecord &record);
// The trimmed "work_order_id".
QString serviceWorkOrderId(const MaintenanceRecord &record);
// Beside the notification time: the e-mail mark's tooltip, empty when no
// mark shows; `failed` when the mail was not delivered.
QString serviceMailTooltip(const MaintenanceValue &data, bool *failed);
// The guides an upcoming service's work order will use, joined with ", ".
QString serviceUpcomingGuides(const MaintenanceValue &entry);
// The first letters of the first two words, upper-cased.
QString serviceInitials(const QString &name);

// The status cell of a notification.
struct ServiceState
{
    enum Kind { completed, assigned, outstanding, notAssigned, assign };
    Kind kind = outstanding;
    // The assignee, or the completion line below the pill.
    QString text;
};
ServiceState serviceState(const MaintenanceRecord &record);

// A tinted pill (radius 6, the colour at 12 % behind a 13-pixel icon and
// bold 11.5 text in the colour) at `topLeft`, at most `width` wide; its size.
QSizeF paintServicePill(QPainter &painter, QPointF topLeft, const QString &text,
                        const QColor &colour, const QString &icon, double width);
QSizeF measureServicePill(const QString &text, double width);
