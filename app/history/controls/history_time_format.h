#pragma once

#include "app/history/records/asset_history_window.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// How the history screen writes moments: in the machine's local time, dates
// in the app's locale (English, Australia).
class HistoryTimeFormat
{
public:
    static QDateTime localDateTime(HistoryInstant moment);
    static QDate localDate(HistoryInstant moment);
    // The local moment of `date` at `time`, to the second.
    static HistoryInstant instantAt(QDate date, int hours, int minutes, int seconds);
    // "Fri 3 May 2024": weekday, day and abbreviated month.
    static QString mediumDate(QDate date);
    // "HH:mm:ss" in local time.
    static QString _clock(HistoryInstant moment);
    // The medium date, a space and the clock.
    static QString _formatDateTime(HistoryInstant moment);
};
