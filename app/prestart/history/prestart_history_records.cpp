/*
 * Turns stored submissions, platform JSON rows and failed requests into the texts, tones, date
 * ranges and merged lists that the history screens show. Nothing is kept between calls apart from
 * one constant locale. Outcome text becomes a tone first, and the tone then gives both the label
 * and the colour. Two readers feed the merging: start times go through instantOf() and ids through
 * historyRowId(), and both report unreadable input as an empty result that the callers test for.
 */
#include "app/prestart/history/prestart_history_records.h"

#include "app/branding/brand.h"
#include "app/prestart/online/online_prestart_api.h"
#include "toolkit/foundation/json_integer.h"

#include <QJsonDocument>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The format without milliseconds is tried only after the first one fails, so the result is
// invalid only when the text is empty or both formats reject it.
QDateTime instantOf(const QString &iso)
{
    if (iso.isEmpty())
        return {};
    QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(iso, Qt::ISODate);
    return at;
}

QString localText(const QString &iso, const QString &format)
{
    const QDateTime at = instantOf(iso);
    return at.isValid() ? at.toLocalTime().toString(format) : QString();
}

QString stringOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

// Status and code count only for a failure of the platform client; any other exception leaves
// fromPlatformClient false and does not read as lost access.
bool HistoryFailure::accessGone() const
{
    return fromPlatformClient
        && (statusCode == 401 || statusCode == 403 || code == u"account_changed"
            || code == u"web_session" || code == u"pin_required" || code == u"screen_locked");
}

// Rethrows the stored exception to find its type, so `error` must hold one: rethrowing a null
// pointer is undefined. An exception that neither typed handler takes leaves the default record
// with an empty message.
HistoryFailure historyFailureOf(const std::exception_ptr &error)
{
    HistoryFailure failure;
    try {
        std::rethrow_exception(error);
    } catch (const OnlinePrestartException &online) {
        failure.fromPlatformClient = true;
        failure.statusCode = online.statusCode;
        failure.code = online.code.value_or(QString());
        failure.connectionLost = online.connectionLost;
        failure.message = online.message();
    } catch (const std::exception &other) {
        failure.message = QString::fromUtf8(other.what());
    } catch (...) { }
    return failure;
}

QColor historyToneColour(HistoryTone tone)
{
    switch (tone) {
    case HistoryTone::pass:
        return QColor(0xFF1E8449u);
    case HistoryTone::defect:
        return QColor(0xFFB9770Eu);
    case HistoryTone::fail:
        break;
    }
    return QColor(0xFFC0392Bu);
}

HistoryTone toneOfOutcome(const QString &outcome)
{
    if (outcome == u"failed")
        return HistoryTone::fail;
    if (outcome == u"success-no")
        return HistoryTone::defect;
    return HistoryTone::pass;
}

QString outcomeLabel(HistoryTone tone)
{
    switch (tone) {
    case HistoryTone::pass:
        return QStringLiteral("Pass");
    case HistoryTone::defect:
        return QStringLiteral("Defect recorded");
    case HistoryTone::fail:
        break;
    }
    return QStringLiteral("Fail");
}

QString historyTimeText(const QString &iso)
{
    return localText(iso, QStringLiteral("dd/MM/yyyy  HH:mm"));
}

QString historyTimeText(const QDateTime &at)
{
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm"))
                        : QString();
}

QString assetHistoryTimeText(const QString &iso)
{
    return localText(iso, QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString recentIssueTimeText(const QString &iso)
{
    return localText(iso, QStringLiteral("d/M/yyyy · HH:mm"));
}

QString historyValueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QString historyReadingText(const QJsonValue &value)
{
    if (!value.isDouble())
        return historyValueText(value);
    // Fixed to Australian English so that the grouping does not follow the device's language;
    // being static, it is built once.
    static const QLocale australian(QLocale::English, QLocale::Australia);
    return australian.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
}

std::optional<qint64> historyRowId(const QJsonValue &value)
{
    if (value.isDouble())
        return jsoninteger::wholeNumber(value);
    if (!value.isString())
        return std::nullopt;
    // toLongLong() reads base ten and clears `ok` for text that is no number or does not fit: "42"
    // gives 42, while "42a" gives no id.
    bool ok = false;
    const qint64 id = value.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QJsonObject submissionPayload(const QueuedSubmission &submission)
{
    // Malformed JSON gives a null document, which is no object, so callers get an empty payload
    // whose lookups are all undefined.
    const QJsonDocument document = QJsonDocument::fromJson(submission.payloadJson.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

QString submissionOutcome(const QJsonObject &payload)
{
    // The order decides: a text in server_outcome wins over outcome, and a null or non-text value
    // falls through to the next key. With neither, the submission counts as a success.
    for (const char *key : {"server_outcome", "outcome"}) {
        const QJsonValue value = payload.value(QLatin1StringView(key));
        if (value.isString())
            return value.toString();
    }
    return QStringLiteral("success");
}

QString uploadStateText(const QueuedSubmission &submission)
{
    switch (submission.state) {
    case QueueState::uploaded:
        return QStringLiteral("Sent to ") + Brand::current().displayName;
    case QueueState::awaitingOnlineConfirmation:
        return QStringLiteral("Awaiting online confirmation — do not operate");
    case QueueState::deadLettered:
        return submission.lastError && !submission.lastError->isEmpty()
            ? *submission.lastError
            : QStringLiteral("Not accepted — needs attention");
    case QueueState::pending:
    case QueueState::inFlight:
        break;
    }
    return QStringLiteral("Waiting to upload");
}

// Both ends are included, so a week goes back six days: for 10 March it is 4 to 10 March. A custom
// period has no range of its own here; its dates come from the viewer.
std::optional<HistoryRange> rangeOfPeriod(HistoryPeriod period, const QDate &today)
{
    switch (period) {
    case HistoryPeriod::today:
        return HistoryRange {today, today};
    case HistoryPeriod::week:
        return HistoryRange {today.addDays(-6), today};
    case HistoryPeriod::month:
        return HistoryRange {today.addDays(-29), today};
    case HistoryPeriod::all:
    case HistoryPeriod::custom:
        break;
    }
    return std::nullopt;
}

// The end is exclusive, which keeps the whole last day. For 5 March alone in a zone ten hours
// ahead of UTC, the start is 4 March 14:00 and the end 5 March 14:00 UTC.
CompletedPageQuery pageQueryFor(const std::optional<HistoryRange> &range, const QTimeZone &zone)
{
    CompletedPageQuery query;
    if (!range)
        return query;
    query.start = QDateTime(range->first, QTime(0, 0), zone).toUTC();
    query.end = QDateTime(range->last.addDays(1), QTime(0, 0), zone).toUTC();
    return query;
}

QString rangeCaption(const std::optional<HistoryRange> &range)
{
    if (!range)
        return QStringLiteral("All dates");
    const QString format = QStringLiteral("dd/MM/yyyy");
    if (range->first == range->last)
        return range->first.toString(format);
    return range->first.toString(format) + QStringLiteral(" – ") + range->last.toString(format);
}

QList<QJsonObject> uniqueHistoryRows(const QList<QJsonObject> &rows)
{
    QSet<qint64> ids;
    QSet<QString> uuids;
    QList<QJsonObject> unique;
    for (const QJsonObject &row : rows) {
        const std::optional<qint64> id = historyRowId(row.value(u"id"));
        const QString uuid = stringOf(row.value(u"client_uuid"));
        // A skipped row leaves neither of its keys behind. After id 5 with UUID A, a row with id 5
        // and UUID B is dropped, yet a later row with id 6 and UUID B stays.
        if ((id && ids.contains(*id)) || (!uuid.isEmpty() && uuids.contains(uuid)))
            continue;
        if (id)
            ids.insert(*id);
        if (!uuid.isEmpty())
            uuids.insert(uuid);
        unique.append(row);
    }
    return unique;
}

// Works in three passes: collect the platform's keys, take the local rows and note theirs, then
// add the platform rows that those do not hide. The range filters local rows only; platform rows
// are taken as passed in.
QList<CompletedHistoryEntry> mergeCompletedHistory(const QList<QueuedSubmission> &local,
                                                   const QList<QJsonObject> &server,
                                                   const std::optional<HistoryRange> &range,
                                                   const QTimeZone &zone)
{
    QSet<qint64> serverIds;
    QSet<QString> serverUuids;
    for (const QJsonObject &row : server) {
        if (const std::optional<qint64> id = historyRowId(row.value(u"id")))
            serverIds.insert(*id);
        const QString uuid = stringOf(row.value(u"client_uuid"));
        if (!uuid.isEmpty())
            serverUuids.insert(uuid);
    }
    // The range's local days as instants, found once: thousands of stored
    // pre-starts are compared, not converted.
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 until = std::numeric_limits<qint64>::max();
    if (range) {
        from = range->first.startOfDay(zone).toMSecsSinceEpoch();
        until = range->last.addDays(1).startOfDay(zone).toMSecsSinceEpoch();
    }
    QList<CompletedHistoryEntry> entries;
    entries.reserve(local.size() + server.size());
    QSet<qint64> shownIds;
    QSet<QString> shownUuids;
    for (const QueuedSubmission &submission : local) {
        const qint64 at = submission.completedAt.toMSecsSinceEpoch();
        // `until` is the start of the day after the range, so that instant is already outside.
        if (at < from || at >= until)
            continue;
        // Only an uploaded submission gives way to the platform's row, by server id or by client
        // UUID. A pending one with a matching UUID stays and hides that row in the next loop.
        const bool held = submission.state == QueueState::uploaded
            && ((submission.serverId && serverIds.contains(*submission.serverId))
                || serverUuids.contains(submission.clientUuid));
        if (held)
            continue;
        if (!server.isEmpty()) {
            if (submission.serverId)
                shownIds.insert(*submission.serverId);
            shownUuids.insert(submission.clientUuid);
        }
        entries.append({submission.completedAt, submission, {}});
    }
    for (const QJsonObject &row : server) {
        const std::optional<qint64> id = historyRowId(row.value(u"id"));
        const QString uuid = stringOf(row.value(u"client_uuid"));
        if ((id && shownIds.contains(*id)) || (!uuid.isEmpty() && shownUuids.contains(uuid)))
            continue;
        QDateTime at = instantOf(stringOf(row.value(u"start_datetime")));
        // An unreadable start becomes the epoch, so the row keeps a valid sort key and falls
        // behind anything later than 1970.
        if (!at.isValid())
            at = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
        entries.append({at, std::nullopt, row});
    }
    // Newest first, by instants read once.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(std::size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        order.emplace_back(entries[i].at.toMSecsSinceEpoch(), i);
    // Sorting pairs of instant and index leaves the entries in place until the order is known.
    // Equal instants keep their order, local rows ahead of platform rows.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<CompletedHistoryEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto &[at, index] : order)
        sorted.append(std::move(entries[index]));
    return sorted;
}
