/*
 * Builds and places two pieces that float over the map: a button that brings the fleet sidebar
 * back, and a banner naming the followed asset. stateFor() decides from the screen, its tools and
 * the panel geometry what may show, layout() applies that and sets the positions, and fixedRects()
 * reports the areas taken. A change of state therefore appears here at the next layout(). Colours
 * take a separate path through applyTheme().
 */
#include "app/live_map/screen/live_map_map_chrome.h"

#include "app/live_map/canvas/map_panel_geometry.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kChromeEdge = 12;
// Puts the banner under the sidebar button, which starts 8 below the header and is 48 high: it
// ends at 56, leaving 16 free above the banner at 72.
constexpr int kFollowBelowHeader = 72;
// Kept free to the right of the banner when there is no sidebar layout; its left side keeps
// kChromeEdge.
constexpr int kNarrowSideRoom = 84;
constexpr int kButtonPanel = 48;

} // namespace

LiveMapMapChrome::LiveMapMapChrome(LiveMapScreen &screen)
    : QObject(&screen)
    , m_screen(screen)
{
    // The widgets must exist before applyTheme() runs, since it styles them without checking for
    // null.
    build();
    new CVThemeDependency(&screen, [this] { applyTheme(); });
    applyTheme();
}

void LiveMapMapChrome::build()
{
    m_showSidebar = new QWidget(&m_screen);
    m_showSidebar->setObjectName(u"map-show-sidebar"_s);
    // Has Qt paint the style sheet's background and rounded corners on this bare widget.
    m_showSidebar->setAttribute(Qt::WA_StyledBackground);
    auto *button = new QHBoxLayout(m_showSidebar);
    button->setContentsMargins(4, 4, 4, 4);
    m_showSidebarButton
        = new CVIconButton(u"view_sidebar"_s, u"Show asset sidebar"_s, QSize(40, 40), 22);
    m_showSidebarButton->setObjectName(u"map-show-sidebar-button"_s);
    // A click leaves the keyboard focus where it was.
    m_showSidebarButton->setFocusPolicy(Qt::NoFocus);
    button->addWidget(m_showSidebarButton);
    m_showSidebar->hide();
    connect(m_showSidebarButton, &CVIconButton::clicked, this, &LiveMapMapChrome::showSidebar);

    m_follow = new QWidget(&m_screen);
    m_follow->setObjectName(u"map-follow-banner"_s);
    m_follow->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_follow);
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(8);
    m_locate = new CVIconButton(u"my_location"_s, QString(), QSize(24, 24), 20);
    // This one is a picture only: disabled, it reacts to no click.
    m_locate->setEnabled(false);
    m_followText = new QLabel;
    m_followText->setObjectName(u"map-follow-banner-text"_s);
    // An asset's name comes from the platform: plain text only.
    m_followText->setTextFormat(Qt::PlainText);
    m_followText->setWordWrap(true);
    QFont font = m_followText->font();
    font.setWeight(QFont::DemiBold);
    m_followText->setFont(font);
    m_stopFollowing = new CVIconButton(u"close"_s, u"Stop following"_s, QSize(36, 36), 20);
    m_stopFollowing->setObjectName(u"map-stop-following"_s);
    m_stopFollowing->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_locate);
    row->addWidget(m_followText, 1);
    row->addWidget(m_stopFollowing);
    m_follow->hide();
    // The button only tells the state. The banner goes when a later layout() finds no followed
    // asset.
    connect(m_stopFollowing, &CVIconButton::clicked, &m_screen.state(),
            &LiveMapScreenState::_stopFollowing);
}

void LiveMapMapChrome::applyTheme()
{
    const CVTokens tokens = CV::tokens(&m_screen);
    QColor ground = tokens.surface;
    ground.setAlphaF(0.94);
    const QString panel = u"background: %1; border-radius: %2px;"_s;
    // The rules select by object name, which keeps the panel's look off the widgets inside and
    // ties them to the names set in build(). HexArgb carries the 0.94 opacity, which the default
    // name format would drop.
    m_showSidebar->setStyleSheet(u"#map-show-sidebar { "_s
                                 + panel.arg(ground.name(QColor::HexArgb)).arg(16) + u" }"_s);
    m_follow->setStyleSheet(u"#map-follow-banner { "_s
                            + panel.arg(ground.name(QColor::HexArgb)).arg(12) + u" }"_s);
    m_followText->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tokens.ink.name()));
    for (CVIconButton *icon : {m_showSidebarButton, m_stopFollowing})
        icon->setColour(tokens.ink);
    m_locate->setColour(tokens.accent);
}

// Takes the first of reference, name and id that is there: an asset 42 with neither of the first
// two reads "Following asset 42".
QString LiveMapMapChrome::followText(const LiveMapAsset &asset)
{
    QString title = asset.reference();
    if (title.isEmpty())
        title = asset.name();
    if (title.isEmpty())
        title = u"asset "_s + asset.id();
    return u"Following "_s + title;
}

LiveMapMapChromeState LiveMapMapChrome::stateFor(const MapPanelGeometry &geometry) const
{
    LiveMapMapChromeState state;
    const LiveMapScreenState &screen = m_screen.state();
    const LiveMapController &data = screen.data();
    const bool sidebar = geometry.usesSidebar();
    const bool listCoversMap = !sidebar && screen.fleetListOpen();
    LiveMapTools &tools = m_screen.tools();
    // On the narrow layout the measurement and layers panels take the map's
    // top; the chrome gives way to them.
    const bool toolPanels = tools.measurement().visible() || tools.layersPanelOpen();
    // The default state hides both pieces. Open tool panels count only without the sidebar layout,
    // and an open fleet list covers the map only there.
    if (listCoversMap || data.switchingClient() || !data.bootstrap() || (!sidebar && toolPanels))
        return state;
    const MapToolbarHooks &hooks = m_screen.toolbar()->hooks();
    // The hook may be unset, which counts as the map not being focused.
    const bool mapFocused = hooks.mapFocused && hooks.mapFocused();
    state.sidebarLayout = sidebar;
    state.headerBottom = geometry.measuredHeaderBottom();
    state.sidebarInset = geometry.sidebarInset();
    state.inspectorInset = geometry.inspectorInset();
    state.showSidebarButton = sidebar && !geometry.sidebarVisible() && !mapFocused;
    if (const std::optional<LiveMapAsset> followed = screen.followedAsset())
        state.followText = followText(*followed);
    return state;
}

void LiveMapMapChrome::layout(const MapPanelGeometry &geometry)
{
    const LiveMapMapChromeState state = stateFor(geometry);
    m_showSidebar->setVisible(state.showSidebarButton);
    if (state.showSidebarButton) {
        m_showSidebar->setGeometry(kChromeEdge, int(state.headerBottom) + 8, kButtonPanel,
                                   kButtonPanel);
    }
    m_follow->setVisible(state.followText.has_value());
    if (!state.followText)
        return;
    // The text goes in before the height is asked for, because it wraps and so decides the height.
    m_followText->setText(*state.followText);
    const int width = m_screen.width();
    const int left = int(state.sidebarInset) + kChromeEdge;
    const int top = int(state.headerBottom) + (state.sidebarLayout ? kFollowBelowHeader : 8);
    const int right
        = state.sidebarLayout ? int(state.inspectorInset) + kChromeEdge : kNarrowSideRoom;
    // A narrow screen 400 wide with no sidebar inset gives 400 - 12 - 84 = 304. At 200 wide only
    // 104 would be left, so the banner takes its minimum of 160 and reaches into the side room.
    const int bannerWidth = std::max(160, width - left - right);
    // heightForWidth() is not positive when the layout has no height that depends on the width;
    // the size hint then serves.
    m_follow->setGeometry(left, top, bannerWidth,
                          m_follow->heightForWidth(bannerWidth) > 0
                              ? m_follow->heightForWidth(bannerWidth)
                              : m_follow->sizeHint().height());
}

QList<QRectF> LiveMapMapChrome::fixedRects() const
{
    QList<QRectF> rects;
    for (const QWidget *piece : {m_showSidebar, m_follow}) {
        // isHidden() asks about the piece itself. isVisible() would also be false while the screen
        // is not shown, and the areas would drop out of the list.
        if (!piece->isHidden())
            rects.append(QRectF(piece->geometry()));
    }
    return rects;
}

void LiveMapMapChrome::showSidebar()
{
    LiveMapScreenState &state = m_screen.state();
    state._releaseFocusedAsset();
    state.setSidebarCollapsed(false);
    // Narrower than side by side, the sidebar takes the details' place.
    if (m_screen.width() < kMapSideBySideWidth && state.selectedId())
        state._closeDetails();
    // Comes last, so the sidebar flag and the closed details are settled before the new view is
    // announced.
    state._viewChanged();
}
