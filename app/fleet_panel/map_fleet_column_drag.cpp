/*
 * Lets the user reorder table columns by dragging a handle in the header, and draws the handle,
 * the options button and the drop tint. A press on a handle is held back from QHeaderView until
 * the pointer has moved far enough, then startDrag runs a blocking drag whose payload carries the
 * table's token and the column id. The drag events of the receiving header test that payload
 * through acceptingSection and keep the tinted target up to date. A drop changes no order here: it
 * only emits columnDropped, and the receiver has to do the move. Painting, hit testing and
 * tooltips share the same geometry, so a change to one rectangle affects them together.
 */
#include "app/fleet_panel/map_fleet_column_drag.h"

#include "app/fleet_panel/map_fleet_table_model.h"
#include "app/platform_data/map_fleet_table_layout.h"
#include "app/widgets/cv_icon.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QToolTip>

bool acceptsMapFleetColumnDrag(const MapFleetColumnDrag &drag, quint64 token, const QString &target)
{
    // The empty-target test also refuses positions outside the sections, for which columnAt yields
    // an empty id.
    return !target.isEmpty() && !isMapFleetIdentityColumn(target) && drag.token() == token
        && drag.column() != target;
}

bool mapFleetColumnDropsAfter(double x, double width)
{
    // The exact middle counts as before: in a cell 100 wide, x = 50 gives false and x = 51 gives
    // true.
    return x > width / 2;
}

QPixmap mapFleetColumnDragCard(const QString &label, const QFont &font, const QPalette &palette,
                               qreal devicePixelRatio)
{
    constexpr int kPadding = 12;
    constexpr qreal kRadius = 8;
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    // The label is cut at 280 logical pixels, which bounds the body at 280 + 2 * 12 = 304 and the
    // whole card at 304 + 2 * 6 = 316.
    const QString text = metrics.elidedText(label, Qt::ElideRight, 280);
    const QSize body(metrics.horizontalAdvance(text) + 2 * kPadding,
                     metrics.height() + 2 * kPadding);
    const QSize size = body + QSize(2, 2) * kMapFleetDragCardShadow;
    // The pixmap is allocated in device pixels but painted in logical ones: a width of 316 at a
    // ratio of 2 takes 632 device pixels. Setting the ratio before the painter opens makes the
    // coordinates below logical.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card sits 2 above centre and its shadow 2 below the card. The widest ring (6) therefore
    // starts at 6 - 2 - 6 + 2 = 0 and ends exactly at the pixmap's lower edge, so nothing is
    // clipped.
    const QRectF card(kMapFleetDragCardShadow, kMapFleetDragCardShadow - 2, body.width(),
                      body.height());
    // A soft shadow below the card: rings of falling opacity.
    for (int ring = kMapFleetDragCardShadow; ring > 0; --ring) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.adjusted(-ring, -ring + 2, ring, ring + 2), kRadius + ring,
                              kRadius + ring);
        // The rings overlap, so their faint alphas add up towards the card: the outermost edge
        // gets one layer, the area next to the card all six.
        painter.fillPath(shadow, QColor(0, 0, 0, 10));
    }
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(path, palette.color(QPalette::Base));
    painter.setFont(bold);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(card.adjusted(kPadding, kPadding, -kPadding, -kPadding),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    return pixmap;
}

MapFleetHeaderView::MapFleetHeaderView(quint64 token, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_token(token)
{
    setMouseTracking(true);
    // Qt delivers drag events of a scroll area to its viewport, so the viewport is what has to
    // accept drops.
    viewport()->setAcceptDrops(true);
}

void MapFleetHeaderView::setColumnLookup(std::function<QString(int)> column,
                                         std::function<QString(const QString &)> label)
{
    // Until a column lookup is set, columnAt returns an empty id, so there are no handles, options
    // hits or accepted drops. The repaint is needed because the handles depend on the lookup.
    m_column = std::move(column);
    m_label = std::move(label);
    viewport()->update();
}

QString MapFleetHeaderView::columnAt(int section) const
{
    return section >= 0 && m_column ? m_column(section) : QString();
}

QRect MapFleetHeaderView::handleRect(int section) const
{
    const QString column = columnAt(section);
    if (column.isEmpty() || isMapFleetIdentityColumn(column) || isSectionHidden(section))
        return {};
    // The handle shrinks with a section narrower than kHandleWidth, so it does not reach into the
    // next column.
    return {sectionViewportPosition(section), 0, std::min(kHandleWidth, sectionSize(section)),
            viewport()->height()};
}

int MapFleetHeaderView::handleAt(const QPoint &position) const
{
    const int section = logicalIndexAt(position);
    // Outside the sections logicalIndexAt gives -1, whose handle rectangle is empty and contains
    // no point, so the result is -1 without a separate test.
    return handleRect(section).contains(position) ? section : -1;
}

QRect MapFleetHeaderView::optionsRect(int section) const
{
    if (section < 0 || isSectionHidden(section) || columnAt(section).isEmpty())
        return {};
    // The resize strip stays free at the right. For a section at 100 that is 120 wide, right is
    // 100 + 120 - 8 = 212, so the button covers 188 to 211 and the strip 212 to 219. Identity
    // columns get this button too, although they have no handle.
    const int right = sectionViewportPosition(section) + sectionSize(section) - kResizeWidth;
    return {right - kOptionsWidth, 0, kOptionsWidth, viewport()->height()};
}

int MapFleetHeaderView::optionsAt(const QPoint &position) const
{
    const int section = logicalIndexAt(position);
    return optionsRect(section).contains(position) ? section : -1;
}

void MapFleetHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QRect handle = handleRect(logicalIndex);
    // One section background; the title starts after the handle (or a gap)
    // and stops before the options button and the resize edge.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    option.textAlignment = defaultAlignment();
    // The names look reversed, but QHeaderView itself pairs ascending order with SortDown.
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        option.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder
            ? QStyleOptionHeader::SortDown
            : QStyleOptionHeader::SortUp;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    QStyleOptionHeader label = option;
    // The label gets its own narrower rectangle so that long titles end before the button, while
    // the background above still fills the whole section.
    label.rect = rect.adjusted(handle.isEmpty() ? 6 : handle.width(), 0,
                               -(kOptionsWidth + kResizeWidth), 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    const QColor quiet = palette().color(QPalette::Mid);
    if (option.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeader arrow = label;
        arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &label, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }
    // Code points: older icon fonts lack the names of these two.
    if (!handle.isEmpty())
        paintCVIcon(*painter,
                    QRectF(rect.left() + (handle.width() - 14) / 2.0,
                           rect.top() + (rect.height() - 14) / 2.0, 14, 14),
                    QString(QChar(0xE945)), quiet, 14);
    // QRect::right() is the last pixel inside, hence the + 1. This has to match optionsRect, or
    // the icon and the clickable area drift apart.
    const int optionsLeft = rect.right() + 1 - kResizeWidth - kOptionsWidth;
    paintCVIcon(*painter,
                QRectF(optionsLeft + (kOptionsWidth - 16) / 2.0,
                       rect.top() + (rect.height() - 16) / 2.0, 16, 16),
                QString(QChar(0xE5D4)), quiet, 16);
    if (m_dropTarget && *m_dropTarget == columnAt(logicalIndex)) {
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.15f);
        painter->fillRect(rect, tint);
    }
}

void MapFleetHeaderView::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Options are tested before the handle, so the button wins where both overlap in a narrow
    // section. The press is not passed to QHeaderView, which would otherwise start a sort click or
    // a resize.
    m_pressedOptions = event->button() == Qt::LeftButton && optionsAt(position) >= 0;
    if (m_pressedOptions) {
        const int section = optionsAt(position);
        Q_EMIT columnOptionsRequested(columnAt(section),
                                      viewport()->mapToGlobal(optionsRect(section).bottomLeft()));
        return;
    }
    m_pressedHandle
        = event->button() == Qt::LeftButton ? handleAt(event->position().toPoint()) : -1;
    if (m_pressedHandle < 0)
        return QHeaderView::mousePressEvent(event);
    m_pressPosition = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void MapFleetHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // While a handle is held, moves stay away from the base class, even before the drag distance
    // is reached.
    if (m_pressedHandle >= 0) {
        if ((event->buttons() & Qt::LeftButton)
            && (position - m_pressPosition).manhattanLength()
                >= QApplication::startDragDistance()) {
            // The handle is cleared before the drag starts, because startDrag blocks in its own
            // event loop and the release that ends the drag may not come to mouseReleaseEvent.
            const int section = std::exchange(m_pressedHandle, -1);
            startDrag(section, m_pressPosition);
        }
        return;
    }
    // The base class runs first so that its cursor choice is made. Unsetting the viewport's cursor
    // below then lets the header's cursor show through.
    QHeaderView::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        return;
    // Elsewhere the header's own cursor shows (the resize arrows at edges).
    if (handleAt(position) >= 0)
        viewport()->setCursor(Qt::OpenHandCursor);
    else
        viewport()->unsetCursor();
}

void MapFleetHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that was kept from the base class must have its release kept too. Both flags are
    // reset here, so the next click starts clean.
    if (std::exchange(m_pressedOptions, false))
        return;
    if (std::exchange(m_pressedHandle, -1) >= 0) {
        viewport()->setCursor(Qt::OpenHandCursor);
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

std::optional<QString> MapFleetHeaderView::tooltipAt(const QPoint &position, QRect &area) const
{
    const int section = logicalIndexAt(position);
    const QString column = columnAt(section);
    // The area is written only when a text is returned; callers must not read it otherwise.
    if (column.isEmpty() || !m_label)
        return std::nullopt;
    const QString label = m_label(column);
    if (handleRect(section).contains(position)) {
        area = handleRect(section);
        return tr("Drag to reorder %1").arg(label);
    }
    if (optionsRect(section).contains(position)) {
        area = optionsRect(section);
        return tr("%1 column options").arg(label);
    }
    // The strip begins right after the options button, using the same edge arithmetic as
    // optionsRect.
    const QRect edge(optionsRect(section).right() + 1, 0, kResizeWidth, viewport()->height());
    if (edge.contains(position)) {
        area = edge;
        return tr("Drag to resize %1; double-click to reset").arg(label);
    }
    return std::nullopt;
}

bool MapFleetHeaderView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        QRect area;
        if (const std::optional<QString> text = tooltipAt(help->pos(), area)) {
            // Passing the area makes Qt hide the tip once the pointer leaves that part of the
            // header.
            QToolTip::showText(help->globalPos(), plainTextTooltip(*text), viewport(), area);
            return true;
        }
    }
    if (event->type() == QEvent::Leave)
        viewport()->unsetCursor();
    // A tooltip request with no text of its own also ends here, so the base class can still answer
    // it.
    return QHeaderView::viewportEvent(event);
}

void MapFleetHeaderView::startDrag(int section, const QPoint &grabbed)
{
    const QString column = columnAt(section);
    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data, and Qt deletes the drag object itself after it
    // ends, so neither is deleted here.
    drag->setMimeData(new MapFleetColumnDrag(m_token, column));
    const QPixmap card = mapFleetColumnDragCard(m_label ? m_label(column) : column, font(),
                                                palette(), devicePixelRatioF());
    drag->setPixmap(card);
    // The card hangs where the handle was grabbed.
    const QPoint inHandle = grabbed - handleRect(section).topLeft();
    drag->setHotSpot(QPoint(kMapFleetDragCardShadow, kMapFleetDragCardShadow) + inHandle);
    // This call returns only when the drag is over, so a drop on this header has already emitted
    // columnDropped by then. The closed hand set by the press is removed afterwards.
    drag->exec(Qt::MoveAction);
    viewport()->unsetCursor();
}

int MapFleetHeaderView::acceptingSection(const QDropEvent *event) const
{
    // The cast finds the payload only when the drag carries the live object of this process; other
    // mime data gives null and is refused.
    const auto *drag = qobject_cast<const MapFleetColumnDrag *>(event->mimeData());
    if (!drag)
        return -1;
    const int section = logicalIndexAt(event->position().toPoint());
    return acceptsMapFleetColumnDrag(*drag, m_token, columnAt(section)) ? section : -1;
}

void MapFleetHeaderView::setDropTarget(std::optional<QString> target)
{
    // Move events arrive in quick succession, so the header repaints only when the target really
    // changes.
    if (target == m_dropTarget)
        return;
    m_dropTarget = std::move(target);
    viewport()->update();
}

void MapFleetHeaderView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is taken for any drag of a column of this table, so that
    // moves across the identity columns keep being reported.
    const auto *drag = qobject_cast<const MapFleetColumnDrag *>(event->mimeData());
    if (!drag || drag->token() != m_token)
        return event->ignore();
    event->acceptProposedAction();
    // Accepting the entry does not mean a drop would be taken here: over an identity column or the
    // dragged column itself there is no tint.
    const int section = acceptingSection(event);
    setDropTarget(section >= 0 ? std::optional(columnAt(section)) : std::nullopt);
}

void MapFleetHeaderView::dragMoveEvent(QDragMoveEvent *event)
{
    const int section = acceptingSection(event);
    if (section < 0) {
        setDropTarget(std::nullopt);
        return event->ignore();
    }
    setDropTarget(columnAt(section));
    event->acceptProposedAction();
}

void MapFleetHeaderView::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTarget(std::nullopt);
}

void MapFleetHeaderView::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the tint has to be cleared here, also when the drop
    // is refused below.
    setDropTarget(std::nullopt);
    const int section = acceptingSection(event);
    if (section < 0)
        return event->ignore();
    // A section of 0 or more proves that acceptingSection's checked cast succeeded, so the static
    // cast is valid.
    const auto *drag = static_cast<const MapFleetColumnDrag *>(event->mimeData());
    const QString moving = drag->column();
    // The position is made relative to the cell, which also works when scrolled: for a cell at -40
    // that is 120 wide, x = 30 gives 70, beyond 60, so the column goes after.
    const bool after = mapFleetColumnDropsAfter(
        event->position().x() - sectionViewportPosition(section), sectionSize(section));
    event->acceptProposedAction();
    Q_EMIT columnDropped(moving, columnAt(section), after);
}
