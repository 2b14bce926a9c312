#pragma once

#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/lat_lng.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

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
    // position.
    QString metadataLine;
    // The client's name, in the lists that mix clients.
    QString clientTag;
    // The telemetry summary's readings at full width; empty without any.
    QString readingsLine;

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

        // The list is grouped by distance from here.
        std::optional<LatLng> distanceFrom;
        bool showClient = false;

    private:
        QJsonObject m_metadata;
        QSet<QString> m_namedSites;
        QSet<QString> m_namedClients;
    };

    static FleetAssetRowText of(const LiveMapAsset &asset, const Options &options,
                                const QDateTime &now);
    // How many lines `of()` fills under the title, without writing them:
    // lists size every row but write only the rows on screen.
    static int lineCount(const LiveMapAsset &asset, const Options &options);
};
