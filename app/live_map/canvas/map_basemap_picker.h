#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The basemap providers, in their menu order.
enum class MapProvider { apple, mapbox, google };

// "Apple Maps", "Mapbox", "Google Maps".
QString mapProviderLabel(MapProvider provider);
// "apple", "mapbox", "google".
QString mapProviderName(MapProvider provider);

// The Mapbox styles offered, in order: id and chip label.
struct MapboxStyleOption
{
    QString id;
    QString label;
};
const QList<MapboxStyleOption> &mapboxStyleOptions();

// What the basemap shows.
struct MapBasemapChoice
{
    MapProvider provider = MapProvider::mapbox;
    bool satellite = false;
    // None: the default style.
    std::optional<QString> mapboxStyle;
};

// The Mapbox style the raster tiles are drawn in: satellite streets when
// satellite is on, else the chosen style, else dark or streets by theme.
QString mapboxTileStyle(const MapBasemapChoice &choice, bool darkTheme);

// One chip of the picker.
struct MapBasemapChip
{
    // "map-layers-provider-mapbox", "map-layers-style-satellite", ...
    QString key;
    QString label;
    bool selected = false;
};

// The provider chips (Google only with a key), then the style chips.
QList<MapBasemapChip> mapBasemapChips(const MapBasemapChoice &choice, bool hasGoogleKey,
                                      bool hasAppleMap = true);
// The choice after the chip with `key` was chosen.
MapBasemapChoice mapBasemapChosen(const MapBasemapChoice &choice, const QString &key);

// The provider and style chips of the layers panel. Choosing a chip reports
// the new choice; the screen applies it (clearing its tile failure notice,
// setting or clearing its wait for Google) and records the view change.
class MapBasemapPicker : public QWidget
{
    Q_OBJECT
public:
    explicit MapBasemapPicker(QWidget *parent = nullptr);

    void setChoice(const MapBasemapChoice &choice, bool hasGoogleKey, bool hasAppleMap = true);
    void setOnChosen(std::function<void(const MapBasemapChoice &)> onChosen)
    {
        m_onChosen = std::move(onChosen);
    }
    // The picker sits on a dark panel whatever the app's theme: its chips
    // take the dark theme's colours.
    void setOnDarkSurface(bool dark);

private:
    void rebuild();

    MapBasemapChoice m_choice;
    bool m_hasGoogleKey = false;
    bool m_hasAppleMap = true;
    bool m_onDarkSurface = false;
    std::function<void(const MapBasemapChoice &)> m_onChosen;
};
