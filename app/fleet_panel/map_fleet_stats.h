#pragma once

#include "app/fleet_panel/map_fleet_bucket.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/map_asset_status_filter.h"

#include <QHash>
#include <QIcon>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// A statistics tile of the platform as the map tools hold it.
struct MapFleetStatsTile
{
    QString key;
    QString title;
    // None while not loaded.
    std::optional<QList<MapFleetBucket>> buckets;
    QJsonObject context;
    // "Could not load …" when the tile failed.
    std::optional<QString> failureNote;
};

// A chip of the low-fuel tile: one of the first three assets it lists.
struct MapFleetLowFuelChip
{
    QString assetId;
    // Its label, then its level and "%" ("Hino 500 12.5%").
    QString text;
    // Drawn red, else orange.
    bool critical = false;
    // Only an asset that is shown can be opened.
    bool enabled = false;
    // The one asset, as a bucket made on the device.
    MapFleetBucket bucket;
};

// What the live map hands the statistics panel each time it draws it.
struct MapFleetStatsInputs
{
    // After every filter, the status filter included.
    QList<LiveMapAsset> shownAssets;
    // After every filter except the status filter.
    QList<LiveMapAsset> contextAssets;
    QSet<LiveMapStatus> selectedStatuses;
    bool otherFilters = false;
    bool insights = true;
    bool contextLoaded = false;
    bool loading = false;
    std::optional<QString> errorText;
    // "Could not open …. Try again."
    std::optional<QString> bucketMessage;
    // Tile key, ":" and metric of the bucket being opened.
    std::optional<QString> openingBucket;
    QList<MapFleetStatsTile> tiles;
};

// The fleet panel's statistics mode: live counts by status, which are the
// map's status filter, then the operators of the last pre-starts and the
// platform's fleet tiles, whose buckets narrow the map to their assets.
// Rebuilt from its inputs; it keeps only which sections are open.
class MapFleetStats : public QWidget
{
    Q_OBJECT

public:
    explicit MapFleetStats(QWidget *parent = nullptr);

    void setInputs(MapFleetStatsInputs inputs);
    // The screen's row of active filter chips, shown under the note, and its
    // advanced status filter column, in the "More filters" section. The
    // panel owns them and keeps them across rebuilds; none removes them.
    void setStatusChips(QWidget *chips);
    // The small coloured marker of a status, drawn 18 by 18 before its row.
    void setStatusIndicator(std::function<QIcon(LiveMapStatus)> indicator);
    void setMoreFilters(QWidget *filters);
    const MapFleetStatsInputs &inputs() const { return m_inputs; }
    // The selected statuses with `status` added or removed.
    QSet<LiveMapStatus> toggledStatuses(LiveMapStatus status) const;
    // A bucket of shown assets made on the device.
    MapFleetBucket localBucket(const QString &label, const QString &metric,
                               const QStringList &ids) const;

    // "Fresh <24h" and the other fixed labels, else the bucket's own.
    static QString bucketLabel(const MapFleetBucket &bucket);
    static QColor bucketColour(const QString &metric);
    // "—" when missing; whole numbers without a fraction.
    static QString display(const QJsonValue &value);
    // The chips of the low-fuel tile's context.
    QList<MapFleetLowFuelChip> lowFuelChips(const QJsonObject &context) const;
    // The notes under the buckets of the fleet status tile: the tracked
    // count, the idling rule and when a silent asset counts as parked.
    static QStringList fleetStatusNotes(const QJsonObject &context);
    // The Material icon of a tile.
    static QString tileIconName(const QString &key);

Q_SIGNALS:
    void statusesChanged(const QSet<LiveMapStatus> &statuses);
    void resetRequested();
    void bucketOpened(const MapFleetBucket &bucket);
    void refreshRequested();

private:
    void rebuild();
    void addStatusGroup(const QString &name, const QList<LiveMapStatus> &statuses,
                        bool collapsible);
    void addInsights();
    void addTile(const MapFleetStatsTile &tile);
    QWidget *section(const QString &key, const QString &title, const QString &subtitle,
                     bool startsOpen, QVBoxLayout *&body);

    MapFleetStatsInputs m_inputs;
    QVBoxLayout *m_content;
    QHash<QString, bool> m_open;
    QPointer<QWidget> m_statusChips;
    QPointer<QWidget> m_moreFilters;
    std::function<QIcon(LiveMapStatus)> m_statusIndicator;
};
