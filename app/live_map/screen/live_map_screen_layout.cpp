// Where the screen's parts go: the layout rules for its size and state, the
// stack over the map bottom to top, and the status messages floating over
// it.
#include "app/fleet_panel/fleet_panel.h"
#include "app/live_map/basemaps/live_map_basemap_controller.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/panels/map_stacking.h"
#include "app/live_map/screen/live_map_map_chrome.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/platform_data/map_favourites_controller.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// Places the screen's widgets over the map and keeps repeated passes cheap. layoutStack() places
// the header, takes the layout rules from geometry(), then sets the panels, the attribution and
// the messages, and restacks them. At its end it stores a LayoutKey of what it depended on.
// layoutAfterFleetChange() compares that key with a fresh one and skips the pass when a fleet
// change altered nothing in it, so a new input to the layout has to be added to the key as well.
constexpr int kEdge = 12;
constexpr int kMessageWidth = 420;
constexpr int kAttributionInset = 32;

const QString kOutOfDate = QStringLiteral("Positions may be out of date.");

// Centres a widget at the given top, at most 420 wide and at least 12 from each side: an area 1000
// wide gives 420, one 360 wide gives 336. Wrapped text takes its height from that width; a widget
// whose height does not depend on width reports no positive value and uses its size hint.
void placeCentred(QWidget *widget, const QRect &area, int top)
{
    const int width = std::min(kMessageWidth, area.width() - 2 * kEdge);
    const int height = widget->heightForWidth(width) > 0 ? widget->heightForWidth(width)
                                                         : widget->sizeHint().height();
    widget->setGeometry(area.center().x() - width / 2, top, width, height);
}

} // namespace

// Gathers the current state and the widgets' present rectangles into the inputs of the layout
// rules. Hidden panels leave their rectangle unset, so they take up no map space. The result
// describes this moment only and is built anew on each call.
MapPanelGeometry LiveMapScreen::geometry() const
{
    MapPanelGeometryInputs inputs;
    inputs.screen = QSizeF(size());
    inputs.lastLayoutSize = QSizeF(size());
    inputs.assetSelected = m_state->selectedAsset().has_value();
    inputs.assetFollowed = m_state->followedId().has_value();
    inputs.fleetListOpen = m_state->fleetListOpen();
    inputs.sheetExtent = m_state->sheetExtent();
    inputs.sidebarCollapsed = m_state->sidebarCollapsed();
    inputs.sidebarWidthSetting = m_sidebarWidthSetting;
    inputs.detailsWidthSetting = m_detailsWidthSetting;
    const QWidget *header = m_slots.value(LiveMapSlot::headerToolbar);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a header at y 8 with
    // height 48 has bottom() 55 and ends at 56.
    inputs.headerBottom = header && header->isVisible() ? header->geometry().bottom() + 1 : 0;
    inputs.bootstrapLoaded = m_state->data().bootstrap().has_value();
    if (m_fleetPanel->isVisible())
        inputs.panels.fleet = QRectF(m_fleetPanel->geometry());
    if (m_details->isVisible())
        inputs.panels.details = QRectF(m_details->geometry());
    if (const QWidget *chrome = m_slots.value(LiveMapSlot::mapChrome);
        chrome && chrome->isVisible())
        inputs.panels.controls = QRectF(chrome->geometry());
    if (m_floatingPanels)
        m_floatingPanels->fillGeometryInputs(inputs);
    if (m_mapChrome)
        inputs.fixedOverlayRects = m_mapChrome->fixedRects();
    return MapPanelGeometry(std::move(inputs));
}

// Runs the full placement. The header has to come first, because geometry() reads its bottom edge,
// and visibility is settled before the stack is built, because hidden messages are left out of it.
void LiveMapScreen::layoutStack()
{
    const QRect area = rect();
    m_canvas->setGeometry(area);
    int headerBottom = 0;
    // A header hidden while the tab docks the toolbar takes no room.
    if (QWidget *header = m_slots.value(LiveMapSlot::headerToolbar);
        header && !header->isHidden()) {
        const QSize size = header->sizeHint();
        header->setGeometry(kEdge, 8, std::min(size.width(), area.width() - 2 * kEdge),
                            size.height());
        headerBottom = header->geometry().bottom() + 1;
    }
    const int top = headerBottom + 8;
    const MapPanelGeometry layout = geometry();
    const bool sidebar = layout.usesSidebar();
    // On the narrow layout an open fleet list takes the whole area below the header, so the
    // details, the attribution and the list toggle are hidden while it is open.
    const bool listCoversMap = !sidebar && m_state->fleetListOpen();
    const bool selected = m_state->selectedAsset().has_value();
    const bool detailsShown = selected && !listCoversMap;
    // The narrow layout's details sheet, from the bottom up.
    const int sheetHeight
        = detailsShown && !sidebar ? int(area.height() * m_state->sheetExtent()) : 0;
    // On the sidebar layout a fleet list or details panel held in a
    // floating frame is the frame's to place: placing it here as well would
    // move it away and back on every pass, repainting the whole panel.
    const auto framed = [this, sidebar](const QWidget *widget) {
        return sidebar && widget->parentWidget() != this;
    };
    if (QWidget *fleet = m_slots.value(LiveMapSlot::fleetPanel)) {
        if (framed(fleet)) {
            // Placed by its frame.
        } else if (sidebar) {
            fleet->setGeometry(kEdge, top, int(layout.sidebarWidth()), area.height() - top - kEdge);
        } else {
            fleet->setGeometry(0, top, area.width(), area.height() - top);
        }
        fleet->setVisible(sidebar ? layout.sidebarVisible() : listCoversMap);
    }
    if (QWidget *details = m_slots.value(LiveMapSlot::assetDetails)) {
        if (framed(details)) {
            // Placed by its frame.
        } else if (sidebar) {
            const int width = int(layout.detailsWidth());
            details->setGeometry(area.width() - kEdge - width, top, width,
                                 area.height() - top - kEdge);
        } else {
            details->setGeometry(0, area.height() - sheetHeight, area.width(), sheetHeight);
        }
        details->setVisible(detailsShown);
    }
    if (m_floatingPanels)
        m_floatingPanels->layout(layout);
    if (QWidget *panels = m_slots.value(LiveMapSlot::floatingPanels))
        panels->setGeometry(area);
    if (QWidget *chrome = m_slots.value(LiveMapSlot::mapChrome)) {
        const QSize size = chrome->sizeHint();
        chrome->setGeometry(area.width() - kEdge - size.width(),
                            area.height() - kEdge - size.height(), size.width(), size.height());
    }
    // Mapbox's mark stays beside the sidebar and above the details sheet.
    const bool attribution = m_state->data().bootstrap().has_value() && !listCoversMap;
    m_attribution->setVisible(attribution);
    if (attribution) {
        // With a sheet 400 high the mark's lower edge is 408 above the bottom of the screen and it
        // needs no extra inset; without a sheet it sits 4 above the bottom, 32 further in.
        const int inset = sheetHeight > 0 ? 0 : kAttributionInset;
        const int bottom = sheetHeight > 0 ? sheetHeight + 8 : 4;
        // Floating panels may be anywhere: they move the mark clear of them.
        // The mark keeps its left until then, as moving it away and back
        // would repaint it and the map under it on every pass.
        const bool floating = m_floatingPanels && sidebar;
        m_attribution->move(floating ? m_attribution->x() : int(layout.sidebarInset()) + 12 + inset,
                            area.height() - bottom - m_attribution->height());
        if (floating)
            m_floatingPanels->placeAttribution();
    }
    // Over the open fleet list its own header's close button leads back.
    m_listToggle->setVisible(!sidebar && m_state->data().bootstrap().has_value() && !listCoversMap);
    // isVisibleTo() asks whether the widget would show along with this screen, so the placement is
    // also right in a pass that runs before the screen itself is shown.
    if (m_listToggle->isVisibleTo(this)) {
        m_listToggle->setText(m_state->fleetListOpen() ? QStringLiteral("Map")
                                                       : QStringLiteral("Assets"));
        m_listToggle->adjustSize();
        m_listToggle->move(area.width() - kEdge - m_listToggle->width(), top);
    }

    const LiveMapController &data = m_state->data();
    const bool loading = data.loading();
    m_progress->setVisible(loading);
    // A load in progress hides the previous error, so the progress and error messages do not show
    // together.
    const bool failed = data.errorMessage().has_value() && !loading;
    if (failed) {
        QString text = *data.errorMessage();
        // Assets from an earlier load are still on the map, so the text warns about their
        // positions; with no assets the error stands alone.
        if (!data.assets().isEmpty())
            text += u'\n' + kOutOfDate;
        m_assetsErrorText->setText(text);
    }
    m_retry->setEnabled(!loading);
    m_assetsError->setVisible(failed);
    layoutEmptyNotice(listCoversMap);
    m_tileFailure->setVisible(m_state->tilesFailed());

    // Bottom to top: map, floating panel frames, fleet panel, floating
    // panels, chrome, details, header, then the status messages. Raised
    // only when out of that order: a raise repaints the widget and all it
    // covers, and this runs on every change of the live fleet.
    // The chrome over the map lies under every panel.
    QList<QWidget *> stack;
    if (m_mapChrome) {
        m_mapChrome->layout(layout);
        stack = {m_mapChrome->showSidebarButton(), m_mapChrome->followBanner()};
    }
    if (m_floatingPanels)
        stack.append(m_floatingPanels->stackOrder());
    stack.append(m_attribution);
    for (LiveMapSlot slot :
         {LiveMapSlot::fleetPanel, LiveMapSlot::floatingPanels, LiveMapSlot::mapChrome,
          LiveMapSlot::assetDetails, LiveMapSlot::headerToolbar})
        stack.append(m_slots.value(slot));
    stack.append(m_listToggle);
    if (m_snack->isVisibleTo(this)) {
        // The first call settles width and height, with 0 as a provisional top. The height is
        // needed for the move: in an area 800 high, a snack 40 high goes to 800 - 12 - 20 - 40 =
        // 728.
        placeCentred(m_snack, area, 0);
        m_snack->move(m_snack->x(), area.height() - kEdge - 20 - m_snack->height());
        stack.append(m_snack);
    }
    // Visible messages form a column below the header, each starting under the one before; a
    // hidden one leaves no gap.
    int messageTop = top;
    for (QWidget *message :
         {static_cast<QWidget *>(m_progress), m_assetsError, static_cast<QWidget *>(m_emptyMessage),
          static_cast<QWidget *>(m_tileFailure)}) {
        if (!message->isVisibleTo(this))
            continue;
        placeCentred(message, area, messageTop);
        stack.append(message);
        messageTop = message->geometry().bottom() + 8;
    }
    // Placed from the notice's width, so only after the loop above has sized the notice.
    if (m_emptyDismiss && !m_emptyDismiss->isHidden())
        m_emptyDismiss->move(m_emptyMessage->width() - m_emptyDismiss->width() - 4, 4);
    raiseInOrder(stack);
    if (LiveMapBasemapController *basemap = basemaps())
        basemap->layout(layout, sheetHeight);
    // Taken after everything is placed, because the key holds the panels' rectangles: one taken at
    // the start would still describe the old positions and the next comparison would fail.
    m_laidOutFor = layoutKey();
}

bool LiveMapScreen::LayoutKey::operator==(const LayoutKey &other) const
{
    const bool sameFollowed = followed.has_value() == other.followed.has_value()
        && (!followed || followed->sharesDataWith(*other.followed));
    return sameFollowed && geometry == other.geometry && headerShown == other.headerShown
        && headerHint == other.headerHint && chromeHint == other.chromeHint
        && loading == other.loading && error == other.error && assetsEmpty == other.assetsEmpty
        && assetSet == other.assetSet && switchingClient == other.switchingClient
        && tilesFailed == other.tilesFailed && allClientFavourites == other.allClientFavourites
        && favouritesLoading == other.favouritesLoading
        && favouritesFailed == other.favouritesFailed && emptyFavourites == other.emptyFavourites
        && mapShowsAssets == other.mapShowsAssets && mapShowsPositions == other.mapShowsPositions
        && noPositionDismissed == other.noPositionDismissed && snackShown == other.snackShown;
}

LiveMapScreen::LayoutKey LiveMapScreen::layoutKey() const
{
    LayoutKey key;
    key.geometry = geometry().inputs();
    if (const QWidget *header = m_slots.value(LiveMapSlot::headerToolbar)) {
        key.headerShown = !header->isHidden();
        key.headerHint = header->sizeHint();
    }
    if (const QWidget *chrome = m_slots.value(LiveMapSlot::mapChrome))
        key.chromeHint = chrome->sizeHint();
    const LiveMapController &data = m_state->data();
    key.loading = data.loading();
    key.error = data.errorMessage();
    key.assetsEmpty = data.assets().isEmpty();
    key.assetSet = data.assetIds().has_value();
    key.switchingClient = data.switchingClient();
    key.tilesFailed = m_state->tilesFailed();
    key.allClientFavourites = m_state->allClientFavourites();
    // The favourites controller is consulted only in the mode that shows favourites of all
    // clients.
    if (key.allClientFavourites) {
        const MapFavouritesController &favourites = m_state->allFavourites();
        key.favouritesLoading = favourites.loading();
        key.favouritesFailed = favourites.error().has_value();
    }
    key.emptyFavourites = m_state->_emptyFavourites();
    key.mapShowsAssets = m_mapShowsAssets;
    key.mapShowsPositions = m_mapShowsPositions;
    key.noPositionDismissed = m_state->noPositionDismissed();
    key.snackShown = m_snack->isVisibleTo(this);
    key.followed = m_state->followedAsset();
    return key;
}

// Skips the pass only when the fleet is changing, a layout has been done before and its key still
// matches. Calls outside a fleet change always lay out.
void LiveMapScreen::layoutAfterFleetChange()
{
    if (m_state->fleetChanging() && m_laidOutFor && *m_laidOutFor == layoutKey())
        return;
    layoutStack();
}

// Shows the snack before the layout, which places it only when visible. The full layoutStack() is
// called because the key records whether a snack shows but not its text, so a longer second
// message would look unchanged.
void LiveMapScreen::_mapMessage(const QString &text)
{
    m_snack->setText(text);
    m_snack->show();
    m_snack->raise();
    m_snackTimer->start();
    layoutStack();
}

// Joins the texts of the messages on screen, one per line, in the order of the column with the
// snack last. It uses isVisible(), so the result is empty while the screen itself is hidden.
QString LiveMapScreen::shownMessage() const
{
    QStringList texts;
    if (m_progress->isVisible())
        texts.append(m_progress->text());
    if (m_assetsError->isVisible())
        texts.append(m_assetsErrorText->text());
    if (m_emptyMessage->isVisible())
        texts.append(m_emptyMessage->text());
    if (m_tileFailure->isVisible())
        texts.append(m_tileFailure->text());
    if (m_snack->isVisible())
        texts.append(m_snack->text());
    return texts.join(u'\n');
}
