/*
 * Paints a row of selectable status tiles with counts and scrolls it sideways when it does not
 * fit. setTiles takes the new tiles, lays them out and starts an animation from the numbers shown
 * to the new ones. The hidden horizontal scroll bar holds the position, and painting, hit testing
 * and tooltips share the geometry that tileRect derives from it. Mouse events only change the
 * hovered and pressed index and repaint; a completed click reports the tile's key through
 * onSelect, and the selection itself arrives with the next setTiles.
 */
#include "app/maintenance/maintenance_status_tiles.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/maintenance_layout.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTileHeight = 62;
constexpr int kGap = 10;

} // namespace

MaintenanceStatusTiles::MaintenanceStatusTiles(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("maintenance-status-tiles"));
    setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still in use: the horizontal one keeps the range and the offset that
    // the tiles are placed by.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 6 extra pixels are the 3 above and 3 below a tile in tileRect, which leave room for the
    // hover lift.
    setFixedHeight(kTileHeight + 6);
    // Without tracking, moves would arrive only while a button is held and hovering would show
    // nothing.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    m_counting.setDuration(500);
    m_counting.setEasingCurve(QEasingCurve::OutCubic);
    m_counting.setStartValue(0.0);
    m_counting.setEndValue(1.0);
    // The value is the eased progress, not a count, so one animation serves several tiles. For a
    // tile going from 4 to 12, half the time gives a progress of 0.875 and a shown value of 11.
    // Tiles missing from m_to keep their number.
    connect(&m_counting, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double progress = value.toDouble();
        for (auto it = m_to.cbegin(); it != m_to.cend(); ++it) {
            const double from = m_from.value(it.key(), it.value());
            m_shown[it.key()] = from + (it.value() - from) * progress;
        }
        viewport()->update();
    });
}

// `rules` matters only for the empty key, the tile that stands for everything. A look without a
// colour leaves the choice to colourOf, which can ask the widget's theme; a look without a hint
// shows no tooltip.
MaintenanceStatusTiles::Look MaintenanceStatusTiles::lookOf(const QString &key, bool rules)
{
    static const QHash<QString, Look> looks {
        {QStringLiteral("active"),
         {QStringLiteral("play_circle_outline"), QColor::fromRgba(0xFF1E8449),
          QStringLiteral("Enabled rules raising service notifications")}},
        {QStringLiteral("overdue"),
         {QStringLiteral("error_outline"), QColor::fromRgba(0xFFC0392B),
          QStringLiteral("Rules with a service past due")}},
        {QStringLiteral("due_soon"),
         {QStringLiteral("schedule"), QColor::fromRgba(0xFFB9770E),
          QStringLiteral("Rules with a service coming up soon")}},
        {QStringLiteral("completed_this_month"),
         {QStringLiteral("event_available"), std::nullopt,
          QStringLiteral("Services recorded since the 1st")}},
        {QStringLiteral("inactive"),
         {QStringLiteral("pause_circle_outline"), QColor::fromRgba(0xFF64748B),
          QStringLiteral("Paused rules, raising no notifications")}},
        {QStringLiteral("paused"),
         {QStringLiteral("pause_circle_outline"), QColor::fromRgba(0xFF64748B),
          QStringLiteral("Paused rules, raising no notifications")}},
        {QStringLiteral("draft"),
         {QStringLiteral("edit_note"), QColor::fromRgba(0xFF7E57C2),
          QStringLiteral("Rules not finished yet")}},
        {QStringLiteral("incomplete"),
         {QStringLiteral("error_outline"), QColor::fromRgba(0xFFC0392B),
          QStringLiteral("Raised and not yet serviced")}},
        {QStringLiteral("coming_up"),
         {QStringLiteral("schedule"), QColor::fromRgba(0xFFB9770E),
          QStringLiteral("Next services, not raised yet")}},
        {QStringLiteral("not_assigned"),
         {QStringLiteral("person_off"), QColor::fromRgba(0xFF64748B),
          QStringLiteral("Incomplete, with nobody on the work order")}},
        {QStringLiteral("assigned"),
         {QStringLiteral("how_to_reg"), std::nullopt,
          QStringLiteral("Incomplete, with a technician assigned")}},
        {QStringLiteral("completed"),
         {QStringLiteral("task_alt"), QColor::fromRgba(0xFF1E8449), QStringLiteral("Serviced")}},
        {QStringLiteral("open"),
         {QStringLiteral("error_outline"), QColor::fromRgba(0xFFC0392B), {}}},
        {QStringLiteral("cleared"), {QStringLiteral("task_alt"), QColor::fromRgba(0xFF1E8449), {}}},
    };
    if (key.isEmpty())
        return {QStringLiteral("layers"), std::nullopt,
                rules ? QStringLiteral("Every rule")
                      : QStringLiteral("Every notification, then Coming up")};
    if (const auto found = looks.constFind(key); found != looks.cend())
        return *found;
    // A key not listed above still gets a usable tile: a neutral icon, the muted colour and no
    // tooltip.
    return {QStringLiteral("radio_button_unchecked"), std::nullopt, {}};
}

// The look's own colour comes first, so "overdue" is red in every theme. The rest is resolved at
// painting time: the accent for the empty key, the brand colour for two named keys, muted for
// others.
QColor MaintenanceStatusTiles::colourOf(const Tile &tile) const
{
    const Look look = lookOf(tile.key, m_rules);
    if (look.colour)
        return *look.colour;
    if (tile.key.isEmpty())
        return maintenanceAccent(this);
    if (tile.key == u"completed_this_month" || tile.key == u"assigned")
        return CV::brand();
    return CV::muted(this);
}

void MaintenanceStatusTiles::setTiles(QList<Tile> tiles, bool rules, const QString &scrollKey)
{
    // The offset has to be saved under the old key before relayout changes the range, which could
    // clamp it.
    if (!m_scrollKey.isEmpty())
        m_offsets.insert(m_scrollKey, horizontalScrollBar()->value());
    // Compared before m_scrollKey is overwritten below; afterwards the two would always be equal.
    const bool sameSection = scrollKey == m_scrollKey;
    m_rules = rules;
    m_scrollKey = scrollKey;
    bool animate = false;
    m_from.clear();
    m_to.clear();
    for (const Tile &tile : tiles) {
        // A tile without a count leaves its entry in m_shown alone, so when the count returns it
        // runs on from the last number shown.
        if (!tile.count)
            continue;
        const double value = double(*tile.count);
        // A tile seen for the first time, or after a change of section, shows its number at once.
        // m_shown is keyed by the tile's key alone, and counting from another section's number
        // would mean nothing.
        if (!m_shown.contains(tile.key) || !sameSection) {
            m_shown.insert(tile.key, value);
            continue;
        }
        if (m_shown.value(tile.key) != value) {
            // Starts from the number on screen, which may be halfway through an earlier run, so a
            // new count arriving then causes no jump.
            m_from.insert(tile.key, m_shown.value(tile.key));
            m_to.insert(tile.key, value);
            animate = true;
        }
    }
    m_tiles = std::move(tiles);
    // Needs the new m_tiles, and has to come before the offset is restored: the scroll bar clamps
    // a value to its current range. A key without a stored offset starts at 0.
    relayout();
    horizontalScrollBar()->setValue(m_offsets.value(scrollKey));
    if (animate) {
        // Starting a running animation has no effect, so it is stopped first to begin again at 0
        // with the new numbers.
        m_counting.stop();
        m_counting.start();
    }
    viewport()->update();
}

void MaintenanceStatusTiles::relayout()
{
    const double scale = CV::layoutScale(font());
    // At least one tile is passed on, so the layout never has to divide the width among none.
    const MaintenanceTileLayout layout
        = maintenanceTileLayout(viewport()->width(), std::max<int>(1, int(m_tiles.size())), scale);
    m_tileWidth = layout.tileWidth;
    m_icons = layout.icons;
    m_scrolls = layout.scrolls;
    // The last tile has no gap after it. Five tiles 150 wide take 5 * 160 - 10 = 790, which in a
    // viewport of 600 gives a range of 0 to 190. With no tiles this is -10, which the maximum
    // below turns into 0.
    const int content = int(m_tiles.size() * (m_tileWidth + kGap) - kGap);
    horizontalScrollBar()->setRange(0, m_scrolls ? std::max(0, content - viewport()->width()) : 0);
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void MaintenanceStatusTiles::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void MaintenanceStatusTiles::scrollContentsBy(int, int)
{
    // Nothing is shifted by hand: tileRect reads the scroll bar, so a repaint puts the tiles in
    // their new places.
    viewport()->update();
}

QSize MaintenanceStatusTiles::sizeHint() const
{
    return {600, kTileHeight + 6};
}

QSize MaintenanceStatusTiles::minimumSizeHint() const
{
    return {150, kTileHeight + 6};
}

QRect MaintenanceStatusTiles::tileRect(int index) const
{
    // In viewport coordinates: with tiles 150 wide and scrolled by 100, index 2 starts at 2 * 160
    // - 100 = 220. The product is cut to whole pixels once, so fractions of the width do not add
    // up along the row.
    const int left = int(index * (m_tileWidth + kGap)) - horizontalScrollBar()->value();
    return {left, 3, int(m_tileWidth), kTileHeight};
}

// Returns -1 for the gaps between tiles and the strips above and below them, so callers have to
// check before indexing.
int MaintenanceStatusTiles::tileAt(const QPoint &point) const
{
    for (int i = 0; i < m_tiles.size(); ++i) {
        if (tileRect(i).contains(point))
            return i;
    }
    return -1;
}

QString MaintenanceStatusTiles::shownCount(int index) const
{
    const Tile &tile = m_tiles.at(index);
    if (!tile.count)
        return kMaintenanceNoValue;
    // Rounds the animated value, so that whole numbers show while counting. The fallback is the
    // real count.
    return maintenanceNumber(qint64(std::llround(m_shown.value(tile.key, double(*tile.count)))));
}

void MaintenanceStatusTiles::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const Tile &tile = m_tiles.at(i);
        QRectF box = tileRect(i);
        if (box.right() < 0 || box.left() > viewport()->width())
            continue;
        const QColor colour = colourOf(tile);
        // A selected tile takes neither the hover nor the press look, as it cannot be clicked. A
        // pressed tile shrinks and is not lifted.
        const bool hoveredOnly = i == m_hovered && !tile.selected;
        const bool lifted = hoveredOnly && i != m_pressed;
        // Shrinks to 97 percent around the centre; 0.485 is half of 0.97.
        if (i == m_pressed && !tile.selected)
            box = QRectF(box.center() - QPointF(box.width() * 0.485, box.height() * 0.485),
                         box.size() * 0.97);
        if (lifted) {
            // The lift is 62 * 0.04 = 2.48 pixels, within the 3 pixels above the tile. The shadow
            // is drawn first, so the tile covers most of it.
            box.translate(0, -box.height() * 0.04);
            painter.setPen(Qt::NoPen);
            painter.setBrush(CV::withAlpha(colour, 0.16));
            painter.drawRoundedRect(box.translated(0, 4).adjusted(2, 2, -2, 2), 12, 12);
        }
        QColor fill = CV::cardColour(this);
        if (tile.selected)
            fill = CV::withAlpha(colour, 0.10);
        painter.setBrush(fill);
        // The card is painted opaque to the tint first; the 5 percent tint then goes on with the
        // outline below, which uses the brush set here.
        if (hoveredOnly) {
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(box, 12, 12);
            painter.setBrush(CV::withAlpha(colour, 0.05));
        }
        QPen outline(tile.selected     ? CV::withAlpha(colour, 0.85)
                         : hoveredOnly ? CV::withAlpha(colour, 0.45)
                                       : CV::border(this),
                     tile.selected ? 1.5 : 1);
        painter.setPen(outline);
        // The inset is half of the widest outline, 1.5, and keeps the stroke inside the box.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        qreal left = box.left() + 12;
        if (m_icons) {
            const QRectF square(left, box.center().y() - 15, 30, 30);
            painter.setPen(Qt::NoPen);
            painter.setBrush(CV::withAlpha(colour,
                                           tile.selected     ? 0.20
                                               : hoveredOnly ? 0.17
                                                             : 0.12));
            painter.drawRoundedRect(square, 8, 8);
            const qreal icon = lifted ? 17.3 : 16;
            paintCVIcon(painter,
                        QRectF(square.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                        lookOf(tile.key, m_rules).icon, colour, icon);
            // The 30 wide square and a gap of 10. In a 150 wide tile at 0 the text then starts at
            // 52 and has 150 - 52 - 8 = 90 pixels; without icons it has 130.
            left += 40;
        }
        const qreal textWidth = box.right() - left - 8;
        CVTextStyle count = CV::body(this);
        count.size = 17;
        count.weight = 700;
        painter.setFont(count.font());
        painter.setPen(tile.selected ? colour : CV::ink(this));
        painter.drawText(QRectF(left, box.top() + 10, textWidth, 24),
                         Qt::AlignLeft | Qt::AlignVCenter, shownCount(i));
        CVTextStyle label = CV::small(this);
        label.size = 11.5;
        label.weight = tile.selected ? 600 : 500;
        painter.setFont(label.font());
        painter.setPen(CV::ink(this));
        // Measured with the same font that draws it, as the weight changes with the selection and
        // with it the width.
        painter.drawText(
            QRectF(left, box.top() + 34, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(label.font()).elidedText(tile.label, Qt::ElideRight, textWidth));
    }
}

void MaintenanceStatusTiles::mousePressEvent(QMouseEvent *event)
{
    const int index = tileAt(event->position().toPoint());
    // A selected tile never becomes the pressed one, so clicking it does not report it again.
    if (index >= 0 && !m_tiles.at(index).selected) {
        m_pressed = index;
        viewport()->update();
    }
}

void MaintenanceStatusTiles::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = tileAt(event->position().toPoint());
    // Counts as a click only when released over the tile that was pressed; moving off it first
    // cancels. The index check keeps a release in a gap from matching the -1 of no press.
    const bool tapped = index >= 0 && index == m_pressed;
    // The press is cleared before onSelect runs, since the handler may set new tiles.
    m_pressed = -1;
    viewport()->update();
    if (tapped && onSelect)
        onSelect(m_tiles.at(index).key);
}

void MaintenanceStatusTiles::mouseMoveEvent(QMouseEvent *event)
{
    const int index = tileAt(event->position().toPoint());
    if (index != m_hovered) {
        m_hovered = index;
        viewport()->update();
    }
    // Worked out on every move, not only when the tile changes, because the tile under the pointer
    // may have become selected meanwhile.
    const bool tappable = index >= 0 && !m_tiles.at(index).selected;
    viewport()->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MaintenanceStatusTiles::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    m_hovered = -1;
    m_pressed = -1;
    viewport()->update();
}

bool MaintenanceStatusTiles::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = tileAt(help->pos());
        const QString hint = index >= 0 ? lookOf(m_tiles.at(index).key, m_rules).hint : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport());
        // Handled even without a hint, so a gap hides the tooltip of the tile left before.
        return true;
    }
    if (event->type() == QEvent::Wheel && m_scrolls) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // A sideways turn wins over a vertical one, and half the angle is used: a usual notch of
        // -120 moves an offset of 100 to 160. The scroll bar clamps the result at both ends.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value()
                                        - (delta.x() ? delta.x() : delta.y()) / 2);
        // Keeps the base class from handling the same turn again. When the tiles fit, m_scrolls is
        // false and the wheel goes to the base class.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
