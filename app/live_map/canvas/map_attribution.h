#pragma once

#include "toolkit/map/map_camera.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

// The hosts of the basemap makers' pages (settings; the paths are fixed).
struct MapAttributionHosts
{
    QString mapbox = QStringLiteral("www.mapbox.com");
    QString mapboxFeedback = QStringLiteral("apps.mapbox.com");
    QString openStreetMap = QStringLiteral("www.openstreetmap.org");
    QString maxar = QStringLiteral("www.maxar.com");
    QString apple = QStringLiteral("www.apple.com");
    QString google = QStringLiteral("www.google.com");
};

struct MapAttributionLink
{
    QString label;
    QUrl url;

    bool operator==(const MapAttributionLink &) const = default;
};

// What the map's attribution names and where each entry leads.
class MapAttribution
{
public:
    // Mapbox's page about its maps, which the logo opens.
    static QUrl mapboxAbout(const MapAttributionHosts &hosts);
    // The entries of the attribution sheet for a provider ("apple",
    // "mapbox" or "google"): Maxar only under Mapbox satellite tiles, and
    // the Mapbox feedback page at the camera shown now.
    static QList<MapAttributionLink> links(const QString &provider, bool satellite,
                                           const MapCamera &camera,
                                           const MapAttributionHosts &hosts);
    // The shortest decimal that reads back to `value`; ".0" after integers.
    static QString shortestNumber(double value);
};

// The left edge of the attribution row `row` moved right, `gap` beyond the
// floating panels it would meet, to the first place no panel covers and
// whose right edge stays within `maxRight`; where there is none, it stays.
double mapAttributionLeft(const QRectF &row, const QList<QRectF> &panels, double gap,
                          double maxRight);

// The Mapbox attribution over the map's bottom left: the Mapbox mark,
// which opens Mapbox's page about its maps, and an info button that opens
// the attribution sheet. Both open addresses through `openUrl`.
class MapAttributionRow : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        MapAttributionHosts hosts;
        std::function<bool(const QUrl &url)> openUrl;
        // The sheet's entries at the moment it opens.
        std::function<QList<MapAttributionLink>()> links;
    };

    explicit MapAttributionRow(Inputs inputs, QWidget *parent = nullptr);

    // The attribution sheet, also opened from the map options menu.
    void openSheet();

private:
    Inputs m_inputs;
};
