/*
 * Shows where one asset was sighted within a range of days, as a list of rows, as pins on a tile
 * map and as a card for the selected sighting. load fetches page after page and merges them by id
 * into one ordered list with an index beside it; rebuild then brings rows, pins, card and buttons
 * in line with that list. A generation number, raised by each load, lets a reply that has been
 * overtaken be dropped. The camera isn't moved to sightings until the widget has been shown and
 * the map has its size. Tile and basemap failures are handled from the event loop, not inside the
 * callback that reports them.
 */
#include "app/bluetooth_tags/beacon_location_history.h"

#include "app/bluetooth_tags/beacon_texts.h"
#include "app/bluetooth_tags/beacon_widgets.h"
#include "app/map_engines/tiles/map_tile_client.h"
#include "app/map_engines/tiles/retained_tile_provider.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "toolkit/map/lat_lng_bounds.h"
#include "toolkit/map/map_widget_layer.h"
#include "toolkit/map/marker_layer.h"
#include "toolkit/map/network_tile_provider.h"
#include "toolkit/map/tile_http_client.h"
#include "toolkit/map/tile_layer.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/widgets/dialogs.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

const QString kHistory = u"/map-view/beacon-history/"_s;
const QString kLoadFailed = u"Could not load Bluetooth sightings."_s;
const QString kPinPrefix = u"beacon-location-pin-"_s;
// From this width on the list stands beside the map; below it the map goes on top of the list.
constexpr int kWideLayout = 780;
constexpr int kListWidth = 340;

QDateTime dateTimeOf(HistoryInstant instant)
{
    // The cast drops any part finer than a millisecond, which matters for the end of a window; see
    // the query in load.
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count(),
        Qt::UTC);
}

QString localStamp(const QDateTime &time)
{
    // The locale is fixed so that dates read day first on any system, while the time zone is still
    // that of the machine.
    const QLocale locale(QLocale::English, QLocale::Australia);
    const QDateTime local = time.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + u" · "_s
        + locale.toString(local.time(), QLocale::ShortFormat);
}

LatLng latLng(const MapPosition &point)
{
    return {point.latitude, point.longitude};
}

MapSprite pinSprite(bool selected)
{
    const QColor fill = selected ? QColor(0xE6, 0x51, 0x00) : QColor(0x00, 0x7B, 0x91);
    // The fill is captured by value because the sprite is painted later. The coloured glyph is 35
    // wide and starts at 1.5, so the white one, 38 wide, shows 1.5 on either side.
    return MapSprite(QSizeF(38, 38), QPointF(19, 36), [fill](QPainter &painter, const QSizeF &) {
        // A white halo under the glyph.
        paintCVIcon(painter, QRectF(0, 0, 38, 38), u"location_on"_s, QColor(255, 255, 255, 230),
                    38);
        paintCVIcon(painter, QRectF(1.5, 1.5, 35, 35), u"location_on"_s, fill, 35);
    });
}

// Lets the constructor and the button handlers, which are not coroutines, start a load. load takes
// care of its own failures and of the view going away while it waits.
QCoro::Task<> runLoad(QPointer<BeaconLocationHistory> view, bool reset)
{
    if (view)
        co_await view->load(reset);
}

// The days of another window, from 1 January 2000 to 31 December 2200.
QCoro::Task<std::optional<AssetHistoryWindow>> pickDays(QWidget *context, AssetHistoryWindow window)
{
    auto *dialog = new QDialog(context);
    dialog->setObjectName(u"beacon-location-days"_s);
    dialog->setWindowTitle(u"Sightings between"_s);
    auto *form = new QFormLayout(dialog);
    // The instants are turned into local days, the same way the window's label shows them.
    const auto dayEdit = [&](HistoryInstant instant, const QString &name) {
        auto *edit = new QDateEdit(dateTimeOf(instant).toLocalTime().date(), dialog);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDateRange(QDate(2000, 1, 1), QDate(2200, 12, 31));
        edit->setDisplayFormat(u"d/M/yyyy"_s);
        return edit;
    };
    QDateEdit *first = dayEdit(window.start(), u"beacon-location-first-day"_s);
    QDateEdit *last = dayEdit(window.end(), u"beacon-location-last-day"_s);
    form->addRow(u"From"_s, first);
    form->addRow(u"To"_s, last);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The dialog is a child of the context widget and dies with it. If that happens during the
    // wait, the date fields are gone as well, so the result is given up before they are read.
    const QPointer<QDialog> open(dialog);
    dialog->open();
    const int result = co_await dialogFinished(dialog);
    if (!open)
        co_return std::nullopt;
    const QDate from = first->date();
    const QDate to = last->date();
    dialog->deleteLater();
    // Days in reverse order count as cancelled. The same day twice is a valid window of one day.
    if (result != QDialog::Accepted || to < from)
        co_return std::nullopt;
    // Both days are covered whole: choosing the 3rd and the 5th runs from the start of the 3rd to
    // the end of the 5th, three days in all.
    co_return AssetHistoryWindow::range(AssetHistoryWindow::forDay(from).start(),
                                        AssetHistoryWindow::forDay(to).end());
}

} // namespace

class BeaconLocationHistory::PinLayer : public MarkerLayer
{
public:
    // The sightings behind the markers, in the markers' order, which is the reverse of the list.
    QList<BeaconLocationSighting> shown;
};

// A given window wins; otherwise it is the local day of the requested time, or today. A request
// for 15:00 UTC on a machine at UTC+10 opens the following day, since it is 01:00 there. The
// initialiser reads the member and not the parameter, which has been moved from by then, so the
// inputs must be declared before the window.
BeaconLocationHistory::BeaconLocationHistory(BeaconLocationHistoryInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_window(m_inputs.initialWindow
                   ? *m_inputs.initialWindow
                   : AssetHistoryWindow::forDay(
                       m_inputs.requestedTime.value_or(QDateTime::currentDateTime())
                           .toLocalTime()
                           .date()))
    , m_pins(std::make_unique<PinLayer>())
{
    setObjectName(u"beacon-location-history"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 12);
    auto *header = new QHBoxLayout;
    QWidget *heading = beaconWidgets::heading(this, u"Bluetooth location history"_s);
    header->addWidget(heading, 1);
    m_windowButton
        = beaconWidgets::button(this, u"beacon-location-window"_s, {}, u"calendar_today"_s);
    connect(m_windowButton, &QPushButton::clicked, this, [this] { pickRange(); });
    header->addWidget(m_windowButton);
    outer->addLayout(header);
    m_body = new QWidget(this);
    outer->addWidget(m_body, 1);
    // The list and the map are placed by hand and not by a layout, so a resize of their parent has
    // to be noticed here.
    m_body->installEventFilter(this);

    m_list = new QWidget(m_body);
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    // Must run before the first rebuild, which uses the list's widgets without checking them.
    buildList();

    m_mapBox = new QWidget(m_body);
    m_map = new TileMapWidget(m_mapBox);
    // The view until sightings with a place arrive; it stays if there are none.
    m_map->setCamera(MapCamera {LatLng {-25, 134}, 4});
    m_map->setZoomRange(0, 19);
    // The map gets a plain pointer, while this object keeps the ownership. The destructor
    // therefore has to take the layer off again.
    m_map->addOverlay(m_pins.get());
    connect(m_map, &TileMapWidget::itemTapped, this, [this](const MapHit &hit) {
        // Only this layer's own markers count. The prefix is cut off to get the sighting's id
        // back: "beacon-location-pin-42" selects "42".
        if (hit.overlay == m_pins.get() && hit.itemId.startsWith(kPinPrefix))
            select(hit.itemId.mid(kPinPrefix.size()));
    });
    std::unique_ptr<TileProvider> tiles;
    // With shared tiles no client is made here, so no tile error reaches this view by way of one.
    // Otherwise the view owns a client that reports failures to it.
    if (m_inputs.sharedTiles) {
        tiles = std::make_unique<RetainedTileProvider>(m_inputs.sharedTiles.data());
    } else {
        // The tile provider shares the client, so the client can outlive this view; the guarded
        // pointer turns a late error report into nothing.
        const QPointer<BeaconLocationHistory> self(this);
        m_tileClient = std::make_shared<MapTileClient>(
            [self] {
                if (self)
                    self->reportTileError();
            },
            std::make_shared<NetworkTileHttpClient>());
        const QUrl origin = m_inputs.api ? m_inputs.api->origin() : QUrl();
        tiles = std::make_unique<NetworkTileProvider>(
            QHash<QByteArray, QByteArray> {
                {"Referer", origin.resolved(QUrl(u"/map/"_s)).toEncoded()}},
            m_tileClient);
    }
    m_map->basemap().setProvider(std::move(tiles));
    if (m_inputs.basemap) {
        const QPointer<BeaconLocationHistory> self(this);
        // The failure callback waits for the event loop. A basemap that fails while it is still
        // being made would otherwise report before the layer is stored, and the layer would not be
        // removed.
        m_basemapLayer = m_inputs.basemap([self] {
            if (self)
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->reportBasemapFailure();
                });
        });
        if (m_basemapLayer)
            m_map->addWidgetLayer(m_basemapLayer);
    }
    m_tileCard = beaconWidgets::text(m_mapBox, u"beacon-location-tiles-unavailable"_s,
                                     u"Map tiles unavailable"_s, true);
    m_tileCard->setStyleSheet(
        u"background: rgba(17,24,39,0.9); color: white; border-radius: 8px; padding: 4px 8px;"_s);
    m_tileCard->setWordWrap(false);
    m_tileCard->hide();
    // The tile card has to exist by now, because refreshMap and relayout use it unchecked. The
    // load comes last, since it redraws the list at once.
    refreshMap();
    rebuild();
    runLoad(this, true);
}

BeaconLocationHistory::~BeaconLocationHistory()
{
    // Marks a load that is still waiting as overtaken.
    ++m_generation;
    // Members are destroyed before the child widgets, so without this the map would still hold a
    // pointer to a layer that no longer exists.
    m_map->removeOverlay(m_pins.get());
    if (m_tileClient)
        m_tileClient->close();
}

// A given style is used only if it is a single name or two names joined by one slash, made of
// letters, digits, dots, underscores and hyphens. Something like "dark-v11?x=1" would change the
// tile address and so falls back to the default. There satellite comes before dark.
QString BeaconLocationHistory::mapboxStyleFor(const std::optional<QString> &style, bool satellite,
                                              bool dark)
{
    static const QRegularExpression safe(u"^[A-Za-z0-9._-]+(/[A-Za-z0-9._-]+)?$"_s);
    if (style && safe.match(*style).hasMatch())
        return *style;
    return satellite ? u"satellite-streets-v12"_s : dark ? u"dark-v11"_s : u"streets-v12"_s;
}

QString BeaconLocationHistory::windowLabel() const
{
    const QLocale locale(QLocale::English, QLocale::Australia);
    const QDate first = dateTimeOf(m_window.start()).toLocalTime().date();
    const QDate last = dateTimeOf(m_window.end()).toLocalTime().date();
    const QString start = locale.toString(first, QLocale::ShortFormat);
    // A window within one local day is shown as a single date and not as a range from a day to
    // itself.
    if (first == last)
        return start;
    return start + u" – "_s + locale.toString(last, QLocale::ShortFormat);
}

QCoro::Task<> BeaconLocationHistory::load(bool reset)
{
    // A further page needs a cursor and no load under way, so repeated clicks on the button send
    // one request. A reset always goes through and overtakes a load that is still running.
    if (!reset && (m_loading || !m_cursor))
        co_return;
    const QPointer<BeaconLocationHistory> self(this);
    // Each load remembers its own number. If the window changes during the wait, the older reply
    // finds a higher number and is dropped, so it can't mix its sightings into the new window.
    const quint64 generation = ++m_generation;
    if (reset) {
        // The list and its index are emptied together, since the index holds positions in the
        // list. The selection and the cursor belong to the old result and go with them.
        m_sightings.clear();
        m_sightingAt.clear();
        m_selectedId.reset();
        m_cursor.reset();
    }
    m_message.reset();
    m_loading = true;
    rebuild();
    // The cursor is fixed for this request, so that the reply is read against the one that was
    // really sent.
    const std::optional<QString> sentCursor = m_cursor;
    std::exception_ptr failure;
    BeaconLocationPage page;
    try {
        // Thrown inside the try block, so a missing API ends on the same path as a failed request,
        // with a message and the retry button.
        if (!m_inputs.api)
            throw LiveMapStateException(u"Live map API is closed."_s);
        const std::optional<QString> client
            = m_inputs.clientId ? m_inputs.clientId : m_inputs.asset.clientId();
        const LiveMapContext context = m_inputs.api->mapClientContext(client);
        // The end is sent one millisecond later, so 23:59:59.999 becomes midnight of the next day.
        // That also makes up for the fraction of a millisecond lost in the conversion.
        LiveMapQuery query {
            {u"asset_id"_s, m_inputs.asset.id()},
            {u"start"_s, beaconUtcText(dateTimeOf(m_window.start()))},
            {u"end"_s, beaconUtcText(dateTimeOf(m_window.end()).addMSecs(1))},
        };
        if (sentCursor)
            query.append({u"cursor"_s, *sentCursor});
        const QJsonObject reply = co_await m_inputs.api->getJson(kHistory, query, context);
        if (!self || generation != m_generation)
            co_return;
        page = readBeaconLocationPage(reply, sentCursor);
    } catch (...) {
        // Only kept here and dealt with below the next check, so that the failure of an overtaken
        // request shows no message.
        failure = std::current_exception();
    }
    // An overtaken load returns without touching the loading flag, which by now belongs to the
    // newer one.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (failure) {
        const std::optional<LiveMapException> platform = asLiveMapException(failure);
        // The server's own error text is preferred, then the exception's message; other kinds of
        // failure get the general text. The cursor is left as it was, so a retry asks for the same
        // page again.
        m_message = platform ? platform->serverError().value_or(platform->message()) : kLoadFailed;
        rebuild();
        // Comes after the rebuild and is the last thing done, because the handler may well close
        // this view.
        if (platform && platform->sessionExpired() && m_inputs.onSessionExpired)
            m_inputs.onSessionExpired();
        co_return;
    }
    // A sighting that is already held is replaced where it stands, so its row and its index stay
    // valid. With a, b, c held, a page of c and d gives a, b, c, d with the newer c still third.
    for (const BeaconLocationSighting &sighting : std::as_const(page.sightings)) {
        const auto held = m_sightingAt.constFind(sighting.id);
        if (held != m_sightingAt.constEnd()) {
            m_sightings[*held] = sighting;
            continue;
        }
        m_sightingAt.insert(sighting.id, m_sightings.size());
        m_sightings.append(sighting);
    }
    m_cursor = page.nextCursor;
    rebuild();
    // Only a fresh result moves the map; loading more leaves the camera where the user put it.
    if (reset)
        QTimer::singleShot(0, this, [this] { fit(); });
}

QCoro::Task<> BeaconLocationHistory::chooseWindow(AssetHistoryWindow window)
{
    // The window is stored first because load builds its query from it. The listener is told
    // before the request, whatever its outcome.
    m_window = window;
    if (m_inputs.onWindowChanged)
        m_inputs.onWindowChanged(window);
    co_await load(true);
}

QCoro::Task<> BeaconLocationHistory::pickRange()
{
    // The view can go away while the picker is open. No choice leaves the window and the sightings
    // as they are.
    const QPointer<BeaconLocationHistory> self(this);
    QCoro::Task<std::optional<AssetHistoryWindow>> picking
        = m_inputs.pickRange ? m_inputs.pickRange(this, m_window) : pickDays(this, m_window);
    const std::optional<AssetHistoryWindow> chosen = co_await std::move(picking);
    if (!self || !chosen)
        co_return;
    co_await chooseWindow(*chosen);
}

void BeaconLocationHistory::select(const QString &id)
{
    // The id is stored even if the sighting has no place or the map is not ready. The row and the
    // card then show the selection, and only the camera stays still.
    m_selectedId = id;
    const auto found = m_sightingAt.constFind(id);
    if (found != m_sightingAt.constEnd() && m_sightings[*found].point && m_mapReady)
        m_map->setCamera(MapCamera {latLng(*m_sightings[*found].point), 16});
    rebuild();
}

void BeaconLocationHistory::fit()
{
    if (!m_mapReady)
        return;
    QList<LatLng> points;
    for (const BeaconLocationSighting &sighting : std::as_const(m_sightings)) {
        // Sightings at one receiver often share a point, so equal points are taken once. Three
        // sightings in one spot then count as a single point and get a fixed zoom, where bounds
        // would have no extent to fit.
        if (sighting.point && !points.contains(latLng(*sighting.point)))
            points.append(latLng(*sighting.point));
    }
    if (points.isEmpty())
        return;
    if (points.size() == 1) {
        m_map->setCamera(MapCamera {points.first(), 16});
        return;
    }
    if (const std::optional<LatLngBounds> bounds = LatLngBounds::around(points))
        m_map->fitBounds(*bounds, QMarginsF(32, 32, 32, 32), 16);
}

void BeaconLocationHistory::reportTileError()
{
    const QPointer<BeaconLocationHistory> self(this);
    // Many tiles can fail in a row. The flag is tested when the timer fires, so only the first of
    // them refreshes the map.
    QTimer::singleShot(0, this, [self] {
        if (!self || self->m_tileError)
            return;
        self->m_tileError = true;
        self->refreshMap();
    });
}

void BeaconLocationHistory::reportBasemapFailure()
{
    // A second report finds the flag set and does nothing, so the layer is removed once. It is
    // hidden at once, while its deletion waits for the event loop. The tile map beneath then
    // shows, and refreshMap turns on its credits.
    if (m_basemapFailed)
        return;
    m_basemapFailed = true;
    if (m_basemapLayer) {
        m_basemapLayer->hide();
        m_basemapLayer->deleteLater();
        m_basemapLayer = nullptr;
    }
    refreshMap();
}

void BeaconLocationHistory::refreshMap()
{
    const QString token = m_inputs.bootstrap ? m_inputs.bootstrap->mapboxToken : QString();
    const QString root = m_inputs.mapboxOrigin.toString(
        QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    const QString style = mapboxStyleFor(m_inputs.mapboxStyle, m_inputs.satellite, m_inputs.dark);
    // The token is percent-encoded so that its characters can't break the query: "a+b" is sent as
    // "a%2Bb".
    const TileUrlTemplate tiles(root + u"/styles/v1/mapbox/"_s + style
                                + u"/tiles/512/{z}/{x}/{y}?access_token="_s
                                + QString::fromLatin1(QUrl::toPercentEncoding(token)));
    // The same template is not set again, because this method also runs when only the tile card or
    // the credits change.
    if (m_map->basemap().urlTemplate().pattern() != tiles.pattern())
        m_map->setBasemap(tiles);
    m_map->setBackgroundColor(m_inputs.dark ? QColor(0x23, 0x23, 0x23) : QColor(0xE8, 0xED, 0xF0));
    m_tileCard->setVisible(m_tileError);
    m_tileCard->adjustSize();
    m_tileCard->move(8, 8);
    m_tileCard->raise();
    // The credits show when asked for, and also once the basemap layer has failed. They are made
    // on first need and afterwards only shown or hidden.
    const bool credits = m_inputs.mapboxAttribution || m_basemapFailed;
    if (credits && !m_attribution && m_inputs.attribution) {
        m_attribution = m_inputs.attribution(m_mapBox, m_inputs.satellite);
        m_attribution->show();
    }
    if (m_attribution)
        m_attribution->setVisible(credits);
    relayout();
}

// Makes the list's fixed parts once; rebuild later changes only their texts and visibility. The
// scrolled column holds the rows, then the button for more, then a stretch, and syncRows counts on
// the button marking the end of the rows.
void BeaconLocationHistory::buildList()
{
    m_listColumn->addWidget(beaconWidgets::heading(m_list, u"Sightings"_s));
    m_progress = beaconWidgets::progress(m_list);
    m_listColumn->addWidget(m_progress);
    m_retry = beaconWidgets::button(m_list, u"beacon-location-retry"_s, {}, u"refresh"_s);
    // An empty list means the first page failed, so the retry starts over. With sightings held it
    // asks for the next page and keeps them.
    connect(m_retry, &QPushButton::clicked, this, [this] { runLoad(this, m_sightings.isEmpty()); });
    m_listColumn->addWidget(m_retry, 0, Qt::AlignLeft);
    m_empty = beaconWidgets::text(m_list, u"beacon-location-empty"_s,
                                  u"No sightings in this date range"_s, true);
    m_listColumn->addWidget(m_empty);
    auto *scroll = new QScrollArea(m_list);
    scroll->setObjectName(u"beacon-location-rows"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *rows = new QWidget;
    m_rowsColumn = new QVBoxLayout(rows);
    m_rowsColumn->setContentsMargins(0, 0, 4, 0);
    m_rowsColumn->setSpacing(4);
    m_more = beaconWidgets::button(rows, u"beacon-location-more"_s, u"Load more sightings"_s);
    connect(m_more, &QPushButton::clicked, this, [this] { runLoad(this, false); });
    m_rowsColumn->addWidget(m_more, 0, Qt::AlignLeft);
    m_rowsColumn->addStretch(1);
    scroll->setWidget(rows);
    m_listColumn->addWidget(scroll, 1);
}

// Updates the widgets in place from the current state and can be called at any time after
// construction. The retry button itself carries the error message, and the empty text appears only
// when nothing is loading and nothing failed.
void BeaconLocationHistory::rebuild()
{
    m_windowButton->setText(windowLabel());
    m_progress->setVisible(m_loading);
    m_retry->setVisible(m_message.has_value());
    m_retry->setText(m_message.value_or(QString()));
    m_empty->setVisible(m_sightings.isEmpty() && !m_loading && !m_message);
    syncRows();
    m_more->setVisible(m_cursor.has_value());
    m_more->setEnabled(!m_loading);
    refreshPins();
    refreshCard();
    relayout();
}

// The labels start empty because syncRows fills them right after, for new and old rows alike. The
// click handler keeps the id and not a position or a pointer, so it stays right when the list
// changes.
BeaconLocationHistory::Row BeaconLocationHistory::makeRow(const QString &id)
{
    QWidget *rows = m_more->parentWidget();
    Row made;
    made.row = new BeaconRow(rows);
    made.row->setObjectName(u"beacon-location-sighting-"_s + id);
    made.row->setClickable(true);
    auto *line = new QHBoxLayout(made.row);
    line->setContentsMargins(8, 4, 8, 4);
    line->addWidget(beaconWidgets::icon(made.row, u"bluetooth_searching"_s, CV::accent(this)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    made.reader = beaconWidgets::text(made.row, u"beacon-location-reader"_s, {});
    texts->addWidget(made.reader);
    made.time = beaconWidgets::text(made.row, u"beacon-location-time"_s, {}, true);
    texts->addWidget(made.time);
    line->addLayout(texts, 1);
    made.rssi = beaconWidgets::text(made.row, u"beacon-location-rssi"_s, {}, true);
    line->addWidget(made.rssi);
    connect(made.row, &BeaconRow::clicked, this, [this, id] { select(id); });
    return made;
}

// Rows are matched to sightings by id and reused. A row is deleted only when its sighting has left
// the list, which a selection never causes, so a clicked row survives the rebuild it sets off.
void BeaconLocationHistory::syncRows()
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (m_sightingAt.contains(it.key())) {
            ++it;
            continue;
        }
        delete it->row;
        it = m_rows.erase(it);
    }
    // New sightings only ever join at the end: rows before the button are
    // in the list's order.
    const int before = m_rowsColumn->indexOf(m_more);
    // Each insertion pushes the button one place down, so the counter keeps new rows in order.
    // With 50 rows the button is at 50; two new ones go to 50 and 51, and the button ends at 52.
    int added = 0;
    for (const BeaconLocationSighting &sighting : std::as_const(m_sightings)) {
        auto found = m_rows.find(sighting.id);
        if (found == m_rows.end()) {
            found = m_rows.insert(sighting.id, makeRow(sighting.id));
            m_rowsColumn->insertWidget(before + added++, found->row);
        }
        // Held rows are refreshed too, since a later page may have replaced their sighting.
        found->row->setSelected(sighting.id == m_selectedId);
        found->reader->setText(sighting.readerName);
        found->time->setText(localStamp(sighting.observedAt)
                             + (sighting.point ? QString() : u" · No receiver fix"_s));
        found->rssi->setText(beaconTexts::rssiText(sighting.rssiDbm));
    }
}

void BeaconLocationHistory::refreshPins()
{
    // The first sighting lies on top: pins are painted last to first.
    QList<MapMarker> markers;
    m_pins->shown.clear();
    // The index is signed, so an empty list starts at -1 and skips the loop. A selected pin
    // changes its colour but keeps its place in the order.
    for (qsizetype at = m_sightings.size() - 1; at >= 0; --at) {
        const BeaconLocationSighting &sighting = m_sightings[at];
        if (!sighting.point)
            continue;
        m_pins->shown.append(sighting);
        markers.append(MapMarker {kPinPrefix + sighting.id, latLng(*sighting.point),
                                  pinSprite(sighting.id == m_selectedId)});
    }
    m_pins->setMarkers(std::move(markers));
    m_map->update();
}

void BeaconLocationHistory::refreshCard()
{
    // The card is made anew each time, so it never shows an older version of the sighting. Without
    // a selection, or with an id that is not in the list, there is none.
    delete m_selectedCard;
    m_selectedCard = nullptr;
    const auto found
        = m_selectedId ? m_sightingAt.constFind(*m_selectedId) : m_sightingAt.constEnd();
    if (found == m_sightingAt.constEnd())
        return;
    const BeaconLocationSighting &selected = m_sightings[*found];
    m_selectedCard = new QWidget(m_mapBox);
    m_selectedCard->setObjectName(u"beacon-location-selected"_s);
    m_selectedCard->setAutoFillBackground(true);
    auto *cardLine = new QHBoxLayout(m_selectedCard);
    auto *texts = new QVBoxLayout;
    texts->addWidget(beaconWidgets::text(m_selectedCard, u"beacon-location-selected-title"_s,
                                         selected.readerName));
    QString subtitle = localStamp(selected.observedAt);
    if (selected.rssiDbm)
        subtitle += u" · "_s + QString::number(*selected.rssiDbm) + u" dBm"_s;
    texts->addWidget(beaconWidgets::text(m_selectedCard, u"beacon-location-selected-subtitle"_s,
                                         subtitle, true));
    cardLine->addLayout(texts, 1);
    auto *close = new QToolButton(m_selectedCard);
    close->setObjectName(u"beacon-location-close-sighting"_s);
    close->setText(u"✕"_s);
    close->setToolTip(u"Close sighting"_s);
    connect(close, &QToolButton::clicked, this, [this] {
        m_selectedId.reset();
        // The rebuild deletes the card, and with it the very button whose click is being handled,
        // so it has to wait until that click is over.
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    cardLine->addWidget(close);
    // A child made after its parent became visible stays hidden until it is shown explicitly.
    m_selectedCard->show();
}

// A body 1000 wide gives the list 340 and puts the map at 348 with a width of 652. In a narrow
// body 600 high the map takes the upper 300 and the list the 292 below a gap of 8.
void BeaconLocationHistory::relayout()
{
    const QSize area = m_body->size();
    if (area.width() >= kWideLayout) {
        m_list->setGeometry(0, 0, kListWidth, area.height());
        m_mapBox->setGeometry(kListWidth + 8, 0, area.width() - kListWidth - 8, area.height());
    } else {
        const int half = area.height() / 2;
        m_mapBox->setGeometry(0, 0, area.width(), half);
        m_list->setGeometry(0, half + 8, area.width(), area.height() - half - 8);
    }
    m_map->setGeometry(m_mapBox->rect());
    if (m_attribution) {
        m_attribution->adjustSize();
        m_attribution->move(4, m_mapBox->height() - m_attribution->height() - 4);
        m_attribution->raise();
    }
    if (m_selectedCard) {
        // Clamped, because a map box narrower than the margins would give a negative width.
        const int width = std::max(0, m_mapBox->width() - 16);
        m_selectedCard->setFixedWidth(width);
        m_selectedCard->adjustSize();
        m_selectedCard->move(8, m_mapBox->height() - 54 - m_selectedCard->height());
        m_selectedCard->raise();
    }
    // Raised last, so the notice about missing tiles stays above the credits and the card.
    m_tileCard->raise();
}

bool BeaconLocationHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        relayout();
    // The event is only observed and still reaches the body.
    return QWidget::eventFilter(watched, event);
}

void BeaconLocationHistory::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    if (m_mapReady)
        return;
    // The map can be placed once it has its size.
    QTimer::singleShot(0, this, [this] {
        m_mapReady = true;
        fit();
    });
}
