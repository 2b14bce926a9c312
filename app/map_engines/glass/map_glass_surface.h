#pragma once

#include "app/map_engines/glass/map_glass_platform.h"
#include "app/map_engines/map_glass_style.h"

#include <QPointer>
#include <QWidget>

// A translucent panel floating over the map: a rounded box with a soft
// shadow, its fill and border painted by the app over a blurred copy of
// the map behind it (the background, "map-glass-fallback", which ignores
// the pointer), and the content on top ("map-glass-content"), clipped to
// the same corners. Opaque, without the blur, under the platform settings
// (MapGlassPlatform), and repainted when they change. The shadow falls
// outside the panel, where no parent of the panel clips it
// ("map-glass-shadow"). A plain surface is its child alone.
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
    ~MapGlassSurface() override;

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
    class Shadow;

    Options m_options;
    QPointer<QWidget> m_child;
    Fallback *m_fallback = nullptr;
    Content *m_content = nullptr;
    QPointer<Shadow> m_shadow;
};
