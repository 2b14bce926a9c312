#include "app/history/comparison/history_comparison_pane.h"

#include "app/history/comparison/history_comparison_picker.h"

#include "app/history/map/history_map_view.h"
#include "app/history/map/history_mapbox_tiles.h"
#include "app/map_engines/tiles/map_tile_client.h"
#include "app/widgets/cv.h"
#include "toolkit/map/lat_lng_bounds.h"
#include "toolkit/map/map_overlay.h"
#include "toolkit/map/map_transform.h"
#include "toolkit/map/network_tile_provider.h"
#include "toolkit/map/tile_http_client.h"
#include "toolkit/map/tile_map_widget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QLabel *wrappedPlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *notice(const QString &text, QWidget *parent)
{
    QLabel *label = wrappedPlainLabel(text, parent);
    label->setStyleSheet(u"background: rgba(32, 38, 45, 220); color: white; border-radius: 6px;"
                         " padding: 4px 8px;"_s);
    label->setWordWrap(false);
    label->adjustSize();
    label->hide();
    return label;
}

} // namespace

// The cursor's record: a 22 px dot in the pane's colour ringed in white.
class HistoryComparisonMap::Marker : public MapOverlay
{
public:
    explicit Marker(QColor colour)
        : m_colour(colour)
    { }

    std::optional<LatLng> position;

    void paint(QPainter &painter, const MapTransform &transform) const override
    {
        if (!position)
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(m_colour);
        painter.drawEllipse(transform.toView(*position), 9.5, 9.5);
    }

private:
    QColor m_colour;
};

HistoryComparisonMap::HistoryComparisonMap(QColor colour, QString label,
                                           const HistoryComparisonMapOptions &options,
                                           QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_label(std::move(label))
    , m_marker(std::make_unique<Marker>(colour))
{
    const QString lower = m_label.toLower();
    m_map = new TileMapWidget(this);
    m_map->setZoomRange(1, 19);
    m_map->setBackgroundColor(QColor(0xFFE0E0E0));
    m_map->setCamera({{-25, 134}, 4});
    const QPointer<HistoryComparisonMap> self(this);
    auto client = std::make_shared<MapTileClient>(
        [self] {
            // Said once, after the frame that found it.
            QTimer::singleShot(0, self, [self] {
                if (self && self->m_tilesFailed->isHidden()) {
                    self->m_tilesFailed->show();
                    self->placeChrome();
                }
            });
        },
        std::make_shared<NetworkTileHttpClient>());
    auto tiles = std::make_unique<NetworkTileProvider>(
        QHash<QByteArray, QByteArray> {
            {"Referer", options.platformOrigin.resolved(QUrl(u"/map/"_s)).toEncoded()}},
        std::move(client));
    m_map->basemap().setProvider(std::make_unique<HistoryMapboxTileProvider>(std::move(tiles)));
    m_map->setBasemap(HistoryMapView::mapboxTiles(options.mapboxOrigin, options.style,
                                                  options.satellite, options.dark, options.token));
    m_map->addOverlay(&m_route);
    m_map->addOverlay(m_marker.get());

    m_fit = new QToolButton(this);
    m_fit->setObjectName(u"history-comparison-fit-"_s + lower);
    m_fit->setText(u"⤢"_s);
    m_fit->setToolTip(u"Fit "_s + lower + u" route"_s);
    m_fit->setAccessibleName(m_fit->toolTip());
    m_fit->setStyleSheet(u"QToolButton { background: rgba(32, 38, 45, 220); color: white;"
                         " border-radius: 6px; padding: 4px 8px; }"_s);
    connect(m_fit, &QToolButton::clicked, this, &HistoryComparisonMap::_fit);
    m_noGps = notice(u"No GPS locations in this interval."_s, this);
    m_tilesFailed
        = notice(u"Map tiles could not load. Recorded readings are still available."_s, this);
    m_attribution = wrappedPlainLabel(options.satellite ? u"© Mapbox · © OpenStreetMap · © Maxar"_s
                                                        : u"© Mapbox · © OpenStreetMap"_s,
                                      this);
    QFont small = m_attribution->font();
    small.setPointSizeF(9);
    m_attribution->setFont(small);
    m_attribution->setWordWrap(false);
    m_attribution->setStyleSheet(u"color: #20262d; background: rgba(255, 255, 255, 180);"
                                 " padding: 1px 4px;"_s);
    m_attribution->adjustSize();
}

HistoryComparisonMap::~HistoryComparisonMap()
{
    m_map->removeOverlay(&m_route);
    m_map->removeOverlay(m_marker.get());
}

void HistoryComparisonMap::setRecords(const std::vector<const AssetHistoryRecord *> *records)
{
    if (records == m_records)
        return;
    m_records = records;
    m_positions.clear();
    QList<MapPolyline> lines;
    if (records) {
        for (const AssetHistoryRecord *record : *records) {
            if (record->hasPosition())
                m_positions.append({*record->latitude(), *record->longitude()});
        }
        const QList<QList<LatLng>> segments = historyComparisonSegments(*records);
        for (qsizetype i = 0; i < segments.size(); ++i)
            lines.append({u"segment-%1"_s.arg(i), segments[i], m_colour, 4});
    }
    m_route.setPolylines(lines);
    m_fit->setEnabled(!m_positions.isEmpty());
    m_noGps->setVisible(m_positions.isEmpty());
    if (!m_positions.isEmpty() && m_map->camera().zoom <= 4)
        m_map->setCamera({m_positions.front(), 12});
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && std::exchange(m_fitPending, false))
            _fit();
    });
    placeChrome();
    m_map->update();
}

void HistoryComparisonMap::setCurrent(const AssetHistoryRecord *record)
{
    std::optional<LatLng> position;
    if (record && record->hasPosition())
        position = LatLng {*record->latitude(), *record->longitude()};
    if (position == m_marker->position)
        return;
    m_marker->position = position;
    m_map->setAccessibleDescription(position ? m_label + u" measured location "_s
                                            + historyComparisonDateTime(record->time())
                                             : QString());
    m_map->update();
}

void HistoryComparisonMap::_fit()
{
    if (m_positions.isEmpty() || m_map->width() <= 0)
        return;
    if (const std::optional<LatLngBounds> bounds = LatLngBounds::around(m_positions))
        m_map->fitBounds(*bounds, QMarginsF(34, 34, 34, 34), 16);
}

void HistoryComparisonMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_map->setGeometry(rect());
    placeChrome();
}

void HistoryComparisonMap::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_fitPending, false))
        QTimer::singleShot(0, this, &HistoryComparisonMap::_fit);
}

void HistoryComparisonMap::placeChrome()
{
    m_fit->adjustSize();
    m_fit->move(width() - m_fit->width() - 8, 8);
    m_noGps->move(8, 8);
    m_tilesFailed->move(8, m_noGps->isVisible() ? 8 + m_noGps->height() + 4 : 8);
    m_attribution->move(width() - m_attribution->width(), height() - m_attribution->height());
    for (QWidget *chrome :
         {static_cast<QWidget *>(m_fit), static_cast<QWidget *>(m_noGps),
          static_cast<QWidget *>(m_tilesFailed), static_cast<QWidget *>(m_attribution)})
        chrome->raise();
}

HistoryComparisonPane::HistoryComparisonPane(QString key, QString label, QColor colour,
                                             LiveMapAsset asset, AssetHistoryWindow window,
                                             const HistoryComparisonMapOptions &options,
                                             QWidget *parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_colour(colour)
{
    setObjectName(key);
    // Its ground comes from the page's style sheet, which follows the theme.
    setAttribute(Qt::WA_StyledBackground);
    const QString lower = m_label.toLower();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    m_title = wrappedPlainLabel(m_label + u" · "_s + historyComparisonAssetName(asset), this);
    QFont heading = m_title->font();
    heading.setPixelSize(16);
    heading.setWeight(QFont::DemiBold);
    m_title->setFont(heading);
    column->addWidget(m_title);
    auto *span = wrappedPlainLabel(historyComparisonDateTime(window.start()) + u" – "_s
                                       + historyComparisonDateTime(window.end()),
                                   this);
    QFont small = span->font();
    small.setPixelSize(11);
    span->setFont(small);
    column->addWidget(span);
    m_cursor = wrappedPlainLabel(QString(), this);
    m_cursor->setObjectName(u"history-comparison-cursor-"_s + lower);
    column->addWidget(m_cursor);
    m_record = wrappedPlainLabel(QString(), this);
    m_record->setObjectName(u"history-comparison-record-"_s + lower);
    column->addWidget(m_record);
    m_reading = wrappedPlainLabel(QString(), this);
    column->addWidget(m_reading);
    m_noFix = wrappedPlainLabel(u"No GPS fix for this record."_s, this);
    column->addWidget(m_noFix);
    m_none = wrappedPlainLabel(u"No measured record at or before this time."_s, this);
    column->addWidget(m_none);

    m_states = new QStackedWidget(this);
    auto *loading = new QWidget(m_states);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch();
    loadingColumn->addWidget(wrappedPlainLabel(u"Loading comparison history…"_s, loading), 0,
                             Qt::AlignHCenter);
    loadingColumn->addStretch();
    m_states->addWidget(loading);
    auto *failed = new QWidget(m_states);
    auto *failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch();
    m_error = wrappedPlainLabel(QString(), failed);
    m_error->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(m_error);
    m_retry = new QPushButton(u"Retry comparison"_s, failed);
    m_retry->setObjectName(u"history-comparison-retry"_s);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    failedColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch();
    m_states->addWidget(failed);
    m_map = new HistoryComparisonMap(colour, m_label, options, m_states);
    m_map->setMinimumHeight(120);
    m_states->addWidget(m_map);
    column->addWidget(m_states, 1);
    setState(false, std::nullopt, {});
}

void HistoryComparisonPane::setLook(const HistoryLook &look)
{
    const QColor title = look.dark ? m_colour : CV::linkOnPaperFor(m_colour);
    m_title->setStyleSheet(u"color: %1;"_s.arg(title.name()));
}

void HistoryComparisonPane::setRecords(const std::vector<const AssetHistoryRecord *> *records)
{
    m_records = records;
    m_map->setRecords(records);
}

void HistoryComparisonPane::setCursor(HistoryInstant cursor)
{
    m_cursor->setText(u"Cursor "_s + historyComparisonDateTime(cursor));
    const bool shown = m_states->currentWidget() == m_map;
    const AssetHistoryRecord *record
        = m_records ? historyComparisonAtOrBefore(*m_records, cursor) : nullptr;
    m_map->setCurrent(record);
    m_none->setVisible(shown && !record);
    m_record->setVisible(shown && record);
    m_reading->setVisible(shown && record);
    m_noFix->setVisible(shown && record && !record->hasPosition());
    if (!shown || !record)
        return;
    m_record->setText(u"Record "_s + historyComparisonDateTime(record->time()));
    const std::optional<double> speed = record->speed();
    const QString event = record->eventLabel();
    m_reading->setText(
        (speed ? QString::number(*speed, 'f', 1) + u" km/h"_s : u"Speed unavailable"_s) + u" · "_s
        + (event.isEmpty() ? u"Unclassified event"_s : event));
}

void HistoryComparisonPane::setState(bool loading, const std::optional<QString> &error,
                                     std::function<void()> retry)
{
    m_onRetry = std::move(retry);
    if (loading) {
        m_states->setCurrentIndex(0);
        return;
    }
    if (error) {
        m_error->setText(*error);
        m_retry->setVisible(bool(m_onRetry));
        m_states->setCurrentIndex(1);
        return;
    }
    m_states->setCurrentWidget(m_map);
}
