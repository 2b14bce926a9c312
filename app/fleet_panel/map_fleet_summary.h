#pragma once

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_asset_status_filter.h"

#include <QHash>
#include <QSet>
#include <QString>

// The ids of the assets that show each status at `now`; a row's count is
// the number of assets that ticking that status alone would keep.
class MapFleetSummary
{
public:
    MapFleetSummary(const QList<LiveMapAsset> &assets,
                    const QDateTime &now = QDateTime::currentDateTimeUtc());

    int count(LiveMapStatus status) const { return int(m_ids.value(status).size()); }
    const QSet<QString> ids(LiveMapStatus status) const { return m_ids.value(status); }

private:
    QHash<LiveMapStatus, QSet<QString>> m_ids;
};

// Operators of the assets' last pre-starts: everyone, and those of today.
class MapOperatorSummary
{
public:
    MapOperatorSummary(const QList<LiveMapAsset> &assets,
                       const QDateTime &now = QDateTime::currentDateTimeUtc());

    const QSet<QString> &operators() const { return m_operators; }
    const QSet<QString> &operatorsToday() const { return m_operatorsToday; }
    const QStringList &assetsWithOperator() const { return m_assetsWithOperator; }
    const QStringList &assetsToday() const { return m_assetsToday; }

private:
    QSet<QString> m_operators;
    QSet<QString> m_operatorsToday;
    QStringList m_assetsWithOperator;
    QStringList m_assetsToday;
};
