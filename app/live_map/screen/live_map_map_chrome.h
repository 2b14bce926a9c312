#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <optional>

class CVIconButton;
class LiveMapAsset;
class LiveMapScreen;
class MapPanelGeometry;
class QLabel;
class QWidget;

// What the map chrome shows for the screen's state now.
struct LiveMapMapChromeState
{
    // The sidebar layout with the fleet sidebar hidden and the panels shown:
    // "Show asset sidebar" brings it back.
    bool showSidebarButton = false;
    // The followed asset's banner text ("Following <reference>"), or none.
    std::optional<QString> followText;
    // Where they sit, in the screen's coordinates.
    double headerBottom = 0;
    double sidebarInset = 0;
    double inspectorInset = 0;
    bool sidebarLayout = true;

    bool operator==(const LiveMapMapChromeState &) const = default;
};

// The small fixed pieces over the map: the "Show asset sidebar" button of
// the sidebar layout and the banner of the followed asset with its way to
// stop following. Both belong to the screen, which places them once per
// layout pass; the panels and the camera keep clear of them.
class LiveMapMapChrome : public QObject
{
    Q_OBJECT

public:
    explicit LiveMapMapChrome(LiveMapScreen &screen);

    // "Following " and the asset's reference, else its name, else
    // "asset <id>".
    static QString followText(const LiveMapAsset &asset);
    // The state for the screen now (none of it while the fleet list covers
    // the map, a client change runs or the map has no configuration yet).
    LiveMapMapChromeState stateFor(const MapPanelGeometry &geometry) const;

    // Shows, hides and places the pieces; the screen's layout pass calls it.
    void layout(const MapPanelGeometry &geometry);
    // The rectangles of the pieces on screen, for the panels and the camera.
    QList<QRectF> fixedRects() const;

    QWidget *showSidebarButton() const { return m_showSidebar; }
    QWidget *followBanner() const { return m_follow; }

private:
    void build();
    void applyTheme();
    void showSidebar();

    LiveMapScreen &m_screen;
    QWidget *m_showSidebar = nullptr;
    CVIconButton *m_showSidebarButton = nullptr;
    QWidget *m_follow = nullptr;
    QLabel *m_followText = nullptr;
    CVIconButton *m_locate = nullptr;
    CVIconButton *m_stopFollowing = nullptr;
    std::optional<LiveMapMapChromeState> m_shown;
};
