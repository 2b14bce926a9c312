/*
 * Requests one page of an asset's changes or device log as JSON and accepts it only if the reply
 * repeats the question. Both readers run in the same order: check the arguments, build the query,
 * await the client, parse the reply into a page, then compare the page and the echoed request
 * object with what was sent. A parse error and a mismatch leave through the same catch, so callers
 * see one message for both, while exceptions of the request itself pass through unchanged.
 */
#include "app/asset_control/data/native_asset_control_history_api.h"

#include "app/asset_control/data/native_asset_control_api.h"

namespace {

// A key missing from the echo reads as undefined, which differs from any string, so the server
// must echo an empty filter too.
bool sameText(const QJsonObject &echo, const char *key, const QString &value)
{
    return echo.value(QLatin1StringView(key)) == QJsonValue(value);
}

bool sameDays(const QJsonObject &echo, const AssetControlHistoryDates &dates)
{
    for (auto [key, day] :
         {std::pair {"date_from", &dates.from()}, std::pair {"date_to", &dates.to()}}) {
        // A day that was not asked must be absent from the echo, not null or empty, and a day that
        // was asked must be present with the same value.
        const QJsonValue value = echo.value(QLatin1StringView(key));
        if (value.isUndefined() != !day->has_value())
            return false;
        if (*day && value != QJsonValue(**day))
            return false;
    }
    return true;
}

[[noreturn]] void differs(const char *message)
{
    AssetControlJson::fail(message);
}

} // namespace

NativeAssetControlHistoryApi::NativeAssetControlHistoryApi(NativeAssetControlApi &client)
    : m_client(client)
{ }

QCoro::Task<void> NativeAssetControlHistoryApi::verifyAccount()
{
    co_await m_client.verifyAccount();
}

QCoro::Task<AssetControlChangesPage>
NativeAssetControlHistoryApi::changes(QString assetId,
                                      std::optional<AssetControlChangesFilter> filter, int page)
{
    const QString id = assetControlId(assetId);
    if (page < 1 || page > 100000)
        throw AssetControlArgumentException(QString::number(page), QStringLiteral("page"));
    const AssetControlChangesFilter asked = filter.value_or(AssetControlChangesFilter());
    LiveMapQuery query {{QStringLiteral("page"), QString::number(page)}};
    query.append(asked.query());
    const QJsonObject reply
        = co_await m_client.readHistoryJson(id, QStringLiteral("changes"), query);
    try {
        AssetControlChangesPage read = AssetControlChangesPage::fromJson(reply);
        const QJsonObject echo = assetControlObject(reply.value(u"request"));
        // The page goes out as text but must come back as a JSON number. The timezone was not
        // asked for, so it is only held against the page's own.
        if (read.assetId != id || read.page != page || echo.value(u"page") != QJsonValue(page)
            || !sameText(echo, "who", asked.who()) || !sameText(echo, "kind", asked.kind())
            || !sameText(echo, "what", asked.what()) || !sameText(echo, "field", asked.field())
            || !sameDays(echo, asked.dates()) || !sameText(echo, "timezone", read.timezone))
            differs("The change response scope differs.");
        co_return read;
    } catch (const AssetControlFormatException &) {
        throw AssetControlException(
            QStringLiteral("The server returned invalid change history. Refresh and try again."));
    }
}

QCoro::Task<AssetControlDeviceLogPage>
NativeAssetControlHistoryApi::deviceLog(QString assetId, AssetControlHistoryDates dates,
                                        std::optional<QString> cursor)
{
    const QString id = assetControlId(assetId);
    dates.validateDeviceRange();
    if (dates.from().has_value() != dates.to().has_value())
        throw AssetControlArgumentException(QStringLiteral("Choose both device log dates."));
    if (cursor)
        assetControlCursor(*cursor);
    LiveMapQuery query {{QStringLiteral("limit"), QStringLiteral("50")}};
    query.append(dates.query());
    if (cursor)
        query.append({QStringLiteral("cursor"), *cursor});
    const QJsonObject reply
        = co_await m_client.readHistoryJson(id, QStringLiteral("device-log"), query);
    try {
        AssetControlDeviceLogPage read = AssetControlDeviceLogPage::fromJson(reply);
        const QJsonObject echo = assetControlObject(reply.value(u"request"));
        // A next cursor equal to the one just sent would make a caller that follows it ask for the
        // same page again.
        if (read.assetId != id || read.items.size() > 50
            || (read.nextCursor && read.nextCursor == cursor)
            || echo.value(u"limit") != QJsonValue(50) || !sameDays(echo, dates)
            || !sameText(echo, "timezone", read.timezone))
            differs("The device log response scope differs.");
        co_return read;
    } catch (const AssetControlFormatException &) {
        throw AssetControlException(
            QStringLiteral("The server returned invalid device records. Refresh and try again."));
    }
}
