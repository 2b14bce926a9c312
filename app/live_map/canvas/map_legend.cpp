/*
 * Builds the legend's rows from the visible assets and switched-on layers, then paints them as a
 * column of symbols and elided text. `mapLegendRows` keeps no state; its result reaches the widget
 * through `setRows`, and `paintEvent` draws whatever rows are held. Status rows carry a colour
 * name rather than a colour, so a change of blink phase needs only a repaint, not new rows.
 */
#include "app/live_map/canvas/map_legend.h"

#include "app/live_map/canvas/map_marker_sprites.h"
#include "app/map_engines/map_marker_style.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"

#include <QFontMetricsF>
#include <QPainter>

#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTitleHeight = 32;
constexpr int kRowHeight = 26;
constexpr int kSlot = 28;
constexpr int kGap = 8;
// With the button placed 2 px from the top, 28 px leaves 2 px below it in the 32 px title row.
constexpr int kCloseSize = 28;

// Changes the painter's pen, brush and, for clusters, its font without restoring them; the caller
// wraps it in save and restore.
void paintSymbol(QPainter &painter, const QRectF &slot, const MapLegendRow &row, bool flashOn,
                 const QColor &accent, const QColor &ink)
{
    const QPointF centre = slot.center();
    switch (row.symbol) {
    case MapLegendRow::Symbol::status:
        // The light ring of the map's own dots keeps dark statuses apart
        // from a dark frame; a faint edge keeps the ring on a light one.
        painter.setPen(QPen(QColor::fromRgba(0x66333333), 1));
        // The faint edge covers radii 8 to 9 and the light ring 6 to 8, so the two meet without
        // overlapping.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 8.5, 8.5);
        painter.setPen(QPen(QColor(255, 255, 255, 235), 2));
        painter.setBrush(mapMarkerColour(row.colourName, flashOn));
        painter.drawEllipse(centre, 7, 7);
        return;
    case MapLegendRow::Symbol::arrow:
        // A slightly larger, half-transparent dark copy, half a pixel lower, outlines the white
        // arrow so that it shows on a light frame.
        paintCVIcon(painter, slot.translated(0, 0.5), u"navigation"_s, QColor(0, 0, 0, 120), 17);
        paintCVIcon(painter, slot, u"navigation"_s, Qt::white, 16);
        return;
    case MapLegendRow::Symbol::geofence:
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 8, 8);
        return;
    case MapLegendRow::Symbol::site:
        paintCVIcon(painter, slot, u"business"_s, QColor(0x51, 0x2D, 0xA8), 18);
        return;
    case MapLegendRow::Symbol::route:
        paintCVIcon(painter, slot, u"route"_s, ink, 18);
        return;
    case MapLegendRow::Symbol::cluster: {
        const QRectF square(centre - QPointF(11, 11), QSizeF(22, 22));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(square);
        painter.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 3));
        painter.setBrush(Qt::NoBrush);
        // The 3 px pen is centred on a circle of radius 9, so the ring spans radii 7.5 to 10.5 and
        // stays inside the white disc of radius 11.
        painter.drawEllipse(square.adjusted(2, 2, -2, -2));
        QFont font = painter.font();
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(square, Qt::AlignCenter, u"9+"_s);
        return;
    }
    // The slot stays blank, but the note's text still lines up with the other rows.
    case MapLegendRow::Symbol::note:
        return;
    }
}

} // namespace

QList<MapLegendRow> mapLegendRows(const QList<LiveMapAsset> &visible, const QDateTime &now,
                                  const MapLegendLayers &layers, bool accountFavourites)
{
    // One flag per status, indexed by its enum value: several assets with the same status give one
    // row, and the order of `visible` has no effect on the rows.
    std::array<bool, kLiveMapStatusCount> present {};
    for (const LiveMapAsset &asset : visible) {
        // Assets without a map position are not counted, so a list holding only such assets ends
        // with the "No positioned assets" note.
        if (asset.hasMapPosition())
            present[std::size_t(asset.effectiveStatus(now))] = true;
    }
    QList<MapLegendRow> rows;
    bool flashing = false;
    for (LiveMapStatus status : allLiveMapStatuses()) {
        if (!present[std::size_t(status)])
            continue;
        const QString &colour = liveMapStatusColour(status);
        flashing = flashing || mapColourNameFlashes(colour);
        rows.append({MapLegendRow::Symbol::status, colour, liveMapStatusLabel(status)});
    }
    // Taken before the layer rows are added; otherwise a switched-on layer would suppress the
    // empty-view note below.
    const bool any = !rows.isEmpty();
    if (flashing)
        rows.append(
            {MapLegendRow::Symbol::note, {}, u"Flashing follows the asset’s reported status."_s});
    if (layers.arrows)
        rows.append({MapLegendRow::Symbol::arrow, {}, u"Last reported direction"_s});
    if (!accountFavourites) {
        if (layers.geofences)
            rows.append({MapLegendRow::Symbol::geofence, {}, u"Geofence boundary"_s});
        if (layers.sites)
            rows.append({MapLegendRow::Symbol::site, {}, u"Customer site"_s});
        if (layers.deliveries)
            rows.append(
                {MapLegendRow::Symbol::route, {}, u"Delivery routes use their assigned colours"_s});
    }
    if (layers.clustering)
        rows.append(
            {MapLegendRow::Symbol::cluster, {}, u"Grouped assets · ring shows status colours"_s});
    if (!any)
        rows.append({MapLegendRow::Symbol::note, {}, u"No positioned assets in this view."_s});
    return rows;
}

MapLegendView::MapLegendView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"map-colour-legend"_s);
}

void MapLegendView::setRows(QList<MapLegendRow> rows)
{
    m_rows = std::move(rows);
    // The size hint depends on the number of rows, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void MapLegendView::setFlashOn(bool flashOn)
{
    // An unchanged phase costs no repaint. A changed one leaves the size alone, so no new layout
    // is requested.
    if (m_flashOn == flashOn)
        return;
    m_flashOn = flashOn;
    update();
}

void MapLegendView::setOnClose(std::function<void()> onClose)
{
    m_onClose = std::move(onClose);
    // The old button goes first, so repeated calls never leave two; an empty callback leaves the
    // legend without one.
    delete m_close;
    m_close = nullptr;
    if (!m_onClose)
        return;
    auto *button = new CVIconButton(u"close"_s, u"Hide colour legend"_s,
                                    QSize(kCloseSize, kCloseSize), 18, this);
    button->setObjectName(u"map-colour-legend-close"_s);
    button->setColour(CV::ink(this));
    // The callback is read from the member at click time and not captured.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    m_close = button;
    m_close->move(width() - kCloseSize, 2);
    // A child added to a parent that is already visible stays hidden until shown explicitly.
    m_close->show();
}

void MapLegendView::setTitleShown(bool shown)
{
    if (m_titleShown == shown)
        return;
    m_titleShown = shown;
    updateGeometry();
    update();
}

int MapLegendView::titleHeight() const
{
    return m_titleShown ? kTitleHeight : 0;
}

QSize MapLegendView::sizeHint() const
{
    // For example, four rows with the title ask for 32 + 4 × 26 + 4 = 140 px, and without it 108
    // px.
    return QSize(260, titleHeight() + int(m_rows.size()) * kRowHeight + 4);
}

void MapLegendView::paintEvent(QPaintEvent *)
{
    // The button follows the right edge here, since its position from `setOnClose` used the width
    // at that time.
    if (m_close)
        m_close->move(width() - kCloseSize, 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const CVTextStyle small = CV::small(this);
    QFont title = CV::body(this).font(font());
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(CV::ink(this));
    if (m_titleShown)
        painter.drawText(QRectF(0, 0, width(), kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         u"Colour legend"_s);
    const QFont text = small.font(font());
    const QColor accent = CV::accent(this);
    // Rows start at the top when the title is hidden, as `titleHeight` is then 0.
    double y = titleHeight();
    for (const MapLegendRow &row : std::as_const(m_rows)) {
        const QRectF slot(0, y, kSlot, kRowHeight);
        painter.save();
        paintSymbol(painter, slot, row, m_flashOn, accent, CV::ink(this));
        painter.restore();
        // Set for each row because the restore above brings back the font from before the symbol,
        // which is the bold title font on the first row.
        painter.setFont(text);
        painter.setPen(row.symbol == MapLegendRow::Symbol::note ? CV::muted(this) : CV::ink(this));
        // At the hinted width of 260 px the text gets 260 - 28 - 8 = 224 px; longer text ends in
        // an ellipsis.
        const QRectF label(kSlot + kGap, y, width() - kSlot - kGap, kRowHeight);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(text).elidedText(row.text, Qt::ElideRight, label.width()));
        y += kRowHeight;
    }
}
