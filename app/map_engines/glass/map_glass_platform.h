#pragma once

#include <QObject>
#include <QPointer>

class DesktopAccessibility;

// The platform settings under which every glass surface turns opaque; the
// same disable-animations setting stops the status dots' blink. This host
// has no native glass and reports neither reduce-transparency nor
// increase-contrast, so only these three count. The desktop's high contrast
// and reduced motion feed the first and the last; no desktop setting means
// accessible navigation.
struct MapGlassPlatformSettings
{
    bool highContrast = false;
    bool accessibleNavigation = false;
    bool disableAnimations = false;

    bool operator==(const MapGlassPlatformSettings &) const = default;
};
MapGlassPlatformSettings mapGlassPlatformSettings();
// Tells MapGlassPlatform's listeners when the settings change.
void setMapGlassPlatformSettings(const MapGlassPlatformSettings &settings);

// The settings' one source: what the desktop's accessibility service says,
// followed as it changes, and the signal every surface repaints on.
class MapGlassPlatform : public QObject
{
    Q_OBJECT

public:
    static MapGlassPlatform &instance();

    // Reads the desktop's accessibility service of the UI engine when it is
    // one this does not follow yet, and follows it from then on. Where the
    // engine has none the settings stay as they are; once a followed service
    // goes they return to the defaults. Cheap: callers ask whenever they start.
    void followDesktop();

Q_SIGNALS:
    void changed();

private:
    MapGlassPlatform() = default;
    void readDesktop();

    QPointer<DesktopAccessibility> m_desktop;
};
