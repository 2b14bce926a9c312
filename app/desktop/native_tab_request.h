#pragma once

#include "app/live_map/asset_history_window.h"
#include "app/live_map/history_panel_type.h"
#include "app/live_map/map_view_preferences.h"
#include "app/maintenance/maintenance_section.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What a native tab shows. The requests are plain values with no equality of
// their own: the workspace compares two requests by the text of their JSON
// encodings. Every fromJson validates completely and throws
// WorkspaceFormatException with one fixed message; nothing half-valid is
// returned, since the recovery file feeds these readers data from disk.

// A text of one to ten decimal digits without a leading zero whose value is
// at most 2147483647: the form of every platform record id in a request.
bool isPlatformRecordId(const QString &text);

// The live map: all fields empty means the whole fleet.
struct NativeMapTabRequest
{
    std::optional<QString> assetId;
    // Shown as a set; never together with assetId or siteId.
    std::optional<QStringList> assetIds;
    std::optional<QString> clientId;
    // Requires clientId, excludes assetId.
    std::optional<QString> siteId;
    std::optional<QString> assetLabel;
    std::optional<MapViewPreferences> view;

    QJsonObject toJson() const;
    // Duplicate asset ids are dropped, keeping the first occurrence.
    static NativeMapTabRequest fromJson(const QJsonObject &json);
};

struct NativeHistoryTabOptions
{
    bool bluetoothHistory = false;
    // "mapbox", "apple" or "google".
    QString provider = QStringLiteral("mapbox");
    bool satellite = false;
    bool darkMap = false;
    std::optional<QString> mapboxStyle;
    std::optional<AssetHistoryWindow> initialWindow;
    std::optional<HistoryInstant> initialCursor;
    HistoryPanelType initialPanel = HistoryPanelType::gauges;
};

// One asset's history.
class NativeHistoryTabRequest
{
public:
    // The label is trimmed and falls back to the asset id when blank. Throws
    // WorkspaceArgumentException ("Invalid native history tab request.") for a
    // blank asset id, an unknown provider, or a cursor outside the day (or
    // the window, when there is one).
    NativeHistoryTabRequest(const QString &assetId, const QString &assetLabel,
                            std::optional<QString> clientId, QDate day,
                            NativeHistoryTabOptions options = {});

    const QString &assetId() const { return m_assetId; }
    const QString &assetLabel() const { return m_assetLabel; }
    const std::optional<QString> &clientId() const { return m_clientId; }
    QDate day() const { return m_day; }
    bool bluetoothHistory() const { return m_options.bluetoothHistory; }
    const QString &provider() const { return m_options.provider; }
    bool satellite() const { return m_options.satellite; }
    bool darkMap() const { return m_options.darkMap; }
    const std::optional<QString> &mapboxStyle() const { return m_options.mapboxStyle; }
    const std::optional<AssetHistoryWindow> &initialWindow() const
    {
        return m_options.initialWindow;
    }
    const std::optional<HistoryInstant> &initialCursor() const { return m_options.initialCursor; }
    HistoryPanelType initialPanel() const { return m_options.initialPanel; }

    // The window's start becomes the day; a cursor outside the window is dropped.
    NativeHistoryTabRequest withWindow(const AssetHistoryWindow &window) const;
    NativeHistoryTabRequest withPanel(HistoryPanelType panel) const;

    // "Truck 7 · 3/9/2024".
    QString title() const;

    QJsonObject toJson() const;
    static NativeHistoryTabRequest fromJson(const QJsonObject &json);

private:
    QString m_assetId;
    QString m_assetLabel;
    std::optional<QString> m_clientId;
    QDate m_day;
    NativeHistoryTabOptions m_options;
};

// One recorded pre-start.
class NativePrestartTabRequest
{
public:
    // Throws WorkspaceFormatException: "Invalid pre-start asset label." when
    // the trimmed label is empty, longer than 512 or holds control
    // characters; "Invalid pre-start destination." for ids that are not
    // platform record ids.
    NativePrestartTabRequest(const QString &prestartId, const QString &assetId,
                             const std::optional<QString> &clientId, const QString &assetLabel);

    const QString &prestartId() const { return m_prestartId; }
    const QString &assetId() const { return m_assetId; }
    const std::optional<QString> &clientId() const { return m_clientId; }
    const QString &assetLabel() const { return m_assetLabel; }

    // "Pre-start #12 · Truck 7".
    QString title() const;

    QJsonObject toJson() const;
    // A missing label reads as "Asset".
    static NativePrestartTabRequest fromJson(const QJsonObject &json);

private:
    QString m_prestartId;
    QString m_assetId;
    std::optional<QString> m_clientId;
    QString m_assetLabel;
};

// The maintenance workspace; its ids are checked when read from JSON.
struct NativeMaintenanceTabRequest
{
    MaintenanceSection section = MaintenanceSection::orders;
    std::optional<QString> recordId;
    std::optional<QString> clientId;

    // "Maintenance · Work orders".
    QString title() const;

    QJsonObject toJson() const;
    // Unknown keys are ignored.
    static NativeMaintenanceTabRequest fromJson(const QJsonObject &json);
};

// The asset-control workspace; its values are checked when read from JSON.
struct NativeAssetControlTabRequest
{
    // "all", "client", "customer" or "site".
    QString scopeType = QStringLiteral("all");
    // None exactly when scopeType is "all".
    std::optional<QString> scopeId;
    std::optional<QString> assetId;

    QString title() const { return QStringLiteral("Asset Control"); }

    QJsonObject toJson() const;
    static NativeAssetControlTabRequest fromJson(const QJsonObject &json);
};
