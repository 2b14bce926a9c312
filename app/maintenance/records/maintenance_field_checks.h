#pragma once

#include "app/maintenance/data/maintenance_section.h"

#include <QString>
#include <QStringList>

#include <optional>

// The checks of the record editor's fields, each giving the message shown
// under the field, or nothing when the value passes. Labels are the fields'
// own ("Part name"); a check that is relaxed (saving checklist progress)
// is asked with `required` false.

// The most UTF-16 code units a text field of `key` takes.
int maintenanceTextLimit(MaintenanceSection section, const QString &action, const QString &key);
// The largest value a number field of `key` takes.
double maintenanceNumberLimit(const QString &key);

std::optional<QString> maintenanceTextError(const QString &text, const QString &label, int limit,
                                            bool required);

struct MaintenanceNumberRule
{
    bool required = false;
    // 0 is refused too; an empty field is then refused as well.
    bool positive = false;
};
std::optional<QString> maintenanceNumberError(const QString &text, const QString &label,
                                              const QString &key, MaintenanceNumberRule rule);
// A "YYYY-MM-DD" date; an empty optional date passes.
std::optional<QString> maintenanceDateError(const QString &text, bool required);
std::optional<QString> maintenanceChoiceError(const QString &value, const QString &label,
                                              bool required);

// The title of guide question `index` among every question's title.
std::optional<QString> maintenanceGuideQuestionError(const QStringList &titles, qsizetype index);
