#pragma once

#include "app/prestart_data/store/queue_rows.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <exception>
#include <functional>
#include <optional>

// The loaders the history screens are handed: their owner decides which
// platform client serves them and who is asking.
using PrestartMediaLoader = std::function<QCoro::Task<QByteArray>(QString path)>;
using PrestartDetailLoader = std::function<QCoro::Task<QJsonObject>(qint64 id)>;

struct CompletedPageQuery
{
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::optional<QString> cursor;
    int limit = 25;
};
using CompletedPageLoader = std::function<QCoro::Task<QJsonObject>(CompletedPageQuery query)>;
using AssetPageLoader
    = std::function<QCoro::Task<QJsonObject>(int limit, std::optional<QString> cursor)>;

// Which submissions of this device the completed view may show.
using SubmissionFilter = std::function<bool(const QueuedSubmission &)>;

// How a failed history request reads to the screens: a failure of the
// online pre-start client carries its status, code and connection state;
// anything else only its text.
struct HistoryFailure
{
    bool fromPlatformClient = false;
    std::optional<int> statusCode;
    QString code;
    bool connectionLost = false;
    QString message;

    // 401, 403 or a code saying that the viewer's access is gone.
    bool accessGone() const;
};
HistoryFailure historyFailureOf(const std::exception_ptr &error);

// The pass, defect and fail tones of every history screen.
enum class HistoryTone { pass, defect, fail };
QColor historyToneColour(HistoryTone tone);
// "failed" fails, "success-no" records a defect, anything else passes.
HistoryTone toneOfOutcome(const QString &outcome);

// Local times of the history screens, empty when the text is no ISO-8601
// instant: "05/03/2024  07:09" on answers and in the lists.
QString historyTimeText(const QString &iso);
QString historyTimeText(const QDateTime &at);
// "05/03/2024 07:09" on an asset's history rows.
QString assetHistoryTimeText(const QString &iso);
// "5/3/2024 · 07:09" on the recent-issues card.
QString recentIssueTimeText(const QString &iso);

// A record's value as the history screens write it: text as it stands, a
// number with every digit it needs ("1000001", "123456.7"), a truth value
// as "true" or "false"; empty for anything else. Also what keys a card.
QString historyValueText(const QJsonValue &value);
// A meter reading for people: grouped in thousands the app's way, with the
// fraction it has ("1,234,567", "123,456.7"); text as it stands.
QString historyReadingText(const QJsonValue &value);

// An id given as a number or as decimal text.
std::optional<qint64> historyRowId(const QJsonValue &value);

// The payload a local submission stored, or an empty object.
QJsonObject submissionPayload(const QueuedSubmission &submission);
// The platform's verdict when it gave one, else the checklist's.
QString submissionOutcome(const QJsonObject &payload);
// "Sent to …", "Waiting to upload", the rejection's reason, …
QString uploadStateText(const QueuedSubmission &submission);
QString outcomeLabel(HistoryTone tone);

// Completed pre-starts: the date periods offered and the range each means,
// in local calendar days of `zone`.
enum class HistoryPeriod { today, week, month, all, custom };
struct HistoryRange
{
    QDate first;
    QDate last;

    bool operator==(const HistoryRange &) const = default;
};
std::optional<HistoryRange> rangeOfPeriod(HistoryPeriod period, const QDate &today);
// The instants a page asks for: the midnight that starts the first day and
// the one after the last day, in UTC; none without a range.
CompletedPageQuery pageQueryFor(const std::optional<HistoryRange> &range,
                                const QTimeZone &zone = QTimeZone::systemTimeZone());
// "All dates", "05/03/2024" or "01/03/2024 – 05/03/2024".
QString rangeCaption(const std::optional<HistoryRange> &range);

// One row of the merged list: a local submission or a platform row.
struct CompletedHistoryEntry
{
    QDateTime at;
    std::optional<QueuedSubmission> local;
    QJsonObject server;
};

// Local submissions the platform already holds are shown once, as the
// platform's row; those not yet uploaded (or uploaded under another id)
// stay as local rows and hide the platform row of the same pre-start.
// Newest first; a platform row without a readable start sorts last.
QList<CompletedHistoryEntry>
mergeCompletedHistory(const QList<QueuedSubmission> &local, const QList<QJsonObject> &server,
                      const std::optional<HistoryRange> &range,
                      const QTimeZone &zone = QTimeZone::systemTimeZone());

// Rows without a repeated id or client UUID; the first occurrence stays.
QList<QJsonObject> uniqueHistoryRows(const QList<QJsonObject> &rows);
