// The selected asset's inspector and the recent movement trail, as the
// screen wires them.
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/asset_inspector/recent_movement_menu.h"
#include "app/config/config.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/screen/map_asset_inspector_supports.h"
#include "app/live_map/screen/recent_trail_controller.h"
#include "app/widgets/cv.h"

#include <QEasingCurve>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

// Joins the details panel to the recent trail and the map. A movement choice or refresh in the
// panel goes to m_trail, whose changed signal then redraws the trail overlay and updates the
// details. readInspectorFacts() carries the trail's menu state and the sheet's state back into the
// panel's content. installInspector() has to run first, as the other methods use m_trail without a
// null check.
constexpr double kExpandedSheet = 0.59;
constexpr double kHighestSheet = 0.92;
// The screen's header bottom until a toolbar is measured.
constexpr int kHeaderBottom = 180;

} // namespace

void LiveMapScreen::installInspector()
{
    m_trail = new RecentTrailController(*m_state);
    m_inspectorSupports = new MapAssetInspectorSupports(
        *this, *m_details,
        m_options.mapboxApiHost.isEmpty() ? CorvessenConfig::fromBuild().mapboxApiHost()
                                          : m_options.mapboxApiHost);
    connect(m_inspectorSupports, &MapAssetInspectorSupports::changed, this,
            [this] { updateDetails(false); });
    connect(m_trail, &RecentTrailController::changed, this, [this] {
        updateTrailLayer();
        updateDetails(false);
    });
    connect(m_details, &MapAssetDetailsPanel::movementChosen, this, [this](int minutes) {
        // The client comes from the content last given to the panel, so without content there is
        // no request to make.
        if (m_detailsContent)
            m_trail->choose(m_details->assetId(), m_detailsContent->headerClient, minutes);
    });
    connect(m_details, &MapAssetDetailsPanel::movementRefreshRequested, this, [this] {
        if (m_detailsContent)
            m_trail->retry(m_details->assetId(), m_detailsContent->headerClient);
    });
    connect(m_details, &MapAssetDetailsPanel::sheetExpandRequested, this, [this] {
        // The sidebar layout has no bottom sheet to expand.
        if (geometry().usesSidebar())
            return;
        const double from = m_state->sheetExtent();
        const QWidget *header = slot(LiveMapSlot::headerToolbar);
        const int bottom
            = header && header->isVisible() ? header->geometry().bottom() + 1 : kHeaderBottom;
        // The sheet may rise to just under the header, with 2% of the height left free. With a
        // height of 800 and a header ending at 120 this is 1 - 0.15 - 0.02 = 0.83. max() keeps a
        // zero height from dividing by zero.
        const double highest = 1.0 - double(bottom) / std::max(1, height()) - 0.02;
        // The same request works both ways: a sheet above 0.59 goes back to the default extent, a
        // lower one rises. The clamp keeps a tall header on a short screen from pushing the target
        // below the default.
        const double to = from > kExpandedSheet
            ? LiveMapScreenState::kDefaultSheetExtent
            : std::clamp(highest, LiveMapScreenState::kDefaultSheetExtent, kHighestSheet);
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(220);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(from);
        animation->setEndValue(to);
        connect(
            animation, &QVariantAnimation::valueChanged, m_state,
            [state = m_state](const QVariant &value) { state->setSheetExtent(value.toDouble()); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void LiveMapScreen::readInspectorFacts(MapAssetDetailsContent &content,
                                       const LiveMapAsset &asset) const
{
    // Set before inspectorKey is built below, which includes it.
    content.headerClient = m_trail->assetClient(asset);
    content.movement = m_trail->menuInputs(asset, m_details->buttonSize());
    content.movementKey = m_trail->menuKey(asset);
    const std::optional<MapViewScope> &account = m_state->accountScope();
    // Another account, client or asset starts the inspector afresh.
    content.inspectorKey = u"asset-inspector-"_s
        + (account ? account->accountNamespace() : QString()) + u'-'
        + content.headerClient.value_or(QString()) + u'-' + asset.id();
    // Uses the threshold of the expand request, so a sheet shown as expanded is one that the next
    // request lowers.
    content.sheetExpanded = m_state->sheetExtent() > kExpandedSheet;
}

void LiveMapScreen::updateTrailLayer()
{
    // Starts from the overlays in force and replaces just the trail's two fields, so that the
    // other overlays keep their inputs.
    MapOverlayInputs inputs = m_canvas->overlayLayers().inputs();
    inputs.recentWindowMinutes = m_trail->minutes();
    inputs.trail = m_trail->segments();
    m_canvas->setOverlays(inputs);
}

bool LiveMapScreen::openRecentMovementMenu()
{
    RecentMovementMenu *menu = m_details->movementMenu();
    // Returns false without opening anything when the button is hidden or disabled, so the caller
    // can tell that no menu came up.
    if (!m_details->isVisible() || !menu->isVisibleTo(m_details) || !menu->isEnabled())
        return false;
    menu->showMenu();
    return true;
}
