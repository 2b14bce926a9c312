#include "app/map_engines/glass/map_glass_platform.h"

#include "platform/accessibility/desktop_accessibility.h"
#include "toolkit/engine/ui_engine.h"

namespace {

MapGlassPlatformSettings &platformSettings()
{
    static MapGlassPlatformSettings settings;
    return settings;
}

} // namespace

MapGlassPlatformSettings mapGlassPlatformSettings()
{
    return platformSettings();
}

void setMapGlassPlatformSettings(const MapGlassPlatformSettings &settings)
{
    if (platformSettings() == settings)
        return;
    platformSettings() = settings;
    Q_EMIT MapGlassPlatform::instance().changed();
}

MapGlassPlatform &MapGlassPlatform::instance()
{
    static MapGlassPlatform platform;
    return platform;
}

void MapGlassPlatform::followDesktop()
{
    const UiEngine *engine = UiEngine::instance();
    DesktopAccessibility *desktop = engine ? engine->plugin<DesktopAccessibility>() : nullptr;
    if (!desktop || desktop == m_desktop)
        return;
    if (m_desktop)
        disconnect(m_desktop, nullptr, this, nullptr);
    m_desktop = desktop;
    connect(desktop, &DesktopAccessibility::highContrastChanged, this,
            &MapGlassPlatform::readDesktop);
    connect(desktop, &DesktopAccessibility::reducedMotionChanged, this,
            &MapGlassPlatform::readDesktop);
    connect(desktop, &QObject::destroyed, this, [] { setMapGlassPlatformSettings({}); });
    readDesktop();
}

void MapGlassPlatform::readDesktop()
{
    if (!m_desktop)
        return;
    setMapGlassPlatformSettings({.highContrast = m_desktop->highContrast(),
                                 .disableAnimations = m_desktop->reducedMotion()});
}
