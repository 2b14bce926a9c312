#pragma once

#include <QDate>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCalendarWidget;

// The start day of a calendar schedule: a month calendar from 1 Jan twenty
// years back to 1 Jan twenty years on; the chosen day, or none when
// dismissed. Shown on the navigator above `context`.
QCoro::Task<std::optional<QDate>> pickMaintenanceRuleStartDate(QWidget *context,
                                                               std::optional<QDate> current,
                                                               QDate today = QDate::currentDate());

// The picker's calendar, for the dialog and its tests.
QCalendarWidget *maintenanceRuleStartCalendar(QWidget *parent, std::optional<QDate> current,
                                              QDate today);
