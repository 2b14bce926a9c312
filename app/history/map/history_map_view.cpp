/*
 * Shows one loaded history on a tile map, with a detail card, notices, a fit button and the Mapbox
 * attribution laid over it. The view keeps the display inputs (history, filters, icon and speeding
 * switches), while the selection object holds what is picked. Setters for those inputs and the
 * selection's changed signal both lead to refresh, which rebuilds the model first, then the scene,
 * card and chrome. Taps go the other way: they change the selection, and the selection moves the
 * map through camera callbacks registered here. Fitting waits until the view has had a non-empty
 * size.
 */
#include "app/history/map/history_map_view.h"

#include "app/history/controls/history_replay_bar.h"
#include "app/history/map/history_map_cards.h"
#include "app/history/map/history_map_overlay.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/map/history_mapbox_tiles.h"
#include "app/history/replay/history_replay.h"
#include "app/history/replay/history_speeding.h"
#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/map/lat_lng_bounds.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/map_widget_layer.h"
#include "toolkit/map/network_tile_provider.h"
#include "toolkit/map/tile_http_client.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/map/tile_provider.h"
#include "toolkit/widgets/navigator.h"

#include <QDesktopServices>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

constexpr double kMinZoom = 1;
constexpr double kMaxZoom = 19;
constexpr int kCardLeft = 12;
constexpr int kCardTop = 12;
// Leaves room for the fit button, which is 40 wide and 12 from the edge. In a view 400 wide a card
// ends at 336 at the latest and the button starts at 348.
constexpr int kCardRight = 64;
// The attribution strip starts 40 above the bottom edge, so a full-height card stops 8 short of
// it.
constexpr int kCardBottom = 48;
constexpr std::chrono::milliseconds kBasemapNoticeTime {4000};

// Starts hidden and owned by the parent. Its callers decide when it shows, and layoutChrome sizes
// and places it.
QLabel *noticeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMaximumWidth(320);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(32,38,45,225);"
                                        " border-radius: 10px; padding: 8px 12px; }"));
    label->hide();
    return label;
}

// Parameters are taken by value because the coroutine outlives the click that starts it: it stays
// suspended until the sheet's task finishes.
QCoro::Task<> showCredits(QWidget *context, bool satellite,
                          std::function<bool(const QUrl &)> openUrl)
{
    QList<std::pair<QString, QUrl>> credits {
        {QStringLiteral("© Mapbox"), QUrl(QStringLiteral("https://www.mapbox.com/about/maps/"))},
        {QStringLiteral("© OpenStreetMap"),
         QUrl(QStringLiteral("https://www.openstreetmap.org/copyright"))}};
    if (satellite)
        credits.append({QStringLiteral("© Maxar"), QUrl(QStringLiteral("https://www.maxar.com/"))});
    credits.append({QStringLiteral("Improve this map"),
                    QUrl(QStringLiteral("https://apps.mapbox.com/feedback/"))});
    // The builder captures copies of the credits and the opener, so it does not depend on this
    // function's locals when the sheet calls it.
    const CVBuilder build = [credits, openUrl](QWidget *parent) -> QWidget * {
        auto *column = new QWidget(parent);
        auto *layout = new QVBoxLayout(column);
        auto *heading = new QLabel(QStringLiteral("Map attribution"), column);
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        layout->addWidget(heading);
        for (const auto &[label, url] : credits) {
            auto *button = new QPushButton(label, column);
            button->setFlat(true);
            button->setObjectName(QStringLiteral("history-map-credit"));
            // The link is copied into the handler, since the loop variable refers to an entry of
            // the list and the click comes later. An empty openUrl falls back to the desktop's
            // handler.
            QObject::connect(button, &QPushButton::clicked, button, [openUrl, url = url] {
                if (openUrl)
                    openUrl(url);
                else
                    QDesktopServices::openUrl(url);
            });
            layout->addWidget(button, 0, Qt::AlignLeft);
        }
        return column;
    };
    QCoro::Task<QVariant> sheet = showMapGlassSheet(context, build);
    co_await std::move(sheet);
}

} // namespace

const QString HistoryMapView::kTilesFailed
    = QStringLiteral("Map tiles could not load. Locations are still available in the list.");
const QString HistoryMapView::kBasemapFailed
    = QStringLiteral("The selected map could not load. Showing Mapbox.");

// All child widgets must exist before the refresh at the end, because it touches the card area,
// fit button, notices and attribution without null checks.
HistoryMapView::HistoryMapView(HistoryMapSelection &selection, HistoryMapViewOptions options,
                               QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_options(std::move(options))
    , m_overlay(std::make_unique<HistoryMapOverlay>())
{
    setObjectName(QStringLiteral("history-map"));
    m_map = new TileMapWidget(this);
    m_map->setObjectName(QStringLiteral("history-map-tiles"));
    m_map->setZoomRange(kMinZoom, kMaxZoom);
    m_map->setBackgroundColor(QColor::fromRgba(0xFFE0E0E0));
    m_map->setCamera({{-25, 134}, 4});
    m_overlay->setModel(&m_model);
    // The map gets a raw pointer while m_overlay keeps ownership, so the destructor has to take
    // the overlay off the map again.
    m_map->addOverlay(m_overlay.get());
    m_map->installEventFilter(this);
    // A tap on empty map looks for a route or speeding line near it. A point that hits an overlay
    // item is left to the itemTapped handler, so one tap does not make two selections.
    connect(m_map, &TileMapWidget::tapped, this, [this](const LatLng &position) {
        const QPointF point = m_map->transform().toView(position);
        if (!m_overlay->itemAt(point, m_map->transform()).isEmpty())
            return;
        _inspectRoute(point);
    });
    connect(m_map, &TileMapWidget::itemTapped, this, [this](const MapHit &hit) {
        if (hit.overlay == m_overlay.get())
            itemTapped(hit.itemId);
    });

    m_cardArea = new QScrollArea(this);
    m_cardArea->setObjectName(QStringLiteral("history-map-card"));
    m_cardArea->setFrameShape(QFrame::NoFrame);
    m_cardArea->setWidgetResizable(true);
    m_cardArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cardArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_cardArea->viewport()->setAutoFillBackground(false);
    m_cardArea->hide();

    m_fit = new QToolButton(this);
    m_fit->setObjectName(QStringLiteral("history-map-fit"));
    m_fit->setIcon(historyIcon(QStringLiteral("fit_screen"), Qt::white, 22));
    m_fit->setIconSize(QSize(22, 22));
    m_fit->setFixedSize(40, 40);
    m_fit->setCursor(Qt::PointingHandCursor);
    m_fit->setStyleSheet(
        QStringLiteral("QToolButton { background: rgba(32,38,45,225); border-radius: 12px; }"
                       " QToolButton:disabled { background: rgba(32,38,45,120); }"));
    connect(m_fit, &QToolButton::clicked, this, &HistoryMapView::_fit);

    m_tileNotice = noticeLabel(kTilesFailed, this);
    m_tileNotice->setObjectName(QStringLiteral("history-map-tile-notice"));
    m_basemapNotice = noticeLabel(kBasemapFailed, this);
    m_basemapNotice->setObjectName(QStringLiteral("history-map-basemap-notice"));

    // The satellite state is passed as a callback rather than a value, so credits opened after a
    // basemap change match the basemap then in use.
    m_attribution = historyMapAttribution(
        this, [this] { return m_satellite; }, m_options.openUrl);

    // Tracks whether the selection still exists; the destructor tests it before using the
    // m_selection reference.
    m_selectionAlive = &m_selection;
    connect(&m_selection, &HistoryMapSelection::changed, this, &HistoryMapView::refresh);
    // These callbacks capture this, so they must be withdrawn when the view goes. The selection
    // can then keep calling its camera without knowing about widgets.
    m_selection.setCamera({
        .ready = [this] { return m_ready; },
        .moveTo = [this](const LatLng &point, std::optional<double> zoom) { moveTo(point, zoom); },
        .fit = [this] { _fit(); },
        .fitSpeeding = [this](const QList<LatLng> &points) { _fitSpeeding(points); },
    });
    refresh();
}

HistoryMapView::~HistoryMapView()
{
    // The map is a child widget, destroyed by the QWidget base after this class's members. Without
    // this call it would still hold a pointer to a destroyed overlay.
    m_map->removeOverlay(m_overlay.get());
    // The selection may go first (a screen's member goes before its child
    // widgets).
    if (m_selectionAlive)
        m_selection.setCamera({});
}

// Without an asset position the camera returns to the same wide view the constructor sets.
void HistoryMapView::setInitialPosition(std::optional<LatLng> assetPosition)
{
    m_map->setCamera(assetPosition ? MapCamera {*assetPosition, 12} : MapCamera {{-25, 134}, 4});
}

// A non-empty style wins over both flags; otherwise satellite wins over dark. With no style,
// satellite off and dark on, the path holds dark-v11. The braces stay in the text as placeholders
// for the tile coordinates.
TileUrlTemplate HistoryMapView::mapboxTiles(const QUrl &origin, const std::optional<QString> &style,
                                            bool satellite, bool dark, const QString &token)
{
    QString chosen = style.value_or(QString());
    if (chosen.isEmpty())
        chosen = satellite ? QStringLiteral("satellite-streets-v12")
            : dark         ? QStringLiteral("dark-v11")
                           : QStringLiteral("streets-v12");
    // Keeps scheme and host part only, so a path, query or trailing slash in the configured origin
    // cannot end up in the middle of the tile address.
    const QString root = origin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                         | QUrl::StripTrailingSlash);
    // The token is percent-encoded because a character such as & or + would otherwise change the
    // meaning of the query.
    return TileUrlTemplate(root + QStringLiteral("/styles/v1/mapbox/") + chosen
                           + QStringLiteral("/tiles/512/{z}/{x}/{y}?access_token=")
                           + QString::fromLatin1(QUrl::toPercentEncoding(token)));
}

void HistoryMapView::setMapboxBasemap(const std::optional<QString> &style, const QString &token,
                                      bool satellite, bool dark,
                                      std::unique_ptr<TileProvider> provider)
{
    // Passing a provider replaces network access, for example in a test; null selects the network
    // one. Either is wrapped in the Mapbox provider below.
    if (!provider)
        provider = std::make_unique<NetworkTileProvider>(QHash<QByteArray, QByteArray>(),
                                                         std::make_shared<NetworkTileHttpClient>());
    m_map->basemap().setProvider(std::make_unique<HistoryMapboxTileProvider>(std::move(provider)));
    m_map->setBasemap(mapboxTiles(m_options.mapboxOrigin, style, satellite, dark, token));
    m_satellite = satellite;
    refreshChrome();
}

void HistoryMapView::setBasemapLayer(MapWidgetLayer *layer)
{
    m_basemapLayer = layer;
    // After a reported basemap failure a layer is remembered but not put on the map, so the Mapbox
    // tiles stay in view.
    if (layer && !m_basemapFailed)
        m_map->addWidgetLayer(layer);
    refreshChrome();
}

// Replaces everything derived from the load at once. The event index is kept as a plain pointer
// and read again on later refreshes, so it must stay valid until it is replaced here.
void HistoryMapView::setHistory(std::optional<AssetHistory> history,
                                const HistoryEventIndex *eventIndex,
                                const HistoryRefuelIndex *refuelIndex,
                                std::optional<AssetHistoryWindow> window)
{
    m_history = std::move(history);
    m_source = m_history ? HistoryMapSource::fromHistory(*m_history) : nullptr;
    m_eventIndex = eventIndex;
    // Cleared first, so a load without a refuel index or window does not keep the refuels of the
    // previous one.
    m_refuels.clear();
    if (refuelIndex && window)
        m_refuels = refuelIndex->inWindow(*window);
    refresh();
}

void HistoryMapView::setEventFilters(HistoryEventFilters filters)
{
    m_filters = filters;
    refresh();
}

void HistoryMapView::setAllIcons(bool on)
{
    m_allIcons = on;
    refresh();
}

void HistoryMapView::setSpeedingOnly(bool on)
{
    m_speedingOnly = on;
    refresh();
}

QWidget *HistoryMapView::card() const
{
    return m_cardArea->isVisible() ? m_cardArea->widget() : nullptr;
}

// With no filters every record passes. With filters but no event index none does, because there is
// nothing to match against.
bool HistoryMapView::visible(const AssetHistoryRecord &record) const
{
    return m_filters.isEmpty() || (m_eventIndex && m_eventIndex->matches(record, m_filters));
}

// The order matters: the scene and the fit button's state read the model's record list, and the
// chrome is placed around the card that refreshCard has just chosen.
void HistoryMapView::refresh()
{
    refreshModel();
    refreshScene();
    refreshCard();
    refreshChrome();
    m_map->update();
}

void HistoryMapView::refreshModel()
{
    std::optional<HistoryMapTripSpan> trip;
    if (const auto &selected = m_selection.selectedTrip())
        trip = HistoryMapTripSpan {selected->startTime(), selected->endTime()};
    // Record numbers from the source are positions in m_history's records, so source and history
    // must come from the same load, as setHistory ensures.
    const auto visibleAt = [this](int record) {
        return m_eventIndex
            && m_eventIndex->matches(m_history->records()[std::size_t(record)], m_filters);
    };
    m_model.update(m_source, trip, m_filters.key(), visibleAt);
    m_overlay->setModel(&m_model);
}

void HistoryMapView::refreshScene()
{
    HistoryMapScene scene;
    scene.speedingOnly = m_speedingOnly;
    scene.dots = !m_speedingOnly && (m_allIcons || !m_filters.isEmpty());
    const QList<int> &records = m_model.mapRecords();
    if (!records.isEmpty())
        scene.first = m_source->positions[records.first()].point();
    // A single record gets a first marker but no last one, since both would lie on the same point.
    if (records.size() >= 2)
        scene.last = m_source->positions[records.last()].point();
    if (const AssetHistoryRecord *record = m_selection.selectedRecord(); record && m_history) {
        const AssetHistoryRecord *shown = record;
        if (!shown->hasPosition() && m_selection.controller())
            shown = m_selection.controller()->positionRecord();
        if (shown && shown->hasPosition() && m_selection._inSelectedTrip(shown->time())
            && visible(*shown)) {
            scene.selected = LatLng {*shown->latitude(), *shown->longitude()};
        }
    }
    if (const auto &location = m_selection.highlightedLocation()) {
        scene.highlighted = location->point;
        scene.highlightedLabel = location->label;
    }
    if (const auto &overlay = m_selection.speedingOverlay()) {
        for (const HistorySpeedingStretch &stretch : overlay->stretches()) {
            const QColor colour = QColor::fromRgba(stretch.colour);
            for (const std::vector<LatLng> &line : stretch.segments)
                scene.speedingLines.append({colour, QList<LatLng>(line.cbegin(), line.cend())});
            if (stretch.peak)
                scene.peaks.append({*stretch.peak, colour, HistoryMapTexts::peakTooltip(stretch)});
        }
    }
    // Refuels without a positioned record get no marker. itemTapped skips the same ones when it
    // turns a marker number back into a refuel, so the two conditions must change together.
    for (const HistoryRefuelEvent &refuel : m_refuels) {
        const AssetHistoryRecord *at = refuel.nearestRecord;
        if (at && at->hasPosition())
            scene.refuels.append({LatLng {*at->latitude(), *at->longitude()},
                                  QColor::fromRgba(0xFF28A745),
                                  HistoryMapTexts::refuelTooltip(refuel)});
    }
    m_overlay->setScene(std::move(scene));
}

// At most one card shows: a focused speeding stretch comes before a refuel, and a refuel before a
// record. The subject string identifies what the card is about, so a refresh that changes nothing
// there leaves the widget and its state alone.
void HistoryMapView::refreshCard()
{
    QString subject;
    std::function<QWidget *()> make;
    const auto &overlay = m_selection.speedingOverlay();
    const HistorySpeedingStretch *focused = nullptr;
    if (overlay && m_selection.focusedSpeedingKey()) {
        for (const HistorySpeedingStretch &stretch : overlay->stretches()) {
            if (stretch.key == *m_selection.focusedSpeedingKey())
                focused = &stretch;
        }
    }
    const auto &refuel = m_selection.selectedRefuel();
    // The selected refuel must also be among the refuels of the current window. It is matched by
    // reading index and end time, because the selection holds its own copy.
    const bool refuelVisible = refuel && !m_speedingOnly
        && std::any_of(m_refuels.cbegin(), m_refuels.cend(), [&](const HistoryRefuelEvent &event) {
                                   return event.readingIndex == refuel->readingIndex
                                       && event.endTime == refuel->endTime;
                               });
    const AssetHistoryRecord *record = m_selection.selectedRecord();
    if (focused) {
        subject = QStringLiteral("speeding:") + focused->key;
        make = [this, focused] {
            return HistoryMapCards::speedingDetails(*focused,
                                                    [this] { m_selection.clearFocusedSpeeding(); });
        };
    } else if (refuelVisible) {
        subject = QStringLiteral("refuel:") + QString::number(refuel->readingIndex);
        make = [this, event = *refuel] {
            return HistoryMapCards::refuelDetails(event, [this] { m_selection.clearRefuel(); });
        };
    } else if (record && !m_speedingOnly && visible(*record)) {
        // The record's address serves as its identity, so two records with equal contents still
        // count as different subjects.
        subject = QStringLiteral("record:") + QString::number(quintptr(record), 16);
        // The card's callbacks capture the view and not the record. That lets the same card be
        // reused for another record further down.
        make = [this, record] {
            std::function<void()> bookmark;
            if (m_bookmarkOffered)
                bookmark = [this] { Q_EMIT bookmarkRequested(); };
            return HistoryMapCards::recordInspector(
                *record, [this] { Q_EMIT gaugesRequested(); }, std::move(bookmark));
        };
    }
    // Also covers the case of no card before and none now, where both strings are empty.
    if (subject == m_cardSubject)
        return;
    // The replay passes a record each tick: its card stays and shows it.
    const QLatin1String recordCard("record:");
    if (record && subject.startsWith(recordCard) && m_cardSubject.startsWith(recordCard)
        && m_cardArea->widget()) {
        m_cardSubject = subject;
        HistoryMapCards::showRecord(m_cardArea->widget(), *record);
        layoutChrome();
        return;
    }
    m_cardSubject = subject;
    // Deletion is deferred because this can run inside a click on the old card's own close button,
    // through the selection's changed signal. Deleting it at once would destroy the button while
    // it is still emitting.
    if (QWidget *old = m_cardArea->takeWidget())
        old->deleteLater();
    m_cardArea->setVisible(bool(make));
    if (make) {
        m_cardArea->setWidget(make());
        // A new card's button has not seen the current enabled state, so it is applied again.
        setBookmarkAction(m_bookmarkOffered, m_bookmarkEnabled);
        // The scroll area fills what it holds; the glass draws its own box.
        m_cardArea->widget()->setAutoFillBackground(false);
        layoutChrome();
    }
}

void HistoryMapView::refreshChrome()
{
    const bool trip = m_selection.selectedTrip().has_value();
    m_fit->setToolTip(trip ? QStringLiteral("Fit selected trip")
                           : QStringLiteral("Show whole day"));
    m_fit->setAccessibleName(m_fit->toolTip());
    // With no records on the map _fit would return without doing anything, so the button is
    // disabled to match.
    m_fit->setEnabled(!m_model.mapRecords().isEmpty());
    m_tileNotice->setVisible(m_tilesFailed);
    m_attribution->setVisible(showsMapbox());
    layoutChrome();
}

// Places the children by hand, since they overlap and no layout is used. The raise calls keep the
// controls above the map, which fills the whole view.
void HistoryMapView::layoutChrome()
{
    m_map->setGeometry(rect());
    if (QWidget *card = m_cardArea->widget()) {
        // The card takes its preferred size, limited by the space between the margins. A view 400
        // wide leaves 400 - 12 - 64 = 324, so a card asking for 360 gets 324. The outer max keeps
        // a very small view from giving a negative size.
        const int width = std::max(
            0, std::min(card->sizeHint().width(), this->width() - kCardLeft - kCardRight));
        const int height = std::max(
            0, std::min(card->sizeHint().height(), this->height() - kCardTop - kCardBottom));
        m_cardArea->setGeometry(kCardLeft, kCardTop, width, height);
        m_cardArea->raise();
    }
    m_fit->move(width() - m_fit->width() - 12, 12);
    m_fit->raise();
    // Notices go below an open card. QRect's bottom is the last row inside it, so a card 200 high
    // at 12 has bottom 211 and the notice starts at 219.
    const int noticeTop = m_cardArea->isVisible() ? m_cardArea->geometry().bottom() + 8 : 12;
    for (QLabel *notice : {m_tileNotice, m_basemapNotice}) {
        notice->adjustSize();
        notice->move(kCardLeft, noticeTop);
        notice->raise();
    }
    // When both notices show, the basemap one moves below the tile one; otherwise they share the
    // same place.
    if (m_tileNotice->isVisible())
        m_basemapNotice->move(kCardLeft, m_tileNotice->geometry().bottom() + 8);
    m_attribution->setGeometry(8, height() - 40, width() - 16, 36);
    if (auto *info = m_attribution->findChild<CVIconButton *>())
        info->move(m_attribution->width() - info->width(), 0);
    m_attribution->raise();
}

void HistoryMapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChrome();
    if (!size().isEmpty())
        markReady();
}

// Visibility of the card and notices depends on their parent being shown, so positions worked out
// while hidden can be wrong and are computed again here.
void HistoryMapView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutChrome();
}

// Runs its body once, at the first non-empty size; later resizes leave the camera alone. The flag
// is set before the signal, so listeners that ask the camera already find it ready.
void HistoryMapView::markReady()
{
    if (m_ready)
        return;
    m_ready = true;
    Q_EMIT mapReadyChanged();
    _scheduleFit();
}

bool HistoryMapView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_map && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = m_overlay->tooltipAt(help->pos(), m_map->transform());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, m_map);
        // The event is consumed even without a tip, so the map widget does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryMapView::moveTo(const LatLng &point, std::optional<double> zoom)
{
    m_map->setCamera({point, zoom.value_or(m_map->camera().zoom)});
}

// Looks for the nearest speeding stretch first and for a route record after that, so a speeding
// line wins where it covers the route. The refuel selection is dropped even if the tap finds
// nothing.
void HistoryMapView::_inspectRoute(const QPointF &viewPoint)
{
    if (!m_ready || !m_source)
        return;
    m_selection.clearRefuel();
    const MapTransform transform = m_map->transform();
    const auto project = [&transform](const LatLng &point) { return transform.toView(point); };
    if (const auto &overlay = m_selection.speedingOverlay();
        overlay && !overlay->stretches().empty()) {
        QList<QList<QList<LatLng>>> lines;
        for (const HistorySpeedingStretch &stretch : overlay->stretches()) {
            QList<QList<LatLng>> segments;
            for (const std::vector<LatLng> &line : stretch.segments)
                segments.append(QList<LatLng>(line.cbegin(), line.cend()));
            // A stretch without lines still adds an empty entry. The found number can therefore be
            // used directly as an index into the overlay's stretches.
            lines.append(segments);
        }
        if (const auto found = nearestHistorySpeedingStretch(viewPoint, lines, project)) {
            m_selection.focusSpeeding(overlay->stretches()[std::size_t(*found)].key);
            return;
        }
    }
    // In the speeding view, route records cannot be picked.
    if (m_speedingOnly)
        return;
    const auto found = nearestHistoryRouteRecord(viewPoint, m_source->positions,
                                                 m_model.routeSegments(), project);
    if (!found)
        return;
    const AssetHistoryRecord *record = &m_history->records()[std::size_t(*found)];
    m_selection._select(record);
    Q_EMIT recordInspected(record);
}

// An item name is a kind and a number, such as refuel:1. The number counts the drawn markers, not
// the entries of the list.
void HistoryMapView::itemTapped(const QString &item)
{
    const int place = item.section(QLatin1Char(':'), 1).toInt();
    if (item.startsWith(QLatin1String("refuel:"))) {
        int index = 0;
        for (const HistoryRefuelEvent &refuel : m_refuels) {
            if (!refuel.nearestRecord || !refuel.nearestRecord->hasPosition())
                continue;
            // Counts positioned refuels alone. If the first of three has no position, refuel:0 is
            // the second and refuel:1 the third.
            if (index++ == place) {
                m_selection._showRefuel(refuel);
                return;
            }
        }
        return;
    }
    if (item.startsWith(QLatin1String("peak:"))) {
        const auto &overlay = m_selection.speedingOverlay();
        if (!overlay)
            return;
        int index = 0;
        for (const HistorySpeedingStretch &stretch : overlay->stretches()) {
            // Stretches without a peak have no marker, so they must not advance the count, just as
            // in refreshScene.
            if (!stretch.peak)
                continue;
            if (index++ == place) {
                m_selection._showSpeedingStretch(stretch.stretch);
                return;
            }
        }
    }
}

// Called by the button, the selection and the timer of the first layout, so it checks for itself
// that there is a size and something to fit.
void HistoryMapView::_fit()
{
    if (!m_ready || m_model.mapRecords().isEmpty())
        return;
    QList<LatLng> points;
    points.reserve(m_model.mapRecords().size());
    for (const int record : m_model.mapRecords())
        points.append(m_source->positions[record].point());
    if (const auto bounds = LatLngBounds::around(points))
        m_map->fitBounds(*bounds, QMarginsF(40, 48, 40, 44), 16);
}

void HistoryMapView::_fitSpeeding(const QList<LatLng> &points)
{
    if (!m_ready || points.isEmpty())
        return;
    if (const auto bounds = LatLngBounds::around(points))
        m_map->fitBounds(*bounds, QMarginsF(40, 52, 40, 44), 17);
}

// Waits for the event loop, so the fit runs after the resize in progress has finished. With the
// view as context, the call is dropped if the view is destroyed first.
void HistoryMapView::_scheduleFit()
{
    QTimer::singleShot(0, this, &HistoryMapView::_fit);
}

// The work is put off to the event loop, so no widget changes inside the caller. The flag is
// tested there, and several reports queued together lead to one refresh.
void HistoryMapView::_reportTileFailure()
{
    QTimer::singleShot(0, this, [this] {
        if (m_tilesFailed)
            return;
        m_tilesFailed = true;
        refreshChrome();
    });
}

void HistoryMapView::_reportBasemapFailure()
{
    QTimer::singleShot(0, this, [this] {
        if (m_basemapFailed)
            return;
        m_basemapFailed = true;
        if (m_basemapLayer)
            m_basemapLayer->hide();
        // Shown before refreshChrome, because the layout works from what is visible. The notice is
        // the timer's context object, so the hide is dropped if the label has been destroyed by
        // then.
        m_basemapNotice->show();
        refreshChrome();
        QTimer::singleShot(kBasemapNoticeTime, m_basemapNotice, &QWidget::hide);
    });
}

QWidget *historyMapAttribution(QWidget *parent, std::function<bool()> satellite,
                               std::function<bool(const QUrl &url)> openUrl)
{
    auto *attribution = new QWidget(parent);
    attribution->setObjectName(QStringLiteral("history-map-attribution"));
    auto *mark = new QLabel(QStringLiteral("mapbox"), attribution);
    mark->setAccessibleName(QString());
    mark->setFixedWidth(80);
    mark->setStyleSheet(QStringLiteral("color: white; font-weight: 800; font-size: 15px;"));
    auto *info = new CVIconButton(QStringLiteral("info"), QStringLiteral("Map attribution"),
                                  QSize(36, 36), 18, attribution);
    info->setObjectName(QStringLiteral("history-map-attribution-info"));
    info->setColour(Qt::white);
    QObject::connect(info, &CVIconButton::clicked, attribution, [attribution, satellite, openUrl] {
        // Credits open where a navigator is found for the widget; elsewhere the click does
        // nothing. The returned task can be dropped, since QCoro tasks start at once and run on
        // without their handle.
        if (Navigator::of(attribution))
            showCredits(attribution, satellite(), openUrl);
    });
    mark->move(0, 8);
    info->move(84, 0);
    attribution->setFixedHeight(36);
    return attribution;
}

// Both flags are stored for record cards built later. The enabled state also reaches an open card
// at once, through the button's object name; a card without that button is left as it is.
void HistoryMapView::setBookmarkAction(bool offered, bool enabled)
{
    m_bookmarkOffered = offered;
    m_bookmarkEnabled = enabled;
    if (QWidget *card = m_cardArea->widget()) {
        if (auto *button
            = card->findChild<QPushButton *>(QStringLiteral("history-record-bookmark")))
            button->setEnabled(enabled);
    }
}
