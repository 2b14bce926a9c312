#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "app/platform_data/live_map_asset.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The rules the asset page and the overview follow, apart from any widget.

// The page's tabs, in the order of its tab row; the inspector beside the
// list offers the overview, Bluetooth, activity and insights.
enum class AssetPageTab {
    overview,
    bluetooth,
    history,
    activity,
    stats,
    log,
    documents,
    insights,
};

const QList<AssetPageTab> &assetPageTabs();
// "overview", "bluetooth", ...: part of the tabs' keys.
QString assetPageTabName(AssetPageTab tab);
QString assetPageTabLabel(AssetPageTab tab);
QString assetPageTabIcon(AssetPageTab tab);
// The tabs offered for an asset: Bluetooth only for one with tags or a
// tag-reading tracker.
QList<AssetPageTab> assetPageOfferedTabs(bool hasBluetooth);
// The chosen tab, or the overview when it is not offered.
AssetPageTab assetPageShownTab(AssetPageTab chosen, bool hasBluetooth);
// Tags on the asset, or a tracker that reads or has read them.
bool assetHasBluetooth(const LiveMapAsset &asset);

// The asset list beside the page: its upper bound for a body of `width`,
// and the width `stored` becomes under it.
double assetPageListBound(double width);
double assetPageListWidth(double stored, double width);
// Stat cards per row: 3 from 900, 2 from 520, else 1.
int assetPageStatColumns(double width);

// The status colours, and muted where there is none.
namespace AssetPageColours {
inline const QColor kRed {0xC0, 0x39, 0x2B};
inline const QColor kAmber {0xB9, 0x77, 0x0E};
inline const QColor kGreen {0x1E, 0x84, 0x49};
inline const QColor kPurple {0x8B, 0x3F, 0xBF};
} // namespace AssetPageColours

// Red, amber or green for a live status; none (muted) for the rest.
std::optional<QColor> assetPageLiveColour(LiveMapStatus status);

// One card of the stats summary; no colour means muted.
struct AssetPageStat
{
    QString key;
    QString title;
    QString icon;
    QString value;
    QString detail;
    std::optional<QColor> colour;
};

// Fleet status, device health, battery, supply power and signal, in order.
QList<AssetPageStat> assetPageStats(const AssetControlAsset &asset, const LiveMapAsset &live,
                                    const QDateTime &now);

// Where the latest pre-start load stands.
struct AssetPagePrestart
{
    enum class State {
        loading,
        loaded,
        failed,
    };
    State state = State::loading;
    // Loaded: the record, or none recorded.
    std::optional<QJsonObject> record;
};

AssetPageStat assetPagePrestartStat(const AssetPagePrestart &prestart, const QDateTime &now);

// "05/03/2025 09:07" in local time.
QString assetPageTimestamp(const QDateTime &time);
// The start time of a pre-start record, when it parses.
std::optional<QDateTime> assetPagePrestartStart(const QJsonObject &record);

// The verdict of a recorded pre-start on the overview.
struct AssetPageVerdict
{
    QString text;
    std::optional<QColor> colour;
    QString icon;
};
AssetPageVerdict assetPagePrestartVerdict(const QJsonObject &record);
// Without a record: what the live status says.
AssetPageVerdict assetPagePrestartStateVerdict(LiveMapStatus status);

// A notice above the overview.
struct AssetPageNotice
{
    QString icon;
    QString title;
    QString text;
    QColor colour;
};
QList<AssetPageNotice> assetPageNotices(const AssetControlAsset &asset, const LiveMapAsset &live,
                                        const QDateTime &now);

// A chip above the live gauges; no colour means muted.
struct AssetPageGaugeChip
{
    QString id;
    QString label;
    QString value;
    QString icon;
    std::optional<QColor> colour;
};
QList<AssetPageGaugeChip> assetPageGaugeChips(const LiveMapAsset &live, const QDateTime &now);
// A tracker flag: booleans, numbers but 0, "1"/"true" and "0"/"false".
std::optional<bool> assetPageFlag(const QJsonValue &value);

// "Historical readings", "Report time unavailable" or "Received … ago".
QString assetPageReportAge(const AssetControlAsset &asset, const LiveMapAsset &live,
                           const QDateTime &now);

// The device log's refusals reload the workspace once per asset; a second
// one for the same asset shows the overview instead.
class AssetPageLogRefusals
{
public:
    // True the first time for an asset.
    bool reloadFor(const QString &assetId);

private:
    QSet<QString> m_seen;
};
