/*
 * Reduces a list of assets to the figures behind the statistics panel: asset ids grouped by
 * status, and the operators named in each asset's last pre-start. Both constructors do their work
 * in a single pass and fill containers that the accessors then read. The caller passes one
 * instant, so every asset is judged against the same moment.
 */
#include "app/fleet_panel/map_fleet_summary.h"

#include "app/platform_data/map_json.h"

#include <QRegularExpression>

MapFleetSummary::MapFleetSummary(const QList<LiveMapAsset> &assets, const QDateTime &now)
{
    // An asset is entered under each status it shows, so the counts may add up to more than the
    // number of assets.
    for (const LiveMapAsset &asset : assets) {
        const LiveMapStatusSet statuses = mapAssetStatuses(asset, now);
        for (LiveMapStatus status : allLiveMapStatuses()) {
            if (statuses.contains(status))
                m_ids[status].insert(asset.id());
        }
    }
}

MapOperatorSummary::MapOperatorSummary(const QList<LiveMapAsset> &assets, const QDateTime &now)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Days are compared in local time: at UTC+2 a start of 23:30 UTC belongs to the next day.
    const QDate today = now.toLocalTime().date();
    for (const LiveMapAsset &asset : assets) {
        const QJsonValue raw = asset.json().value(QLatin1StringView("last_prestart"));
        if (!raw.isObject())
            continue;
        const QJsonObject prestart = raw.toObject();
        QString name
            = (detail::jsonText(prestart.value(QLatin1StringView("user_first_name"))) + u' '
               + detail::jsonText(prestart.value(QLatin1StringView("user_last_name"))))
                  .trimmed();
        if (name.isEmpty())
            name = detail::jsonText(prestart.value(QLatin1StringView("no_login_full_name")))
                       .trimmed();
        const QJsonValue userId = prestart.value(QLatin1StringView("user_id"));
        // The user id identifies the operator; without one the lower-cased name does, so "Sam
        // Reed" gives "sam_reed".
        const QString key = !userId.isUndefined() && !userId.isNull()
            ? detail::jsonText(userId)
            : name.toLower().replace(space, QStringLiteral("_"));
        if (key.isEmpty())
            continue;
        // Sets hold an operator once, while the lists grow per asset: one operator on two assets
        // gives one key and two ids.
        m_operators.insert(key);
        m_assetsWithOperator.append(asset.id());
        const std::optional<QDateTime> started = detail::parseIsoDateTime(
            detail::jsonText(prestart.value(QLatin1StringView("start_datetime"))), false);
        if (started && started->toLocalTime().date() == today) {
            m_operatorsToday.insert(key);
            m_assetsToday.append(asset.id());
        }
    }
}
