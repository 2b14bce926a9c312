#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>

// A point in time to the microsecond, as the history screen stores replay
// positions and windows.
using HistoryInstant = std::chrono::sys_time<std::chrono::microseconds>;

// A caller's history window that cannot exist.
class HistoryArgumentException : public AppException
{
public:
    using AppException::AppException;
};

// The stretch of an asset's history to load, both ends included.
class AssetHistoryWindow
{
public:
    // Throws HistoryArgumentException when `end` is before `start`.
    static AssetHistoryWindow range(HistoryInstant start, HistoryInstant end)
    {
        if (end < start)
            throw HistoryArgumentException(
                QStringLiteral("The history end must not be before its start."));
        return AssetHistoryWindow(start, end);
    }

    // From local midnight of `day` to one millisecond before the next local
    // midnight.
    static AssetHistoryWindow forDay(QDate day);

    HistoryInstant start() const { return m_start; }
    HistoryInstant end() const { return m_end; }
    bool contains(HistoryInstant instant) const { return instant >= m_start && instant <= m_end; }
    // "start_date_time" and "end_date_time", in that order, as UTC ISO-8601.
    QList<QPair<QString, QString>> queryParameters() const;

private:
    AssetHistoryWindow(HistoryInstant start, HistoryInstant end)
        : m_start(start)
        , m_end(end)
    { }

    HistoryInstant m_start;
    HistoryInstant m_end;
};
