#pragma once

#include <QDate>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The earliest and latest dates the account's date dialogs offer.
inline const QDate kNativeAccountFirstDate {1900, 1, 1};
inline const QDate kNativeAccountLastDate {2200, 1, 1};

// A date chosen in a calendar dialog over the navigator above `context`,
// starting at `start` (kept within the offered range); none when cancelled.
QCoro::Task<std::optional<QDate>> pickNativeAccountDate(QWidget *context, QDate start);
// A time of day (hours and minutes) chosen the same way.
QCoro::Task<std::optional<QTime>> pickNativeAccountTime(QWidget *context, QTime start);
