#pragma once

#include "app/maintenance/data/maintenance_value.h"

#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The question a reference image is for, chosen from `questions`; its id,
// or none when dismissed.
QCoro::Task<std::optional<QString>>
chooseMaintenanceEvidenceQuestion(QWidget *context, QList<MaintenanceValue> questions);

// A day range from two calendars, the end not before the start; the days
// as "yyyy-MM-dd", or none when dismissed.
QCoro::Task<std::optional<QPair<QString, QString>>>
chooseMaintenanceEvidenceDates(QWidget *context, std::optional<QString> start,
                               std::optional<QString> end);
