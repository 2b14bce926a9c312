#pragma once

#include "app/map_preferences/map_floating_panel_layout.h"
#include "app/map_preferences/map_view_format_exception.h"
#include "app/platform_data/map_fleet_table_layout.h"
#include "app/platform_data/map_watchlist_rule.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The settings of one live map view, as the screen captures and applies
// them, the map view file keeps them and a map tab reopens with them: the
// map engine and style, the fleet filters, sort and grouping, the camera,
// the layers and switches, the fleet table's layout, the floating panels and
// the watchlist. A value that validates itself when it is made.
class MapViewPreferences
{
public:
    using PanelLayouts = QList<QPair<QString, MapFloatingPanelLayout>>;

    // Every setting, with the default of a new view; build a view from it
    // with designated initialisers.
    struct Fields
    {
        QString provider = QStringLiteral("mapbox");
        bool satellite = false;
        std::optional<QString> mapboxStyle;
        std::optional<QString> clientId;
        QString search;
        QStringList statuses;
        QString power = QStringLiteral("all");
        QString sort = QStringLiteral("reference");
        QString grouping = QStringLiteral("category");
        // A set: a key given twice counts once.
        QStringList collapsedAssetGroups;
        std::optional<double> centerLat;
        std::optional<double> centerLng;
        std::optional<double> zoom;
        bool statsMode = false;
        std::optional<double> sidebarWidth;
        std::optional<double> detailsWidth;
        bool sidebarCollapsed = false;
        bool favouritesOnly = false;
        bool assetLabels = true;
        bool directionArrows = false;
        bool clustering = true;
        bool showGeofences = false;
        bool showSites = false;
        bool showDeliveries = false;
        bool showLegend = false;
        // By panel kind name (mapFloatingPanelKindName).
        PanelLayouts panelLayouts;
        bool fleetTable = false;
        bool fleetTree = false;
        bool fleetSortAscending = true;
        QStringList fleetColumns = mapFleetDefaultColumns();
        QString fleetSort = QStringLiteral("reference");
        int trailMinutes = 0;
        QString mapDensity = QStringLiteral("compact");
        bool panelEdgeSnapping = false;
        MapFleetColumnWidths fleetColumnWidths;
        QList<MapWatchlistRule> watchlistRules;
    };

    // The 24 keys that travel to the platform with a saved view, in record
    // order; the other 13 stay on the device.
    static const QStringList &syncedViewKeys();

    static constexpr int kFleetColumnsVersion = 2;

    // A new view.
    MapViewPreferences();
    // The default view of `clientId`.
    explicit MapViewPreferences(std::optional<QString> clientId);
    // Throws MapViewFormatException with the message of the first group of
    // rules broken: "Invalid saved map workspace preferences.", "Invalid
    // saved map panel width.", "Invalid saved map preferences.", "Invalid
    // saved map camera.".
    explicit MapViewPreferences(Fields fields);

    // Reads a stored view; unknown keys are ignored. "provider", "search",
    // "power", "sort" (texts), "satellite", "stats_mode" (booleans) and
    // "statuses" (a list of texts) must be there ("Invalid saved map
    // preferences."); any other absent key takes its default. A fleet column
    // list without "fleet_columns_version" is in the older form: up to four
    // of "reported", "speed", "voltage" and "site" after the three fixed
    // ones. Throws MapViewFormatException with
    // the constructor's messages, "Invalid saved map table columns.",
    // "Invalid watchlist rules." or those of the panel layouts and the
    // watchlist rules.
    static MapViewPreferences fromJson(const QJsonObject &json);
    // All 37 keys; absent values as null.
    QJsonObject toJson() const;
    // The same, with the keys in record order.
    QByteArray toJsonText() const;

    const Fields &fields() const { return m_fields; }
    const std::optional<QString> &clientId() const { return m_fields.clientId; }
    bool hasCamera() const { return m_fields.zoom.has_value(); }

private:
    void validate() const;

    Fields m_fields;
};
