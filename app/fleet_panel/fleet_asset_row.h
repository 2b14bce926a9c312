#pragma once

#include "app/platform_data/fleet_telemetry.h"
#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/lat_lng.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

// How an asset row stacks: the lines under its title, and the lines its
// telemetry chips wrap to (none without readings).
struct FleetRowShape
{
    int lines = 0;
    int chipLines = 0;

    bool operator==(const FleetRowShape &) const = default;
};

// The texts of one asset row of the fleet list. Platform names stay plain
// text wherever they are shown.
struct FleetAssetRowText
{
    // The reference, or the name when the reference is empty.
    QString title;
    // The name when it is not empty and differs from the title.
    QString nameLine;
    QString siteLine;
    // Distance (when grouped by distance), status, age, and a missing
    // position; for an asset with tags, their summary instead.
    QString metadataLine;
    // The client's name, in the lists that mix clients.
    QString clientTag;

    class Options
    {
    public:
        // The fleet metadata that names sites and clients.
        const QJsonObject &metadata() const { return m_metadata; }
        void setMetadata(QJsonObject metadata);
        // Its sites and clients that carry a name, by id: the list counts
        // the lines of every record the stream changes.
        bool namesSite(const std::optional<QString> &id) const;
        bool namesClient(const std::optional<QString> &id) const;

        // The readings' chips wrap in `width`, in `font`; without a width
        // they take one line.
        void setReadingsLayout(int width, const QFont &font);
        int readingsWidth() const { return m_readingsWidth; }
        const QFont &readingsFont() const { return m_readingsFont; }
        // The chips of an asset's readings, sized in that font.
        QList<QSize> chipSizes(const QList<FleetTelemetryReading> &readings) const;

        // The list is grouped by distance from here.
        std::optional<LatLng> distanceFrom;
        bool showClient = false;

    private:
        int m_readingsWidth = 0;
        QFont m_readingsFont;
        // Chip sizes by text: a fleet repeats few readings.
        std::shared_ptr<QHash<QString, QSize>> m_chipSizes
            = std::make_shared<QHash<QString, QSize>>();
        QJsonObject m_metadata;
        QSet<QString> m_namedSites;
        QSet<QString> m_namedClients;
    };

    static FleetAssetRowText of(const LiveMapAsset &asset, const Options &options,
                                const QDateTime &now);
    // How many lines `of()` fills under the title and how its readings'
    // chips wrap, without writing them and without holding the names and
    // readings with the record: lists size every row but write only the
    // rows on screen.
    static FleetRowShape shape(const LiveMapAsset &asset, const Options &options);
    // Whether two records of an asset take the same shape under any
    // options, found without sizing their chips: the stream's reports
    // mostly leave the names and readings a row's shape depends on alone.
    static bool sameShape(const LiveMapAsset &a, const LiveMapAsset &b);

    bool operator==(const FleetAssetRowText &) const = default;
};
