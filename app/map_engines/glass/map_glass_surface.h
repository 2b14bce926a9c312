#pragma once

#include "app/map_engines/map_glass_style.h"

#include <QPointer>
#include <QWidget>

// The platform settings under which every glass surface turns opaque. This
// host has no native glass and reports neither reduce-transparency nor
// increase-contrast, so only these three can turn a surface opaque; they
// start off and the host (or a test) sets them.
struct MapGlassPlatformSettings
{
    bool highContrast = false;
    bool accessibleNavigation = false;
    bool disableAnimations = false;
};
MapGlassPlatformSettings mapGlassPlatformSettings();
void setMapGlassPlatformSettings(const MapGlassPlatformSettings &settings);

// A translucent panel floating over the map: a rounded box with a soft
// shadow, its fill and border painted by the app over a blurred copy of
// the map behind it (the background, "map-glass-fallback", which ignores
// the pointer), and the content on top ("map-glass-content"), clipped to
// the same corners. Opaque, without the blur, under the accessibility
// settings above. A plain surface is its child alone.
class MapGlassSurface : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        qreal radius = 16;
        bool plain = false;
        bool dark = true;
        bool capsule = false;
    };

    MapGlassSurface(QWidget *child, Options options, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    const Options &options() const { return m_options; }
    bool opaque() const;
    // The look the background paints now.
    MapGlassStyle style() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Fallback;
    class Content;

    Options m_options;
    QPointer<QWidget> m_child;
    Fallback *m_fallback = nullptr;
    Content *m_content = nullptr;
};
