/*
 * Turns a history into a file or an emailed report. CSV is built locally on a background worker,
 * while a timer carries progress out and cancellation in; PDF, Excel and email go through the
 * platform, which receives the finished rows of a trips report. That report comes with the request
 * or is built from trip summaries, which are polled until they are ready. Downloads of both kinds
 * end in _save, which offers the bytes to the host first and falls back to a local folder. An
 * empty result means that nothing was saved or that the export is no longer wanted; problems the
 * user should read are thrown as exceptions.
 */
#include "app/history/exports/history_exports.h"

#include "app/history/controls/history_time_format.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_history_endpoints.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/foundation/background_task.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QVariantMap>

#include <qcoro/qcorotimer.h>

#include <set>

using namespace Qt::StringLiterals;

namespace {

const QString kChannel = u"corvessen/map_files"_s;
const QString kExportPath = u"/map-view/trips-export/"_s;

// The shortest text that reads back as the same double; a whole number
// keeps ".0".
QString numberText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Matches digits alone: "51" becomes "51.0", while "51.5" and text with an exponent stay as
    // they are.
    static const QRegularExpression whole(u"^-?\\d+$"_s);
    if (whole.match(text).hasMatch())
        text += u".0"_s;
    return text;
}

// Null and missing members both give an empty cell. Arrays and objects are written as compact JSON
// within one cell.
QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers are written without a decimal point, so 12.0 gives "12", unlike the
        // coordinates. The limit is 2^53, up to which a double holds every whole number exactly;
        // larger values go through numberText.
        if (std::trunc(number) == number && std::abs(number) < 9.007199254740992e15)
            return QString::number(qint64(number));
        return numberText(number);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// Local time without a zone, to the millisecond (or microsecond).
QString localIso(HistoryInstant instant)
{
    const QDateTime local = HistoryTimeFormat::localDateTime(instant);
    QString text = local.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    // The three digits below the millisecond. C++ keeps the sign in a remainder, so instants
    // before 1970 need the shift: -1 % 1000 is -1, and adding 1000 gives 999. A remainder of 7 is
    // appended as "007".
    const qint64 micros = ((instant.time_since_epoch().count() % 1000) + 1000) % 1000;
    if (micros != 0)
        text += u"%1"_s.arg(micros, 3, 10, QChar(u'0'));
    return text;
}

// The reference is preferred, with the name as the fallback. Everything outside ASCII letters,
// digits, "_" and "-" becomes "_", which keeps path separators out of file names: "Van 12/B" gives
// "Van_12_B".
QString assetPart(const LiveMapAsset &asset)
{
    QString text = asset.reference().isEmpty() ? asset.name() : asset.reference();
    for (QChar &c : text) {
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
            || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!kept)
            c = u'_';
    }
    return text;
}

// The window's first day as the screen chose it: a local date.
QString datePart(const AssetHistoryWindow &window)
{
    return HistoryTimeFormat::localDate(window.start()).toString(Qt::ISODate);
}

// A missing object, a missing key and a value of another type all give nullopt, so callers have
// one case to handle.
std::optional<QJsonObject> objectMember(const std::optional<QJsonObject> &object,
                                        const QString &key)
{
    if (!object || !object->value(key).isObject())
        return std::nullopt;
    return object->value(key).toObject();
}

} // namespace

HistoryExports::HistoryExports(LiveMapApi *api)
    : m_api(api)
{ }

// Encodes one cell. Text that a spreadsheet could take for a formula gets a leading apostrophe,
// but plain numbers are let through: "=A1" becomes "'=A1", while "-0.5" stays a number. The
// pattern allows no leading plus, so "+5" gets the apostrophe too.
QString HistoryExports::_csv(const QString &text)
{
    static const QRegularExpression decimal(u"^-?\\d+(\\.\\d+)?([eE][-+]?\\d+)?$"_s);
    QString cell = text;
    const bool formula = !cell.isEmpty()
        && (cell.front() == u'=' || cell.front() == u'+' || cell.front() == u'@'
            || cell.front() == u'-' || cell.front() == u'\t' || cell.front() == u'\r');
    if (formula && !decimal.match(cell).hasMatch())
        cell.prepend(u'\'');
    // Inner quotes are doubled and every cell is quoted, so commas and line breaks in a value do
    // not split it.
    cell.replace(u"\""_s, u"\"\""_s);
    return u'"' + cell + u'"';
}

double HistoryCsvProgress::fraction() const
{
    // The total is 0 until csv has set it, and stays 0 for a history without records; the fraction
    // is then 0 instead of a division by zero.
    const qsizetype steps = total.load();
    return steps > 0 ? std::min(1.0, double(done.load()) / double(steps)) : 0.0;
}

// Gives nullopt only when cancelled. A history without records still gives a header row.
std::optional<QByteArray> HistoryExports::csv(const AssetHistory &history,
                                              HistoryCsvProgress *progress)
{
    // Each record is a step twice: its properties read, then its row.
    const auto step = [progress] {
        // Without a progress object there is nothing to count and no way to cancel.
        if (!progress)
            return true;
        // Relaxed order is enough, because the counter and the flag stand alone and no other data
        // is read on the strength of them.
        progress->done.fetch_add(1, std::memory_order_relaxed);
        return !progress->cancelled.load(std::memory_order_relaxed);
    };
    if (progress)
        progress->total = 2 * qsizetype(history.records().size());
    // The columns are the union of all records' property names, each once and sorted. One record
    // with speed and fuel and another with fuel and odometer give fuel, odometer, speed. This is
    // why all properties are read before the first row is written.
    std::set<QString> keys;
    QList<QJsonObject> properties;
    properties.reserve(qsizetype(history.records().size()));
    for (const AssetHistoryRecord &record : history.records()) {
        properties.append(record.properties());
        for (auto it = properties.last().begin(); it != properties.last().end(); ++it)
            keys.insert(it.key());
        if (!step())
            return std::nullopt;
    }
    // The fixed columns come first, and each row below has to fill its cells in this same order.
    QStringList header {u"Time"_s, u"Event"_s, u"Latitude"_s, u"Longitude"_s};
    header.append(QStringList(keys.begin(), keys.end()));
    QStringList rows;
    rows.reserve(properties.size() + 1);
    const auto rowOf = [](const QStringList &cells) {
        QStringList encoded;
        encoded.reserve(cells.size());
        for (const QString &cell : cells)
            encoded.append(_csv(cell));
        return encoded.join(u',');
    };
    rows.append(rowOf(header));
    qsizetype index = 0;
    for (const AssetHistoryRecord &record : history.records()) {
        // The properties were stored in record order in the first pass, so a running index pairs
        // them up again.
        const QJsonObject &values = properties.at(index++);
        QStringList cells {localIso(record.time()), record.eventLabel(),
                           record.latitude() ? numberText(*record.latitude()) : QString(),
                           record.longitude() ? numberText(*record.longitude()) : QString()};
        // A record without this property still gets an empty cell, which keeps the later columns
        // aligned.
        for (const QString &key : keys)
            cells.append(valueText(values.value(key)));
        rows.append(rowOf(cells));
        if (!step())
            return std::nullopt;
    }
    // The byte order mark lets spreadsheet programs recognise UTF-8. CRLF stands between the rows,
    // with none after the last.
    return (QString(QChar(0xFEFF)) + rows.join(u"\r\n"_s)).toUtf8();
}

QString HistoryExports::csvFileName(const LiveMapAsset &asset, const AssetHistoryWindow &window)
{
    return u"history_"_s + assetPart(asset) + u'_' + datePart(window) + u".csv"_s;
}

// Only "excel" gives .xlsx; any other format ends in .pdf.
QString HistoryExports::reportFileName(const LiveMapAsset &asset, const AssetHistoryWindow &window,
                                       const QString &format)
{
    return u"trips_"_s + assetPart(asset) + u'_' + datePart(window)
        + (format == u"excel" ? u".xlsx"_s : u".pdf"_s);
}

QString HistoryExports::_time(HistoryInstant instant)
{
    return HistoryTimeFormat::localDateTime(instant).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Numbers the copies from 2: if "trips.pdf" and "trips (2).pdf" exist, the result is "trips
// (3).pdf".
QString HistoryExports::unusedPath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    // A dot in first place starts no extension, so for ".csv" the whole name is the stem and the
    // number goes after it.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int copy = 2;; ++copy) {
        const QString candidate = dir.filePath(u"%1 (%2)%3"_s.arg(stem).arg(copy).arg(extension));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Gives the message to show, or nullopt when the host took the call but did not answer with a
// string.
QCoro::Task<std::optional<QString>> HistoryExports::_save(QString name, QByteArray bytes)
{
    MethodChannel channel(kChannel);
    const QVariantMap arguments {{u"name"_s, name}, {u"bytes"_s, bytes}};
    QVariant reply;
    bool hosted = true;
    try {
        reply = co_await channel.invokeMethod(u"save"_s, arguments);
    } catch (const MissingPluginException &) {
        // The fallback has to suspend too, and C++ allows no co_await inside a catch block, so the
        // handler only leaves a flag.
        hosted = false;
    }
    if (hosted) {
        if (reply.typeId() != QMetaType::QString)
            co_return std::nullopt;
        co_return u"Saved "_s + reply.toString();
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Creating the folder, finding a free name and writing all happen on the worker, which keeps
    // slow disks off the calling thread. The path comes back because the name may have gained a
    // number.
    QCoro::Task<QString> writing = runInBackground(
        backgroundWorkers(), [folder, name = std::move(name), bytes = std::move(bytes)] {
            QDir().mkpath(folder);
            const QString path = unusedPath(folder, name);
            saveHistoryExport(bytes, path);
            return path;
        });
    const QString path = co_await std::move(writing);
    co_return u"Saved "_s + path;
}

QCoro::Task<QString> HistoryExports::timeZoneLabel()
{
    MethodChannel channel(kChannel);
    QVariant reply;
    try {
        reply = co_await channel.invokeMethod(u"timeZone"_s);
    } catch (const MissingPluginException &) { }
    // Without a host the reply stays invalid, and the system's own abbreviation for the current
    // time is used instead.
    if (reply.typeId() == QMetaType::QString && !reply.toString().isEmpty())
        co_return reply.toString();
    co_return QDateTime::currentDateTime().timeZoneAbbreviation();
}

QCoro::Task<std::optional<QString>> HistoryExports::exportHistory(HistoryExportRequest request)
{
    if (request.format == u"csv") {
        std::optional<QString> saved = co_await records(std::move(request));
        co_return saved;
    }
    std::optional<QString> result = co_await report(std::move(request));
    co_return result;
}

QCoro::Task<std::optional<QString>> HistoryExports::records(HistoryExportRequest request)
{
    // Shared by the timer callback and the worker, so it stays alive for whichever lets go last.
    const auto progress = std::make_shared<HistoryCsvProgress>();
    // Polled rather than signalled from the worker: the screen hears how
    // far it has come, and the worker hears that it went stale.
    QTimer poll;
    poll.setInterval(kProgressInterval);
    // The request is captured by reference; it lives in this coroutine's frame, as the timer does,
    // and outlasts it. stillWanted is asked here and not on the worker, which sees only the atomic
    // flag.
    QObject::connect(&poll, &QTimer::timeout, [&request, progress] {
        if (!request.stillWanted())
            progress->cancelled = true;
        else if (request.onProgress)
            request.onProgress(progress->fraction());
    });
    poll.start();
    // The worker gets its own copy of the history, so it does not depend on this frame.
    QCoro::Task<std::optional<QByteArray>> building
        = runInBackground(backgroundWorkers(), [history = request.history, progress] {
              return csv(history, progress.get());
          });
    const std::optional<QByteArray> bytes = co_await std::move(building);
    // Stopped before the save below suspends, otherwise the timer would go on reporting during it.
    poll.stop();
    if (!bytes || !request.stillWanted())
        co_return std::nullopt;
    // A short build can finish between two polls, so the end is reported explicitly.
    if (request.onProgress)
        request.onProgress(1);
    const QString name = csvFileName(request.asset, request.window);
    std::optional<QString> saved = co_await _save(name, *bytes);
    co_return saved;
}

// Waits for summaries in the state "ready". nullopt means the export is no longer wanted;
// summaries still pending after the last pass are returned as they are, and report turns them into
// a message.
QCoro::Task<std::optional<QJsonObject>>
HistoryExports::readySummaries(const HistoryExportRequest &request,
                               std::optional<QJsonObject> summaries)
{
    // Guarded, because the api may be destroyed during a fetch or a pause; each pass tests it
    // before use.
    const QPointer<LiveMapApi> api = m_api;
    for (int pass = 0; pass < kSummaryPasses; ++pass) {
        // Summaries that came ready with the request need no fetch at all.
        if (summaries && summaries->value(u"state") == u"ready"_s)
            break;
        if (!request.stillWanted())
            co_return std::nullopt;
        if (!api)
            throw LiveMapException(u"Trip summaries are unavailable. Refresh and try again."_s);
        const QStringList sections {u"trips"_s};
        const QJsonObject reply
            = co_await fetchMapAnalysis(*api, request.asset.id(), request.window, sections);
        summaries = objectMember(reply, u"trips"_s);
        const QString state = summaries ? summaries->value(u"state").toString() : QString();
        if (state == u"ready")
            break;
        // Any state but "ready" and "pending" is final, including a reply without trips, whose
        // state reads as empty. The platform's message is preferred when it has one.
        if (state != u"pending") {
            const QJsonValue message = summaries ? summaries->value(u"message") : QJsonValue();
            throw LiveMapException(
                message.isString() && !message.toString().isEmpty()
                    ? message.toString()
                    : u"Trip summaries are unavailable. Refresh and try again."_s);
        }
        // No pause after the last pass: three passes would mean three fetches and two pauses.
        if (pass + 1 < kSummaryPasses)
            co_await QCoro::sleepFor(m_pollInterval);
    }
    co_return summaries.value_or(QJsonObject());
}

QCoro::Task<std::optional<QString>> HistoryExports::report(HistoryExportRequest request)
{
    const QPointer<LiveMapApi> api = m_api;
    const QString timeZone = co_await timeZoneLabel();
    std::optional<QJsonObject> summaries = objectMember(request.analysis, u"trips"_s);
    // With a report in the request the summaries are not needed and may be empty, so the code
    // below reads them only when there is none.
    if (!request.report) {
        summaries = co_await readySummaries(request, summaries);
        if (!summaries)
            co_return std::nullopt;
    }
    if (!request.stillWanted())
        co_return std::nullopt;
    if (!request.report && summaries->value(u"state") != u"ready"_s)
        throw LiveMapException(
            u"Trip summaries are still being prepared. Try exporting again shortly."_s);
    // A missing "truncated" member reads as false.
    const bool truncated
        = request.report ? request.report->truncated() : summaries->value(u"truncated").toBool();
    if (truncated)
        throw LiveMapException(u"This range has too many trips for one report. Select a "
                               "shorter date range before exporting."_s);
    const HistoryTripsStopsReport report
        = request.report ? *request.report : HistoryTripsStopsReport(request.history, summaries);
    // The rows are made here with the labels, unit and filter of the request, so the platform
    // receives them finished.
    const QJsonArray rows
        = report.exportRows(request.locationLabels, request.kilometres, request.stopsOnly);
    if (rows.isEmpty())
        throw LiveMapException(u"There are no trips or stops to export in this range. You can "
                               "still save the raw CSV records."_s);
    // The address, not the format, decides between sending and downloading. For "email" the body
    // carries the chosen attachment format instead.
    const bool email = request.emailAddress.has_value();
    QJsonObject body {
        {u"asset_id"_s, request.asset.id()},
        {u"rows"_s, rows},
        {u"range_label"_s, _time(request.window.start()) + u" – "_s + _time(request.window.end())},
        {u"timezone_label"_s, timeZone},
        {u"distance_unit"_s, request.kilometres ? u"km"_s : u"mi"_s},
        {u"summary"_s, report.summary()},
        {u"stops_only"_s, request.stopsOnly},
        {u"format"_s, request.format == u"email" ? request.emailFormat : request.format},
        {u"action"_s, email ? u"email"_s : u"download"_s},
    };
    if (email)
        body.insert(u"email_to"_s, *request.emailAddress);
    // The awaits above may have outlasted the api, so it is tested again just before use.
    if (!api)
        throw LiveMapException(u"Could not reach the platform."_s);
    if (email) {
        co_await api->postJson(kExportPath, body);
        co_return u"Report sent to "_s + *request.emailAddress;
    }
    const QByteArray file = co_await exportHistoryReport(*api, body);
    // Asked again after the download, so that an outdated export does not leave a file behind.
    if (!request.stillWanted())
        co_return std::nullopt;
    const QString name = reportFileName(request.asset, request.window, request.format);
    std::optional<QString> saved = co_await _save(name, file);
    co_return saved;
}
