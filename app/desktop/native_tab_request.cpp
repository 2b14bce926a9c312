/*
 * Encodes tab requests as JSON and rebuilds them from it, checking types, lengths, ids, dates and
 * combinations of members on the way in. Small readers at the top treat a null member like an
 * absent one and throw with the message their caller passes. History and pre-start requests are
 * built through constructors that check the values again, while map, maintenance and asset-control
 * requests are plain structs checked just in fromJson. Instants are held in microseconds and
 * written in UTC, but a history day is a local date, so the two meet only through localDateOf.
 * Optional members are written only when set.
 */
#include "app/desktop/native_tab_request.h"

#include "app/workspace/workspace_exception.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <algorithm>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr qint64 kMaxRecordId = 2147483647;
constexpr int kMinHistoryYear = 2000;
constexpr int kMaxHistoryYear = 2200;
// Leaves room for the longest form parseInstant takes: date, time, nine fraction digits and an
// offset come to 35 characters.
constexpr qsizetype kMaxDateTimeLength = 40;
// 366 days: a leap year's whole history, no more.
constexpr microseconds kMaxHistorySpan {31622400000000};

const QString kSeparator = QStringLiteral(" \u00B7 ");

// ---- JSON members -------------------------------------------------------

bool isPresent(const QJsonObject &json, const QString &key)
{
    // A missing key yields an undefined value, so both tests are needed to treat a missing member
    // and an explicit null alike.
    const QJsonValue value = json.value(key);
    return !value.isUndefined() && !value.isNull();
}

// Checks names only: a known key with a null or wrongly typed value passes here and is left to the
// member's own reader.
bool hasOnlyKeys(const QJsonObject &json, const QSet<QString> &allowed)
{
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        if (!allowed.contains(it.key()))
            return false;
    }
    return true;
}

bool hasControlCharacter(const QString &text)
{
    // The first range includes tab and line feed, so free texts are single-line. An ordinary space
    // (0x20) lies just outside it and is accepted.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

// Free texts: 1 to maxLength UTF-16 code units, no control characters.
bool satisfiesTextRule(const QString &text, qsizetype maxLength)
{
    return !text.isEmpty() && text.size() <= maxLength && !hasControlCharacter(text);
}

// A text made only of spaces satisfies the text rule, so refusing it has to be asked for
// separately. The trimmed copy serves that test alone; the text is returned with its spaces.
enum class Blank { allowed, refused };

// None when the member is absent or null; otherwise it must be a free text
// (not blank, when so asked), else `message` is thrown.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key,
                                    qsizetype maxLength, const QString &message,
                                    Blank blank = Blank::allowed)
{
    if (!isPresent(json, key))
        return std::nullopt;
    const QJsonValue value = json.value(key);
    // A value of another type turns into an empty string here, which is why the type is tested as
    // well as the text.
    const QString text = value.toString();
    if (!value.isString() || !satisfiesTextRule(text, maxLength)
        || (blank == Blank::refused && text.trimmed().isEmpty()))
        throw WorkspaceFormatException(message);
    return text;
}

// Builds on optionalText so that an absent member and a malformed one fail with the same message.
QString requiredText(const QJsonObject &json, const QString &key, qsizetype maxLength,
                     const QString &message, Blank blank = Blank::allowed)
{
    auto text = optionalText(json, key, maxLength, message, blank);
    if (!text)
        throw WorkspaceFormatException(message);
    return *text;
}

// None when absent or null; a platform record id otherwise, else `message`.
std::optional<QString> optionalRecordId(const QJsonObject &json, const QString &key,
                                        const QString &message)
{
    if (!isPresent(json, key))
        return std::nullopt;
    const QJsonValue value = json.value(key);
    if (!value.isString() || !isPlatformRecordId(value.toString()))
        throw WorkspaceFormatException(message);
    return value.toString();
}

// ---- Instants -------------------------------------------------------------

QDateTime utcDateTime(HistoryInstant instant)
{
    // Rounds down rather than towards zero, which matters before 1970: -1 microsecond becomes -1
    // millisecond, leaving a remainder of 999 microseconds for formatInstant instead of a negative
    // one.
    const auto ms = std::chrono::floor<milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

// The date depends on the computer's time zone: 2024-03-09T20:00Z is 9 March in UTC but 10 March
// at +10:00. Days of history requests are compared in this form.
QDate localDateOf(HistoryInstant instant)
{
    const auto ms = std::chrono::floor<milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::LocalTime).date();
}

bool hasHistoryYear(HistoryInstant instant)
{
    // The year is taken in UTC, so the verdict does not change with the local zone. Both limits
    // are included.
    const int year = utcDateTime(instant).date().year();
    return year >= kMinHistoryYear && year <= kMaxHistoryYear;
}

// ISO-8601 in UTC with milliseconds, and microseconds only when there are some.
QString formatInstant(HistoryInstant instant)
{
    const auto sinceEpoch = instant.time_since_epoch();
    // What is left after whole milliseconds, from 0 to 999 because of the rounding down.
    const qint64 subMillisecond
        = (sinceEpoch - std::chrono::floor<milliseconds>(sinceEpoch)).count();
    // The three extra digits continue the fraction directly, so they need their zero padding:
    // 5.000007 seconds ends in "05.000007Z". Without the padding it would end in "05.0007Z" and
    // read back as 700 microseconds.
    QString text = utcDateTime(instant).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (subMillisecond != 0)
        text += QStringLiteral("%1").arg(subMillisecond, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

// A date with an optional time (seconds and fraction optional) and an
// optional "Z" or ±HH:MM; without a zone the time is local.
std::optional<HistoryInstant> parseInstant(const QString &text)
{
    // Minutes require hours, seconds require minutes, and a fraction requires seconds. The zone
    // stands outside the time group, so "2024-03-09Z" matches too.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{1,9}))?)?)?"
                       "(Z|[+-][0-9]{2}:[0-9]{2})?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // Groups that did not take part capture an empty string, which converts to 0, so a date alone
    // means midnight.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    // The pattern only counts digits; this refuses values such as 30 February, hour 24 or second
    // 60.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Brings the fraction to exactly six digits, that is, microseconds: "5" becomes 500000, an
    // absent fraction becomes 0, and "123456789" is cut to 123456 without rounding.
    const qint64 fraction
        = match.captured(7).leftJustified(6, QLatin1Char('0')).left(6).toLongLong();

    const QString zone = match.captured(8);
    qint64 epochMs = 0;
    if (zone.isEmpty()) {
        epochMs = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    } else {
        epochMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
        if (zone != QLatin1String("Z")) {
            // The clock reading was first taken as UTC, so the offset is subtracted: 10:00+02:00
            // gives 120 minutes and ends as 08:00 UTC, while 10:00-02:00 ends as 12:00.
            const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
            const int minutes = zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt();
            epochMs -= sign * qint64(minutes) * 60 * 1000;
        }
    }
    // epochMs holds whole seconds, so the fraction is added once here and counts forward even for
    // instants before 1970.
    return HistoryInstant(microseconds(epochMs * 1000 + fraction));
}

// ---- History ------------------------------------------------------------

const QString kInvalidHistoryRequest = QStringLiteral("Invalid native history tab request.");

// Signals failure with an invalid QDate instead of throwing, so the caller must test isValid and
// choose the message.
QDate parseHistoryDay(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(),
                    match.captured(3).toInt());
    // The day is written out again and compared, so an accepted text is exactly the form that
    // toJson produces.
    if (!day.isValid() || day.year() < kMinHistoryYear || day.year() > kMaxHistoryYear
        || day.toString(Qt::ISODate) != text)
        return {};
    return day;
}

// The caller must know the bluetooth flag before this call, because it lifts the limit on the
// interval's length.
std::optional<AssetHistoryWindow> readHistoryWindow(const QJsonObject &json, bool bluetooth)
{
    const QString message = QStringLiteral("Invalid history interval.");
    if (!isPresent(json, QStringLiteral("window")))
        return std::nullopt;
    const QJsonValue value = json.value(QStringLiteral("window"));
    if (!value.isObject())
        throw WorkspaceFormatException(message);
    // A "window" object without one of its ends fails here too: the missing value is no string, so
    // no instant is set. The length is checked before the pattern runs.
    const auto readEnd = [&](const QString &key) {
        const QJsonValue end = value.toObject().value(key);
        std::optional<HistoryInstant> instant;
        if (end.isString() && end.toString().size() <= kMaxDateTimeLength)
            instant = parseInstant(end.toString());
        if (!instant)
            throw WorkspaceFormatException(message);
        return *instant;
    };
    const HistoryInstant start = readEnd(QStringLiteral("start"));
    const HistoryInstant end = readEnd(QStringLiteral("end"));
    // An interval of zero length is accepted, and so is one of exactly 366 days; one microsecond
    // more is refused unless the history is bluetooth.
    if (end < start || (!bluetooth && end - start > kMaxHistorySpan))
        throw WorkspaceFormatException(message);
    return AssetHistoryWindow::range(start, end);
}

std::optional<HistoryInstant> readHistoryCursor(const QJsonObject &json,
                                                const std::optional<AssetHistoryWindow> &window)
{
    // A cursor must name its zone, although parseInstant would take local time: "2024-03-09T10:00"
    // is accepted as the end of a window but refused as a cursor. This keeps a stored cursor at
    // the same instant when the local zone changes.
    static const QRegularExpression zonePattern(QStringLiteral("(Z|[+-][0-9]{2}:[0-9]{2})$"));
    if (!isPresent(json, QStringLiteral("cursor")))
        return std::nullopt;
    const QJsonValue value = json.value(QStringLiteral("cursor"));
    const QString text = value.toString();
    std::optional<HistoryInstant> cursor;
    if (value.isString() && text.size() <= kMaxDateTimeLength && zonePattern.match(text).hasMatch())
        cursor = parseInstant(text);
    // Without a window nothing is compared with the day here; fromJson derives the day from the
    // cursor instead.
    if (!cursor || !hasHistoryYear(*cursor) || (window && !window->contains(*cursor)))
        throw WorkspaceFormatException(QStringLiteral("Invalid history cursor."));
    return cursor;
}

HistoryPanelType readHistoryPanel(const QJsonObject &json)
{
    // Uses contains rather than isPresent, so only a missing key selects the gauges. An explicit
    // null goes on to the type test below and throws.
    if (!json.contains(QStringLiteral("initial_panel")))
        return HistoryPanelType::gauges;
    const auto panel
        = historyPanelTypeFromName(json.value(QStringLiteral("initial_panel")).toString());
    if (!json.value(QStringLiteral("initial_panel")).isString() || !panel)
        throw WorkspaceFormatException(QStringLiteral("Invalid history view."));
    return *panel;
}

} // namespace

bool isPlatformRecordId(const QString &text)
{
    // Ten digits at most fit easily in 64 bits, so the conversion cannot overflow before the limit
    // is compared. "2147483648" matches the pattern and fails on the limit; "0" and "007" fail on
    // the pattern.
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    return pattern.match(text).hasMatch() && text.toLongLong() <= kMaxRecordId;
}

// ---- Map ------------------------------------------------------------------

QJsonObject NativeMapTabRequest::toJson() const
{
    QJsonObject json;
    if (assetId)
        json.insert(QStringLiteral("asset_id"), *assetId);
    // A list that is set but empty is written as an empty array and reads back as set, which keeps
    // it distinct from no list at all.
    if (assetIds)
        json.insert(QStringLiteral("asset_ids"), QJsonArray::fromStringList(*assetIds));
    if (clientId)
        json.insert(QStringLiteral("client_id"), *clientId);
    if (siteId)
        json.insert(QStringLiteral("site_id"), *siteId);
    if (assetLabel)
        json.insert(QStringLiteral("asset_label"), *assetLabel);
    if (view)
        json.insert(QStringLiteral("view"), view->toJson());
    return json;
}

NativeMapTabRequest NativeMapTabRequest::fromJson(const QJsonObject &json)
{
    const QString invalidTab = QStringLiteral("Invalid map tab.");
    static const QSet<QString> keys {QStringLiteral("asset_id"),    QStringLiteral("asset_ids"),
                                     QStringLiteral("client_id"),   QStringLiteral("site_id"),
                                     QStringLiteral("asset_label"), QStringLiteral("view")};
    if (!hasOnlyKeys(json, keys))
        throw WorkspaceFormatException(invalidTab);
    // Both are looked up before any field is read because the rules below exclude combinations of
    // members. A null member does not count as present, so it conflicts with nothing.
    const bool hasAssetId = isPresent(json, QStringLiteral("asset_id"));
    const bool hasSiteId = isPresent(json, QStringLiteral("site_id"));

    NativeMapTabRequest request;
    if (isPresent(json, QStringLiteral("asset_ids"))) {
        const QJsonValue list = json.value(QStringLiteral("asset_ids"));
        if (!list.isArray() || hasAssetId || hasSiteId)
            throw WorkspaceFormatException(QStringLiteral("Invalid map asset selection."));
        QStringList ids;
        for (const QJsonValue &entry : list.toArray()) {
            if (!entry.isString() || !isPlatformRecordId(entry.toString()))
                throw WorkspaceFormatException(QStringLiteral("Invalid map asset selection."));
            // For example, "7", "3", "7" becomes "7", "3". The order of the remaining ids is kept
            // and therefore shows in the encoding.
            if (!ids.contains(entry.toString()))
                ids.append(entry.toString());
        }
        request.assetIds = ids;
    }

    // Ten characters is the longest record id. A longer text fails with the general tab message; a
    // short one that is no record id fails with the site message below.
    request.siteId = optionalText(json, QStringLiteral("site_id"), 10, invalidTab);
    if (request.siteId
        && (!isPlatformRecordId(*request.siteId) || hasAssetId
            || !isPresent(json, QStringLiteral("client_id"))))
        throw WorkspaceFormatException(QStringLiteral("Invalid map site scope."));

    // The shape of the view is tested before the remaining texts are read, so its message comes
    // first when several members are bad. Its contents are parsed last.
    const bool hasView = isPresent(json, QStringLiteral("view"));
    if (hasView && !json.value(QStringLiteral("view")).isObject())
        throw WorkspaceFormatException(QStringLiteral("Invalid saved map view."));

    // A single asset id is a free text of up to 128 units, unlike the entries of "asset_ids" and
    // the site id, which must be record ids.
    request.assetId = optionalText(json, QStringLiteral("asset_id"), 128, invalidTab);
    request.clientId = optionalText(json, QStringLiteral("client_id"), 128, invalidTab);
    request.assetLabel = optionalText(json, QStringLiteral("asset_label"), 512, invalidTab);
    if (hasView)
        request.view = MapViewPreferences::fromJson(json.value(QStringLiteral("view")).toObject());
    return request;
}

// ---- History --------------------------------------------------------------

NativeHistoryTabRequest::NativeHistoryTabRequest(const QString &assetId, const QString &assetLabel,
                                                 std::optional<QString> clientId, QDate day,
                                                 NativeHistoryTabOptions options)
    : m_assetId(assetId)
    , m_assetLabel(assetLabel.trimmed())
    , m_clientId(std::move(clientId))
    , m_day(day)
    , m_options(std::move(options))
{
    static const QSet<QString> providers {QStringLiteral("mapbox"), QStringLiteral("apple"),
                                          QStringLiteral("google")};
    // Has to come after the trim in the initialiser list: a label of spaces only is empty by now
    // and gives way to the id.
    if (m_assetLabel.isEmpty())
        m_assetLabel = m_assetId;
    if (m_assetId.trimmed().isEmpty() || !m_day.isValid()
        || !providers.contains(m_options.provider))
        throw WorkspaceArgumentException(kInvalidHistoryRequest);
    const auto &cursor = m_options.initialCursor;
    if (!cursor)
        return;
    // With a window, the window alone decides and the cursor may fall on another day than m_day.
    // Without one, the cursor's local date must equal m_day.
    const bool placed = m_options.initialWindow ? m_options.initialWindow->contains(*cursor)
                                                : localDateOf(*cursor) == m_day;
    if (!hasHistoryYear(*cursor) || !placed)
        throw WorkspaceArgumentException(kInvalidHistoryRequest);
}

NativeHistoryTabRequest NativeHistoryTabRequest::withWindow(const AssetHistoryWindow &window) const
{
    NativeHistoryTabOptions options = m_options;
    options.initialWindow = window;
    // The cursor has to go before the constructor runs, since the constructor throws for a cursor
    // outside the window.
    if (options.initialCursor && !window.contains(*options.initialCursor))
        options.initialCursor.reset();
    return NativeHistoryTabRequest(m_assetId, m_assetLabel, m_clientId, localDateOf(window.start()),
                                   options);
}

NativeHistoryTabRequest NativeHistoryTabRequest::withPanel(HistoryPanelType panel) const
{
    NativeHistoryTabOptions options = m_options;
    options.initialPanel = panel;
    return NativeHistoryTabRequest(m_assetId, m_assetLabel, m_clientId, m_day, options);
}

QString NativeHistoryTabRequest::title() const
{
    // Day, month and year without padding, so 9 March 2024 reads "9/3/2024". The label is joined
    // outside the arg calls; a label containing "%1" would otherwise be taken for a placeholder.
    return m_assetLabel + kSeparator
        + QStringLiteral("%1/%2/%3").arg(m_day.day()).arg(m_day.month()).arg(m_day.year());
}

QJsonObject NativeHistoryTabRequest::toJson() const
{
    QJsonObject json {
        {QStringLiteral("asset_id"), m_assetId},
        {QStringLiteral("asset_label"), m_assetLabel},
        {QStringLiteral("day"), m_day.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("provider"), m_options.provider},
        {QStringLiteral("satellite"), m_options.satellite},
        {QStringLiteral("dark_map"), m_options.darkMap},
        {QStringLiteral("initial_panel"), historyPanelTypeName(m_options.initialPanel)}};
    // Written only when true, since fromJson reads a missing member as false.
    if (m_options.bluetoothHistory)
        json.insert(QStringLiteral("bluetooth_history"), true);
    if (m_clientId)
        json.insert(QStringLiteral("client_id"), *m_clientId);
    // formatInstant ends in "Z", which satisfies the zone that readHistoryCursor demands.
    if (m_options.initialCursor)
        json.insert(QStringLiteral("cursor"), formatInstant(*m_options.initialCursor));
    if (m_options.mapboxStyle)
        json.insert(QStringLiteral("mapbox_style"), *m_options.mapboxStyle);
    if (const auto &window = m_options.initialWindow)
        json.insert(QStringLiteral("window"),
                    QJsonObject {{QStringLiteral("start"), formatInstant(window->start())},
                                 {QStringLiteral("end"), formatInstant(window->end())}});
    return json;
}

NativeHistoryTabRequest NativeHistoryTabRequest::fromJson(const QJsonObject &json)
{
    const QString invalidTab = QStringLiteral("Invalid history tab.");
    const QString dayText
        = requiredText(json, QStringLiteral("day"), 10, invalidTab, Blank::refused);
    const QDate day = parseHistoryDay(dayText);
    // These two flags must be real booleans; absent, null or a text such as "true" throws with the
    // date message.
    if (!day.isValid() || !json.value(QStringLiteral("satellite")).isBool()
        || !json.value(QStringLiteral("dark_map")).isBool())
        throw WorkspaceFormatException(QStringLiteral("Invalid history date."));

    NativeHistoryTabOptions options;
    // More lenient than the flags above: whatever is not the JSON value true counts as false. The
    // order of these lines matters, as the flag sets the window's limit and the window then bounds
    // the cursor.
    options.bluetoothHistory = json.value(QStringLiteral("bluetooth_history")) == QJsonValue(true);
    options.initialWindow = readHistoryWindow(json, options.bluetoothHistory);
    options.initialCursor = readHistoryCursor(json, options.initialWindow);
    options.initialPanel = readHistoryPanel(json);

    const QString assetId
        = requiredText(json, QStringLiteral("asset_id"), 128, invalidTab, Blank::refused);
    const QString assetLabel
        = requiredText(json, QStringLiteral("asset_label"), 512, invalidTab, Blank::refused);
    const auto clientId
        = optionalText(json, QStringLiteral("client_id"), 128, invalidTab, Blank::refused);
    options.provider
        = requiredText(json, QStringLiteral("provider"), 16, invalidTab, Blank::refused);
    options.mapboxStyle
        = optionalText(json, QStringLiteral("mapbox_style"), 128, invalidTab, Blank::refused);
    options.satellite = json.value(QStringLiteral("satellite")).toBool();
    options.darkMap = json.value(QStringLiteral("dark_map")).toBool();

    // The cursor overrides the stored day because local dates shift with the zone. A request saved
    // in UTC with day 9 March and cursor 2024-03-09T20:00Z, read at +10:00, has its cursor on 10
    // March; keeping the stored day without a window would make the constructor throw.
    const QDate shownDay = options.initialCursor ? localDateOf(*options.initialCursor) : day;
    return NativeHistoryTabRequest(assetId, assetLabel, clientId, shownDay, options);
}

// ---- Pre-start ------------------------------------------------------------

NativePrestartTabRequest::NativePrestartTabRequest(const QString &prestartId,
                                                   const QString &assetId,
                                                   const std::optional<QString> &clientId,
                                                   const QString &assetLabel)
    : m_prestartId(prestartId)
    , m_assetId(assetId)
    , m_clientId(clientId)
    , m_assetLabel(assetLabel.trimmed())
{
    // Tests the trimmed label, so surrounding line breaks are dropped while a tab inside is
    // refused. It runs before the id checks, so a bad label is reported first.
    if (!satisfiesTextRule(m_assetLabel, 512))
        throw WorkspaceFormatException(QStringLiteral("Invalid pre-start asset label."));
    if (!isPlatformRecordId(m_prestartId) || !isPlatformRecordId(m_assetId)
        || (m_clientId && !isPlatformRecordId(*m_clientId)))
        throw WorkspaceFormatException(QStringLiteral("Invalid pre-start destination."));
}

QString NativePrestartTabRequest::title() const
{
    return QStringLiteral("Pre-start #") + m_prestartId + kSeparator + m_assetLabel;
}

QJsonObject NativePrestartTabRequest::toJson() const
{
    QJsonObject json {{QStringLiteral("prestart_id"), m_prestartId},
                      {QStringLiteral("asset_id"), m_assetId},
                      {QStringLiteral("asset_label"), m_assetLabel}};
    if (m_clientId)
        json.insert(QStringLiteral("client_id"), *m_clientId);
    return json;
}

NativePrestartTabRequest NativePrestartTabRequest::fromJson(const QJsonObject &json)
{
    static const QSet<QString> keys {QStringLiteral("prestart_id"), QStringLiteral("asset_id"),
                                     QStringLiteral("client_id"), QStringLiteral("asset_label")};
    // Only types are checked in this function; the form of the ids and the label is left to the
    // constructor, which has messages of its own.
    const auto textOrAbsent = [&json](const QString &key) {
        return !isPresent(json, key) || json.value(key).isString();
    };
    if (!hasOnlyKeys(json, keys) || !json.value(QStringLiteral("prestart_id")).isString()
        || !json.value(QStringLiteral("asset_id")).isString()
        || !textOrAbsent(QStringLiteral("client_id"))
        || !textOrAbsent(QStringLiteral("asset_label")))
        throw WorkspaceFormatException(QStringLiteral("Invalid pre-start tab metadata."));
    std::optional<QString> clientId;
    if (isPresent(json, QStringLiteral("client_id")))
        clientId = json.value(QStringLiteral("client_id")).toString();
    // The default stands in for an absent or null label only. An empty string is passed on and
    // refused by the constructor.
    const QString label = isPresent(json, QStringLiteral("asset_label"))
        ? json.value(QStringLiteral("asset_label")).toString()
        : QStringLiteral("Asset");
    return NativePrestartTabRequest(json.value(QStringLiteral("prestart_id")).toString(),
                                    json.value(QStringLiteral("asset_id")).toString(), clientId,
                                    label);
}

// ---- Maintenance ----------------------------------------------------------

QString NativeMaintenanceTabRequest::title() const
{
    return QStringLiteral("Maintenance") + kSeparator + maintenanceSectionLabel(section);
}

QJsonObject NativeMaintenanceTabRequest::toJson() const
{
    QJsonObject json {{QStringLiteral("section"), maintenanceSectionName(section)}};
    if (recordId)
        json.insert(QStringLiteral("record_id"), *recordId);
    if (clientId)
        json.insert(QStringLiteral("client_id"), *clientId);
    return json;
}

NativeMaintenanceTabRequest NativeMaintenanceTabRequest::fromJson(const QJsonObject &json)
{
    const QJsonValue sectionName = json.value(QStringLiteral("section"));
    const auto section = maintenanceSectionFromName(sectionName.toString());
    // A value that is not a string was looked up as an empty name above, so the type test refuses
    // it whatever that lookup returned.
    if (!sectionName.isString() || !section)
        throw WorkspaceFormatException(QStringLiteral("Invalid maintenance section."));
    const QString invalidRecord = QStringLiteral("Invalid maintenance record.");
    NativeMaintenanceTabRequest request;
    request.section = *section;
    // Null reads as no record. Both ids share one message, so the error does not tell which of
    // them was malformed.
    request.recordId = optionalRecordId(json, QStringLiteral("record_id"), invalidRecord);
    request.clientId = optionalRecordId(json, QStringLiteral("client_id"), invalidRecord);
    return request;
}

// ---- Asset control --------------------------------------------------------

QJsonObject NativeAssetControlTabRequest::toJson() const
{
    QJsonObject json {{QStringLiteral("scope_type"), scopeType}};
    if (scopeId)
        json.insert(QStringLiteral("scope_id"), *scopeId);
    if (assetId)
        json.insert(QStringLiteral("asset_id"), *assetId);
    return json;
}

NativeAssetControlTabRequest NativeAssetControlTabRequest::fromJson(const QJsonObject &json)
{
    static const QSet<QString> keys {QStringLiteral("scope_type"), QStringLiteral("scope_id"),
                                     QStringLiteral("asset_id")};
    static const QSet<QString> scopeTypes {QStringLiteral("all"), QStringLiteral("client"),
                                           QStringLiteral("customer"), QStringLiteral("site")};
    if (!hasOnlyKeys(json, keys))
        throw WorkspaceFormatException(QStringLiteral("Invalid Asset Control metadata."));
    const QString invalidScope = QStringLiteral("Invalid Asset Control scope.");
    const QString invalidRecord = QStringLiteral("Invalid Asset Control record.");
    const QJsonValue scopeType = json.value(QStringLiteral("scope_type"));
    if (!scopeType.isString() || !scopeTypes.contains(scopeType.toString()))
        throw WorkspaceFormatException(invalidScope);

    NativeAssetControlTabRequest request;
    request.scopeType = scopeType.toString();
    // A malformed id throws here with the record message, before its pairing with the scope type
    // is considered.
    request.scopeId = optionalRecordId(json, QStringLiteral("scope_id"), invalidRecord);
    // Throws when both sides agree: "all" with an id (true, true) or "site" without one (false,
    // false). "all" without an id and "site" with one give differing sides and pass.
    if (request.scopeId.has_value() == (request.scopeType == QLatin1String("all")))
        throw WorkspaceFormatException(invalidScope);
    request.assetId = optionalRecordId(json, QStringLiteral("asset_id"), invalidRecord);
    return request;
}
