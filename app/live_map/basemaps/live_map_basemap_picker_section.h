#pragma once

#include "app/live_map/canvas/map_basemap_picker.h"
#include "app/live_map/toolbar/map_options.h"

#include <QPointer>

#include <optional>

class LiveMapScreen;

// The basemap picker of the map layers panel, bound to the live map screen
// it sits in (found when made, else when first shown): it shows the screen's basemap choice, offers
// Google only with the platform's key, and makes a picked chip through the map options menu's own
// path (provider, road or satellite view, Mapbox style).
class LiveMapBasemapPickerSection : public MapBasemapPicker
{
    Q_OBJECT
public:
    explicit LiveMapBasemapPickerSection(QWidget *parent = nullptr);

    // The menu entry that turns `current` into `chosen`; an entry without an
    // action when they are the same.
    static MapOptionEntry entryFor(const MapBasemapChoice &current, const MapBasemapChoice &chosen);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void bind();
    void sync();
    void choose(const MapBasemapChoice &chosen);

    QPointer<LiveMapScreen> m_screen;
    std::optional<MapBasemapChoice> m_shownChoice;
    bool m_shownGoogleKey = false;
};
