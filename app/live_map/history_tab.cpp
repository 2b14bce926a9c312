/*
 * Describes one asset's history view as a request value, stores it as JSON, reads it back and
 * connects it to the tab registry. Stored JSON passes through fromJson(), whose helpers check the
 * window, cursor and panel, and then through the constructor, which checks the id, day, provider
 * and cursor again. withWindow() and withPanel() build new requests through that same constructor,
 * so a request cannot be made around its checks. Instants count microseconds from the epoch and
 * are written in UTC, while days are local dates, so the day of an instant depends on the
 * machine's time zone.
 */
#include "app/live_map/history_tab.h"

#include "app/workspace/native_request_json.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/native_tabs_scope.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_exception.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Both years are included. The limits hold for the stored day and the cursor; the ends of a window
// are not tested against them.
constexpr int kMinHistoryYear = 2000;
constexpr int kMaxHistoryYear = 2200;
constexpr qsizetype kMaxDateTimeLength = 40;
// 366 days: a leap year's whole history, no more.
constexpr microseconds kMaxHistorySpan {31622400000000};

// Rounding goes towards the past, not towards zero: one microsecond before the epoch becomes -1
// ms. formatInstant() relies on this for a remainder that is not negative.
QDateTime utcDateTime(HistoryInstant instant)
{
    const auto ms = std::chrono::floor<milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

// The calendar day on this machine's clock. 2024-03-09T20:00Z is 9 March in UTC but 10 March at
// +10:00.
QDate localDateOf(HistoryInstant instant)
{
    const auto ms = std::chrono::floor<milliseconds>(instant.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::LocalTime).date();
}

// The year is taken in UTC, so the answer is the same in all time zones, unlike localDateOf().
bool hasHistoryYear(HistoryInstant instant)
{
    const int year = utcDateTime(instant).date().year();
    return year >= kMinHistoryYear && year <= kMaxHistoryYear;
}

// ISO-8601 in UTC with milliseconds, and microseconds only when there are some.
QString formatInstant(HistoryInstant instant)
{
    const auto sinceEpoch = instant.time_since_epoch();
    // The remainder lies between 0 and 999. For 1500123 microseconds the floor is 1500 ms and 123
    // is left, which gives "1970-01-01T00:00:01.500123Z".
    const qint64 subMillisecond
        = (sinceEpoch - std::chrono::floor<milliseconds>(sinceEpoch)).count();
    QString text = utcDateTime(instant).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padded to three digits because it continues the fraction: 7 must be written "007", or .500
    // followed by 7 would read as 500700 microseconds.
    if (subMillisecond != 0)
        text += QStringLiteral("%1").arg(subMillisecond, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

// A date with an optional time (seconds and fraction optional) and an
// optional "Z" or ±HH:MM; without a zone the time is local.
std::optional<HistoryInstant> parseInstant(const QString &text)
{
    // Seconds need hours and minutes, and a fraction needs seconds. The zone is a group of its
    // own, so it may also follow a date without a time.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{1,9}))?)?)?"
                       "(Z|[+-][0-9]{2}:[0-9]{2})?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // Groups that did not take part are empty and convert to 0, so a date alone means midnight and
    // "12:30" means 12:30:00.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    // The pattern checks digits only; this refuses dates such as 30 February and times such as
    // 24:00.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The digits are padded or cut to six, giving microseconds: "5" becomes 500000, "123456789"
    // becomes 123456 without rounding, and no fraction becomes 0.
    const qint64 fraction
        = match.captured(7).leftJustified(6, QLatin1Char('0')).left(6).toLongLong();

    const QString zone = match.captured(8);
    qint64 epochMs = 0;
    if (zone.isEmpty()) {
        epochMs = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    } else {
        epochMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
        if (zone != QLatin1String("Z")) {
            const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
            const int minutes = zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt();
            // The offset is taken away to reach UTC: 12:00+10:30 is 630 minutes ahead and gives
            // 01:30Z. A negative sign turns this into an addition.
            epochMs -= sign * qint64(minutes) * 60 * 1000;
        }
    }
    // epochMs holds whole seconds, since the time was built without milliseconds, so adding the
    // fraction counts nothing twice.
    return HistoryInstant(microseconds(epochMs * 1000 + fraction));
}

const QString kInvalidHistoryRequest = QStringLiteral("Invalid native history tab request.");

// A bad text gives an invalid date rather than an exception; the caller must test isValid().
QDate parseHistoryDay(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(),
                    match.captured(3).toInt());
    // Writing the day back must give the same text, so no other spelling of a valid day passes.
    if (!day.isValid() || day.year() < kMinHistoryYear || day.year() > kMaxHistoryYear
        || day.toString(Qt::ISODate) != text)
        return {};
    return day;
}

// No window is a valid answer. One that is there must be an object with two readable ends, or the
// whole request is refused.
std::optional<AssetHistoryWindow> readHistoryWindow(const QJsonObject &json, bool bluetooth)
{
    const QString message = QStringLiteral("Invalid history interval.");
    if (!isPresentMember(json, QStringLiteral("window")))
        return std::nullopt;
    const QJsonValue value = json.value(QStringLiteral("window"));
    if (!value.isObject())
        throw WorkspaceFormatException(message);
    // A missing end reads as an undefined value, which is not a string, and so fails like a
    // malformed one. The length is checked before the pattern runs.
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
    // Equal ends are allowed, and so is a span of exactly 366 days. Bluetooth history has no upper
    // limit, so its flag must be read before the window.
    if (end < start || (!bluetooth && end - start > kMaxHistorySpan))
        throw WorkspaceFormatException(message);
    return AssetHistoryWindow::range(start, end);
}

// A cursor must name its zone, unlike the ends of a window; otherwise the same stored text would
// mean another instant on a machine in another zone.
std::optional<HistoryInstant> readHistoryCursor(const QJsonObject &json,
                                                const std::optional<AssetHistoryWindow> &window)
{
    static const QRegularExpression zonePattern(QStringLiteral("(Z|[+-][0-9]{2}:[0-9]{2})$"));
    if (!isPresentMember(json, QStringLiteral("cursor")))
        return std::nullopt;
    const QJsonValue value = json.value(QStringLiteral("cursor"));
    const QString text = value.toString();
    std::optional<HistoryInstant> cursor;
    if (value.isString() && text.size() <= kMaxDateTimeLength && zonePattern.match(text).hasMatch())
        cursor = parseInstant(text);
    // Without a window the cursor is not compared with the stored day here, because fromJson()
    // then takes the day from the cursor.
    if (!cursor || !hasHistoryYear(*cursor) || (window && !window->contains(*cursor)))
        throw WorkspaceFormatException(QStringLiteral("Invalid history cursor."));
    return cursor;
}

// Only a missing member means gauges. A null, a value of another kind or an unknown name throws.
HistoryPanelType readHistoryPanel(const QJsonObject &json)
{
    if (!json.contains(QStringLiteral("initial_panel")))
        return HistoryPanelType::gauges;
    const auto panel
        = historyPanelTypeFromName(json.value(QStringLiteral("initial_panel")).toString());
    if (!json.value(QStringLiteral("initial_panel")).isString() || !panel)
        throw WorkspaceFormatException(QStringLiteral("Invalid history view."));
    return *panel;
}

// A history tab shows one asset: updates for another asset or client are
// not this tab's.
std::optional<NativeTabRequest> sameAssetUpdate(const NativeTabRequest &current,
                                                const NativeTabRequest &update)
{
    const auto *shown = current.as<NativeHistoryTabRequest>();
    const auto *wanted = update.as<NativeHistoryTabRequest>();
    // Client ids are compared as optionals: a tab without a client takes only updates without one.
    if (!shown || !wanted || wanted->assetId() != shown->assetId()
        || wanted->clientId() != shown->clientId())
        return std::nullopt;
    // The update is handed on whole, so its day, window, cursor and panel replace the old ones
    // too.
    return update;
}

} // namespace

NativeHistoryTabRequest::NativeHistoryTabRequest(const QString &assetId, const QString &assetLabel,
                                                 std::optional<QString> clientId, QDate day,
                                                 NativeHistoryTabOptions options)
    : m_assetId(assetId)
    , m_assetLabel(assetLabel.trimmed())
    , m_clientId(std::move(clientId))
    , m_day(day)
    , m_options(std::move(options))
{
    // Providers are matched exactly, so "Mapbox" or a name with spaces around it is refused.
    static const QSet<QString> providers {QStringLiteral("mapbox"), QStringLiteral("apple"),
                                          QStringLiteral("google")};
    // The fallback copies the id before the id is checked; a blank id still fails in the next
    // test.
    if (m_assetLabel.isEmpty())
        m_assetLabel = m_assetId;
    if (m_assetId.trimmed().isEmpty() || !m_day.isValid()
        || !providers.contains(m_options.provider))
        throw WorkspaceArgumentException(kInvalidHistoryRequest);
    const auto &cursor = m_options.initialCursor;
    if (!cursor)
        return;
    // A window takes the place of the day: with one, the cursor may fall on a different day from
    // m_day as long as the window contains it.
    const bool placed = m_options.initialWindow ? m_options.initialWindow->contains(*cursor)
                                                : localDateOf(*cursor) == m_day;
    if (!hasHistoryYear(*cursor) || !placed)
        throw WorkspaceArgumentException(kInvalidHistoryRequest);
}

NativeHistoryTabRequest NativeHistoryTabRequest::withWindow(const AssetHistoryWindow &window) const
{
    NativeHistoryTabOptions options = m_options;
    options.initialWindow = window;
    // The old cursor has to go before the request is built, because the constructor throws for a
    // cursor outside the window.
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

// Day comes first and nothing is zero-padded, so 3/9/2024 is 3 September.
QString NativeHistoryTabRequest::title() const
{
    return nativeTabTitle(
        m_assetLabel,
        QStringLiteral("%1/%2/%3").arg(m_day.day()).arg(m_day.month()).arg(m_day.year()));
}

// Optional members are written only when they are set, and "bluetooth_history" only when true;
// fromJson() reads their absence as unset or false.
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
    if (m_options.bluetoothHistory)
        json.insert(QStringLiteral("bluetooth_history"), true);
    if (m_clientId)
        json.insert(QStringLiteral("client_id"), *m_clientId);
    // formatInstant() ends the text with "Z", which readHistoryCursor() needs to accept it again.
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

// The order of the reads matters: the Bluetooth flag decides the window's limit, the window bounds
// the cursor, and the cursor decides the day shown.
NativeHistoryTabRequest NativeHistoryTabRequest::fromJson(const QJsonObject &json)
{
    const QString invalidTab = QStringLiteral("Invalid history tab.");
    const QString dayText
        = requiredText(json, QStringLiteral("day"), 10, invalidTab, BlankText::refused);
    const QDate day = parseHistoryDay(dayText);
    // Both flags must be real booleans here, so the toBool() calls further down cannot fall back
    // to a default unnoticed.
    if (!day.isValid() || !json.value(QStringLiteral("satellite")).isBool()
        || !json.value(QStringLiteral("dark_map")).isBool())
        throw WorkspaceFormatException(QStringLiteral("Invalid history date."));

    NativeHistoryTabOptions options;
    // Only a literal true counts. A missing flag or one of another kind means false and is not an
    // error.
    options.bluetoothHistory = json.value(QStringLiteral("bluetooth_history")) == QJsonValue(true);
    options.initialWindow = readHistoryWindow(json, options.bluetoothHistory);
    options.initialCursor = readHistoryCursor(json, options.initialWindow);
    options.initialPanel = readHistoryPanel(json);

    const QString assetId
        = requiredText(json, QStringLiteral("asset_id"), 128, invalidTab, BlankText::refused);
    const QString assetLabel
        = requiredText(json, QStringLiteral("asset_label"), 512, invalidTab, BlankText::refused);
    const auto clientId
        = optionalText(json, QStringLiteral("client_id"), 128, invalidTab, BlankText::refused);
    options.provider
        = requiredText(json, QStringLiteral("provider"), 16, invalidTab, BlankText::refused);
    options.mapboxStyle
        = optionalText(json, QStringLiteral("mapbox_style"), 128, invalidTab, BlankText::refused);
    options.satellite = json.value(QStringLiteral("satellite")).toBool();
    options.darkMap = json.value(QStringLiteral("dark_map")).toBool();

    // The cursor's local day wins over the stored one. A request saved in one time zone and opened
    // in another could otherwise have a cursor outside its day, and the constructor would refuse
    // it.
    const QDate shownDay = options.initialCursor ? localDateOf(*options.initialCursor) : day;
    // The provider was read as plain text above; an unknown one is refused only here, with
    // WorkspaceArgumentException.
    return NativeHistoryTabRequest(assetId, assetLabel, clientId, shownDay, options);
}

void registerHistoryTabs(NativeTabRegistry &registry,
                         NativeScreenBuilder<NativeHistoryTabRequest> builder)
{
    NativeTabKind kind = nativeTabKind<NativeHistoryTabRequest>(QStringLiteral("history"));
    kind.menuPath = QStringLiteral("/location-history/");
    // Updates for a history tab are judged by sameAssetUpdate(), which answers with no request
    // when the asset or client differs.
    kind.update = &sameAssetUpdate;
    kind.builder = nativeTabBuilder(std::move(builder));
    kind.attachScope = nativeTabsScope<NativeHistoryTabRequest>(
        {.open = true, .updateRequest = true, .updateTitle = true});
    registry.add(std::move(kind));
}

bool openNativeHistoryTab(WebviewShellState &state, const NativeHistoryTabRequest &request)
{
    return state.openNativeTab(NativeTabRequest::of(request));
}
