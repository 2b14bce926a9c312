/*
 * Paints the sidebar's header and asset rows, gives every row its size and answers tooltips. Rows
 * are looked up in the shared model by index.row(), and painting and hit testing take their boxes
 * from the same FleetRowGeometry helpers, so a tooltip matches what is drawn under the pointer.
 * Rows of other kinds are shown by a widget that the view holds at their index, and get only a
 * height here. Rounded fills and card frames are drawn once into the application's QPixmapCache
 * and copied from then on, keyed by what shapes their pixels.
 */
#include "app/bluetooth_tags/beacon_signal.h"
#include "app/fleet_panel/fleet_asset_telemetry.h"
#include "app/fleet_panel/fleet_freshness.h"
#include "app/fleet_panel/fleet_sidebar_list_p.h"
#include "app/fleet_panel/map_thumbnail_loader.h"
#include "app/map_engines/map_marker_style.h"
#include "app/platform_data/fleet_telemetry.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace FleetRowGeometry;

namespace {

// Antialiased rounded fills cost a row far more than copying them: each size
// and colour is drawn once per pixel ratio, and the rows repaint often.
void fillRounded(QPainter &painter, const QRect &box, qreal radius, const QColor &colour)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The key has to name everything that changes the pixels. The colour goes in with its alpha,
    // and the ratio keeps screens of different density apart.
    const QString key = u"fleet-row-fill:%1:%2:%3:%4:%5"_s.arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(colour.rgba())
                            .arg(ratio);
    QPixmap fill;
    // The cache may drop an entry at any time; a miss simply draws it again.
    if (!QPixmapCache::find(key, &fill)) {
        // The pixmap is sized in device pixels and then given the ratio, so drawing stays in
        // logical units: a 30 by 18 box at ratio 2 becomes 60 by 36 pixels.
        fill = QPixmap((QSizeF(box.size()) * ratio).toSize());
        fill.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined, so the corners outside the rounding must be
        // cleared first.
        fill.fill(Qt::transparent);
        QPainter shape(&fill);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setPen(Qt::NoPen);
        shape.setBrush(colour);
        shape.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(box.size())), radius, radius);
        // Painting has to end before the pixmap is shared with the cache.
        shape.end();
        QPixmapCache::insert(key, fill);
    }
    painter.drawPixmap(box.topLeft(), fill);
}

// `top` laid over `bottom`, both possibly translucent.
QColor over(const QColor &top, const QColor &bottom)
{
    // The usual source-over blend for colours that are not premultiplied. Alpha 0.16 over 0.06
    // gives 0.16 + 0.06 * 0.84 = 0.2104; a channel of 1 over 0 then becomes 0.16 / 0.2104, about
    // 0.76.
    const qreal alpha = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
    // Two fully transparent colours would otherwise divide by zero below.
    if (alpha <= 0)
        return Qt::transparent;
    const auto channel = [&](qreal t, qreal b) {
        return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / alpha;
    };
    return QColor::fromRgbF(float(channel(top.redF(), bottom.redF())),
                            float(channel(top.greenF(), bottom.greenF())),
                            float(channel(top.blueF(), bottom.blueF())), float(alpha));
}

// An asset's card: a faint fill of the ink with a hairline border, tinted
// and bordered in the accent while the asset is open or selected; the
// border drawn inside the box.
void paintCardShape(QPainter &painter, const QRectF &rect, const CVTokens &tokens, bool selected)
{
    constexpr qreal kRadius = 12;
    const QColor base = CV::withAlpha(tokens.ink, 0.06);
    // Half a pixel inwards, so that the one pixel pen, centred on the path, falls wholly inside
    // the card.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    // The tint is blended into the base beforehand, so the path needs filling only once.
    painter.fillPath(path, selected ? over(CV::withAlpha(tokens.accent, 0.16), base) : base);
    painter.setPen(QPen(selected ? tokens.accent : CV::withAlpha(tokens.ink, 0.18), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// The card's frame, copied the same way: filling and stroking its rounded
// box on every repaint of every row costs far more, and the painter then
// spreads the fill over threads.
void paintCardFrame(QPainter &painter, const QRect &card, const CVTokens &tokens, bool selected)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Ink and accent are the only tokens paintCardShape() reads. If it comes to use another, that
    // colour must join this key, or a theme change would bring back old frames.
    const QString key = u"fleet-row-card:%1:%2:%3:%4:%5:%6"_s.arg(card.width())
                            .arg(card.height())
                            .arg(tokens.ink.rgba())
                            .arg(tokens.accent.rgba())
                            .arg(int(selected))
                            .arg(ratio);
    QPixmap frame;
    if (!QPixmapCache::find(key, &frame)) {
        frame = QPixmap((QSizeF(card.size()) * ratio).toSize());
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter shape(&frame);
        shape.setRenderHint(QPainter::Antialiasing);
        // Drawn at the origin rather than at the card's place, so one pixmap serves all cards of
        // the same size and state.
        paintCardShape(shape, QRectF(QPointF(0, 0), QSizeF(card.size())), tokens, selected);
        shape.end();
        QPixmapCache::insert(key, frame);
    }
    painter.drawPixmap(card.topLeft(), frame);
}

// Draws rows entirely by itself: the base class's paint() is not called, so the style's own hover
// and selection looks do not appear and the highlight comes from the model. An index passed in
// must lie within m_model->rows.
class FleetRowDelegate : public QStyledItemDelegate
{
public:
    FleetRowDelegate(FleetSidebarListModel *model, QListView *view)
        : QStyledItemDelegate(view)
        , m_model(model)
        , m_view(view)
    { }

    // The width is the viewport's and not the option's, so the heights that depend on it go out of
    // date when the view is resized and have to be asked for again.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int width = m_view->viewport()->width();
        const FleetListRow &row = m_model->rows->at(index.row());
        if (row.kind == FleetListRow::Kind::header)
            return {width, kHeaderHeight};
        if (row.kind != FleetListRow::Kind::asset) {
            // A message row is as tall as its widget needs at this width, which matters for
            // wrapped text. Until the widget is set, the header's height stands in.
            const QWidget *message = m_view->indexWidget(index);
            if (!message)
                return {width, kHeaderHeight};
            return {width,
                    message->hasHeightForWidth() ? message->heightForWidth(width)
                                                 : message->sizeHint().height()};
        }
        // The same shape and chips height place the footer in chipRects(); the two must agree, or
        // the chips would be drawn outside the row.
        const FleetRowShape shape = m_model->shapeOf(index.row());
        return {width, assetRowHeight(shape.lines, m_model->chipsHeight(shape))};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const FleetListRow &row = m_model->rows->at(index.row());
        // The view uses one painter for its rows, and the helpers change its pen, brush and font
        // freely, so the state is put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const CVTokens tokens = CV::tokens(m_view);
        if (row.kind == FleetListRow::Kind::header)
            paintHeader(*painter, option.rect, row, tokens);
        else if (row.kind == FleetListRow::Kind::asset)
            paintAsset(*painter, option.rect, index.row(), row, tokens);
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Both outcomes return true, which keeps the base class from handling the event. An empty
        // tip also hides one left over from a neighbouring spot.
        const QString tip = tooltip(index, option.rect, event->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        // Names come from the platform: always plain text, never markup.
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(tip), view);
        return true;
    }

private:
    // Tests the row's spots with the same slot numbers and conditions as the painting code. A
    // control moved or hidden there has to change here too, or the tip would name something that
    // is not under the pointer.
    QString tooltip(const QModelIndex &index, const QRect &rect, const QPoint &position) const
    {
        const FleetListRow &row = m_model->rows->at(index.row());
        if (row.kind == FleetListRow::Kind::header) {
            if (headerButton(rect, 1).contains(position))
                return u"Fit "_s + row.header->label + u" on map"_s;
            // Slot 2 lies to the left of slot 1 and is used only by category groups; other headers
            // give that space to their label.
            if (row.header->categoryGroup && headerButton(rect, 2).contains(position))
                return row.header->filtering ? u"Clear category filter"_s
                                             : u"Show only "_s + row.header->label + u" on map"_s;
            return {};
        }
        if (row.kind != FleetListRow::Kind::asset)
            return {};
        const QString &title = m_model->text(index.row()).title;
        // Selection mode hides the actions button, so the star moves from slot 2 to slot 1, as in
        // paintAsset().
        const bool selecting = m_model->selection->selectionMode();
        if (!selecting && m_model->assetActions && assetButton(rect, 1).contains(position))
            return u"Asset actions"_s;
        // isFavourite is both a switch and a question: when it is unset, no star is drawn and none
        // is tested for.
        if (m_model->isFavourite && assetButton(rect, selecting ? 1 : 2).contains(position)) {
            return m_model->isFavourite(*row.asset) ? u"Remove "_s + title + u" from favourites"_s
                                                    : u"Add "_s + title + u" to favourites"_s;
        }
        if (!selecting && m_model->dragEnabled && leadingRect(rect).contains(position))
            return u"Drag to add to a category. Other category assignments are kept."_s;
        const QList<QRect> chips = chipRects(index.row(), rect);
        const QList<FleetTelemetryReading> &readings
            = mapFleetAssetTelemetry(*row.asset).readings();
        // Chip and reading share a position. The loop stops at the shorter list, so a layout that
        // yields fewer chips than readings is never read past its end.
        for (qsizetype at = 0; at < chips.size() && at < readings.size(); ++at) {
            if (chips[at].contains(position))
                return readings[at].detail();
        }
        return {};
    }

    // Where the readings' chips of `rowIndex` lie in `rect`.
    QList<QRect> chipRects(int rowIndex, const QRect &rect) const
    {
        const FleetListRow &row = m_model->rows->at(rowIndex);
        const FleetRowShape shape = m_model->shapeOf(rowIndex);
        // An empty list here means that nothing is painted and no chip answers a tooltip.
        if (!row.asset || shape.chipLines == 0)
            return {};
        const QRect footer = footerRect(rect, shape.lines, m_model->chipsHeight(shape));
        const QFontMetrics metrics(m_model->textOptions.readingsFont());
        // At least 14 pixels, however small the font is.
        const int lineHeight = std::max(14, metrics.height());
        QList<QRect> chips = layoutFleetTelemetryChips(
            m_model->textOptions.chipSizes(mapFleetAssetTelemetry(*row.asset).readings()),
            footer.width());
        // The layout counts from the footer's own corner. A chip at (50, 0) in a footer at (12,
        // 80) moves to (62, 80), and then takes the common line height.
        for (QRect &chip : chips) {
            chip.translate(footer.topLeft());
            chip.setHeight(lineHeight);
        }
        return chips;
    }

    // Points down for an open group and right for a collapsed one. The arrow is drawn around the
    // box's centre at a fixed size, so the box only positions it.
    void paintChevron(QPainter &painter, const QRectF &box, bool down, const QColor &colour) const
    {
        QPainterPath path;
        const QPointF c = box.center();
        if (down) {
            path.moveTo(c + QPointF(-4, -2));
            path.lineTo(c + QPointF(0, 2));
            path.lineTo(c + QPointF(4, -2));
        } else {
            path.moveTo(c + QPointF(-2, -4));
            path.lineTo(c + QPointF(2, 0));
            path.lineTo(c + QPointF(-2, 4));
        }
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

    void paintFitIcon(QPainter &painter, const QRect &box, const QColor &colour) const
    {
        const QRectF r = QRectF(box).adjusted(6, 6, -6, -6);
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        const qreal l = 4;
        for (const QPointF &corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            // Each corner's two strokes run inwards: the top right one gets dx = -4 and dy = 4.
            // The exact comparison works because the corners are taken from `r` itself.
            const qreal dx = corner.x() == r.left() ? l : -l;
            const qreal dy = corner.y() == r.top() ? l : -l;
            painter.drawLine(corner, corner + QPointF(dx, 0));
            painter.drawLine(corner, corner + QPointF(0, dy));
        }
        painter.drawEllipse(r.center(), 1.5, 1.5);
    }

    void paintFilterIcon(QPainter &painter, const QRect &box, const QColor &colour,
                         bool selected) const
    {
        // The active filter shows twice, as a pale square behind the funnel and as a solid funnel
        // in place of an outline.
        if (selected) {
            QColor fill = colour;
            fill.setAlphaF(0.18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(box, 6, 6);
        }
        const QRectF r = QRectF(box).adjusted(6, 7, -6, -7);
        QPainterPath funnel;
        funnel.moveTo(r.topLeft());
        funnel.lineTo(r.topRight());
        funnel.lineTo(r.center().x() + 1.5, r.center().y() + 1);
        funnel.lineTo(r.center().x() + 1.5, r.bottom());
        funnel.lineTo(r.center().x() - 1.5, r.bottom() - 1.5);
        funnel.lineTo(r.center().x() - 1.5, r.center().y() + 1);
        funnel.closeSubpath();
        painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(selected ? QBrush(colour) : Qt::NoBrush);
        painter.drawPath(funnel);
    }

    void paintHeader(QPainter &painter, const QRect &rect, const FleetListRow &row,
                     const CVTokens &tokens) const
    {
        // The whole row is covered first, since nothing else paints its background.
        painter.fillRect(rect, tokens.surface);
        painter.setPen(tokens.border);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        paintChevron(painter, QRectF(rect.left() + kPad, rect.top(), 16, rect.height()),
                     !row.header->collapsed, tokens.muted);

        const QRect fit = headerButton(rect, 1);
        QColor fitColour = tokens.ink;
        if (!row.header->canFit)
            fitColour.setAlphaF(0.3);
        paintFitIcon(painter, fit, fitColour);
        // `textRight` is where the label and its count must end. It starts at the fit button and
        // moves further left if there is a filter button.
        int textRight = fit.left() - 4;
        if (row.header->categoryGroup) {
            const QRect filter = headerButton(rect, 2);
            paintFilterIcon(painter, filter, row.header->filtering ? tokens.accent : tokens.muted,
                            row.header->filtering);
            textRight = filter.left() - 4;
        }

        QFont font = tokens.small.font(m_view->font());
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const QString count = QString::number(row.header->count);
        const QFontMetrics metrics(font);
        // The 12 pixels are a gap of 6 before the pill and 3 of padding on either side of the
        // digits; the pill itself is countWidth - 6 wide.
        const int countWidth = metrics.horizontalAdvance(count) + 12;
        // Leaves room for the pill even beside a full label. With rect.left() 0, kPad 10,
        // textRight 240 and countWidth 26, the label starts at 30 and is 184 wide; the pill then
        // starts at 30 + 184 + 6 = 220 and, 20 wide, ends at 240.
        const QRect label(rect.left() + kPad + 20, rect.top(),
                          textRight - rect.left() - kPad - 20 - countWidth, rect.height());
        painter.setPen(tokens.ink);
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(row.header->label, Qt::ElideRight, label.width()));
        // The pill follows the text actually drawn, so a short label has its count close by
        // instead of at the right edge.
        const int labelWidth
            = std::min(metrics.horizontalAdvance(row.header->label), label.width());
        const QRect countBox(label.left() + labelWidth + 6, rect.top() + (rect.height() - 18) / 2,
                             countWidth - 6, 18);
        QColor pill = tokens.muted;
        pill.setAlphaF(0.16);
        fillRounded(painter, countBox, 9, pill);
        painter.setPen(tokens.muted);
        painter.drawText(countBox, Qt::AlignCenter, count);
        // Comes last, as the overlay has to cover the label, pill and buttons.
        if (m_model->dropHoverKey == row.groupKey)
            paintDropOverlay(painter, rect, row.header->label, tokens);
    }

    // "Add to <category>" over a header an acceptable drag hovers over.
    void paintDropOverlay(QPainter &painter, const QRect &rect, const QString &label,
                          const CVTokens &tokens) const
    {
        const QRectF box = QRectF(rect).adjusted(3, 2, -3, -2);
        QColor fill = tokens.accent;
        fill.setAlphaF(0.94);
        painter.setPen(QPen(tokens.accent, 2));
        painter.setBrush(fill);
        // One pixel inwards, half the pen's width, which keeps the border within `box`.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
        QFont font = tokens.body.font(m_view->font());
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(CV::onColour(tokens.accent));
        const QRect text = box.adjusted(12, 0, -12, 0).toRect();
        // The two lines are treated as one length, less an average character as slack for the
        // break: a width of 200 and a character of 7 allow 2 * 200 - 7 = 393 pixels.
        const QFontMetrics metrics(font);
        // At most two lines, the second cut with an ellipsis.
        const QString shown = metrics.elidedText(u"Add to "_s + label, Qt::ElideRight,
                                                 2 * text.width() - metrics.averageCharWidth());
        painter.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, shown);
    }

    void paintAsset(QPainter &painter, const QRect &rect, int rowIndex, const FleetListRow &row,
                    const CVTokens &tokens) const
    {
        const LiveMapAsset &asset = *row.asset;
        // The background and frame are repainted even for a blink, because they lie under the dot
        // and the old dot must not show through a fading one.
        painter.fillRect(rect, tokens.surface);
        paintCardFrame(painter, cardRect(rect), tokens, m_model->highlighted(asset));
        const QRect status = statusRect(rect);
        // Must come before the early return below, which leaves out everything except the dot. An
        // empty `exposed` region never takes that return, so the row is then painted in full.
        paintStatus(painter, status, asset, tokens);
        // The blink exposes the dot alone: the painter's clip keeps the
        // rest as it was.
        if (!m_model->exposed.isEmpty() && (m_model->exposed.intersected(rect) - status).isEmpty())
            return;

        const FleetAssetRowText &text = m_model->text(rowIndex);
        const bool selecting = m_model->selection->selectionMode();
        paintLeading(painter, leadingRect(rect), asset, selecting, tokens);

        const QRect firstLine = firstLineRect(rect);
        // `right` is the title's limit. Each control drawn pulls it to 4 pixels left of itself;
        // with none, the title runs to the end of the line.
        int right = firstLine.right();
        if (!selecting) {
            paintTrailing(painter, assetButton(rect, 1), m_model->actionsLoadingId == asset.id(),
                          tokens);
            right = assetButton(rect, 1).left() - 4;
        }
        if (m_model->isFavourite) {
            // The star takes the slot that the actions button leaves free during selection.
            const QRect star = assetButton(rect, selecting ? 1 : 2);
            paintStar(painter, star, m_model->isFavourite(asset), tokens);
            right = star.left() - 4;
        }

        const int left = rect.left() + kTextLeft;
        const int width = right - left;
        QFont titleFont = tokens.body.font(m_view->font());
        titleFont.setWeight(QFont::DemiBold);
        painter.setFont(titleFont);
        painter.setPen(tokens.ink);
        const QFontMetrics titleMetrics(titleFont);
        painter.drawText(QRect(left, firstLine.top(), width, kFirstLine),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(text.title, Qt::ElideRight, width));

        // The details column beside the thumbnail, to the card's end.
        const int detailsWidth = firstLine.right() - left;
        // QRect::bottom() is the last row inside the box, hence the 1: a line from 10 that is 20
        // high has bottom 29, and the next starts at 30 plus the gap.
        int y = firstLine.bottom() + 1 + kLineGap;
        const QFont smallFont = tokens.small.font(m_view->font());
        painter.setFont(smallFont);
        const QFontMetrics smallMetrics(smallFont);
        // An empty value takes no space, so the lines after it move up. The row's height comes
        // from the line count in shapeOf(), which has to leave out the same lines.
        const auto line = [&](const QString &value, const QColor &colour) {
            if (value.isEmpty())
                return;
            painter.setPen(colour);
            painter.drawText(QRect(left, y, detailsWidth, kSmallLine),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             smallMetrics.elidedText(value, Qt::ElideRight, detailsWidth));
            y += kSmallLine;
        };
        if (!text.clientTag.isEmpty()) {
            // Two pixels of slack: rounded advances would cut a name that fits.
            const int textWidth
                = std::min(smallMetrics.horizontalAdvance(text.clientTag) + 2, detailsWidth - 12);
            // Six pixels of padding on each side. An advance of 80 gives text of 82 and a tag of
            // 94; the cap on the text keeps the tag within the details column.
            const int tagWidth = textWidth + 12;
            QColor tag = tokens.accent;
            tag.setAlphaF(0.15);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tag);
            painter.drawRoundedRect(QRect(left, y + 1, tagWidth, kSmallLine - 2), 4, 4);
            painter.setPen(tokens.ink);
            painter.drawText(QRect(left + 6, y, textWidth, kSmallLine),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             smallMetrics.elidedText(text.clientTag, Qt::ElideRight, textWidth));
            y += kSmallLine;
        }
        line(text.nameLine, tokens.ink);
        line(text.siteLine, tokens.muted);
        // The beacon line is drawn even when the metadata text is empty, unlike the lines above,
        // so it takes up a line in either case.
        if (asset.bluetoothBeacons().isEmpty())
            line(text.metadataLine, tokens.muted);
        else
            paintBeaconSummary(painter, QRect(left, y, detailsWidth, kSmallLine), asset,
                               text.metadataLine, tokens);
        // The chips are placed from the row's footer and not from `y`, so that chipRects() can
        // find them again for tooltips.
        paintReadings(painter, rowIndex, rect, asset);
    }

    // A tagged asset's tag summary in place of the metadata line, as
    // AssetBeaconSummary shows it: the icon, the text, then the newest
    // reading's bars and signal strength.
    void paintBeaconSummary(QPainter &painter, const QRect &box, const LiveMapAsset &asset,
                            const QString &summary, const CVTokens &tokens) const
    {
        constexpr int kIcon = 14;
        constexpr QSize kBadge(17, 13);
        paintCVIcon(painter,
                    QRectF(box.left(), box.top() + (box.height() - kIcon) / 2.0, kIcon, kIcon),
                    u"bluetooth"_s, tokens.accent, kIcon);
        // Measures with the font already on the painter; paintAsset() has set the small one before
        // calling.
        const QFontMetrics metrics(painter.font());
        std::optional<BeaconSignal::Look> look;
        QString signal;
        // Without a latest reader `look` stays empty, and the line ends after the summary text.
        if (const std::optional<ToolReader> &reader = asset.latestBeaconReader()) {
            QColor unlit = tokens.ink;
            unlit.setAlphaF(0.2);
            const QDateTime &now = m_model->now;
            look = BeaconSignal::look(*reader, !reader->recent(now), false, std::nullopt, unlit,
                                      now);
            // A reader without a signal strength still gets its bars, just no number. The leading
            // space separates the number from the bars.
            if (reader->rssiDbm())
                signal = u' ' + QString::number(*reader->rssiDbm()) + u" dBm"_s;
        }
        // The space kept for the badge is a gap of 4, the badge, the signal text and 2 of slack: a
        // signal 50 wide needs 4 + 17 + 50 + 2 = 73.
        const int tail = look ? 4 + kBadge.width() + metrics.horizontalAdvance(signal) + 2 : 0;
        const int textLeft = box.left() + kIcon + 4;
        // In a box from 0 that is 200 wide, with a tail of 73, the text starts at 18 and gets 200
        // - 18 - 73 = 109. A box too narrow for the tail gives 0 rather than a negative width.
        const int textWidth = std::max(0, box.right() + 1 - textLeft - tail);
        const QString shown = metrics.elidedText(summary, Qt::ElideRight, textWidth);
        painter.setPen(tokens.muted);
        painter.drawText(QRect(textLeft, box.top(), textWidth, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (!look)
            return;
        // The badge sits right after the shortened text, not at the end of the column.
        const int badgeLeft = textLeft + metrics.horizontalAdvance(shown) + 4;
        BeaconSignal::paint(
            painter, QPointF(badgeLeft, box.top() + (box.height() - kBadge.height()) / 2.0), *look);
        painter.setPen(tokens.muted);
        painter.drawText(QRect(badgeLeft + kBadge.width(), box.top(), tail, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, signal);
    }

    // The telemetry chips at the card's full width: warnings in the error
    // colour.
    void paintReadings(QPainter &painter, int rowIndex, const QRect &rect,
                       const LiveMapAsset &asset) const
    {
        // The same boxes that tooltip() tests, so each chip's detail appears over that chip.
        const QList<QRect> chips = chipRects(rowIndex, rect);
        const QList<FleetTelemetryReading> &readings = mapFleetAssetTelemetry(asset).readings();
        const QFont &font = m_model->textOptions.readingsFont();
        for (qsizetype at = 0; at < chips.size() && at < readings.size(); ++at) {
            const FleetTelemetryReading &reading = readings[at];
            paintFleetTelemetryChip(painter, chips[at], reading,
                                    fleetTelemetryChipColour(reading, m_view), font);
        }
    }

    void paintStatus(QPainter &painter, const QRect &slot, const LiveMapAsset &asset,
                     const CVTokens &tokens) const
    {
        const QRectF box(slot.left() + (slot.width() - kDot) / 2.0,
                         slot.top() + (slot.height() - kDot) / 2.0, kDot, kDot);
        // An asset known only by Bluetooth gets the rune in place of the dot, so neither its
        // status colour nor the blink is shown.
        if (asset.bluetoothOnly()) {
            painter.setPen(QPen(tokens.accent, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = box.center();
            // One unbroken stroke: upper left to lower right, in to the foot, up the stem, out to
            // the upper right and down to the lower left.
            QPainterPath rune;
            rune.moveTo(c + QPointF(-3.5, -3));
            rune.lineTo(c + QPointF(3.5, 3));
            rune.lineTo(c + QPointF(0, 6));
            rune.lineTo(c + QPointF(0, -6));
            rune.lineTo(c + QPointF(3.5, -3));
            rune.lineTo(c + QPointF(-3.5, 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(rune);
            return;
        }
        // The status is taken at the model's `now`, not the system clock, so rows painted with the
        // same `now` are judged at the same moment.
        const QString &name = liveMapStatusColour(asset.effectiveStatus(m_model->now));
        // The map's colour, fading on the off phase of the screen's blink.
        const QColor colour = mapMarkerColour(name, m_model->blinkOn);
        // The outline in the surface colour sets the dot off from the card behind it.
        painter.setPen(QPen(tokens.surface, 1.5));
        painter.setBrush(colour);
        painter.drawEllipse(box);
    }

    void paintLeading(QPainter &painter, const QRect &box, const LiveMapAsset &asset,
                      bool selecting, const CVTokens &tokens) const
    {
        // In selection mode a tick box replaces the thumbnail and its drag badge altogether.
        if (selecting) {
            const QRectF check(box.center().x() - 9, box.center().y() - 9, 18, 18);
            const bool ticked = m_model->selection->contains(asset.id());
            painter.setPen(QPen(ticked ? tokens.accent : tokens.muted, 1.6));
            painter.setBrush(ticked ? QBrush(tokens.accent) : Qt::NoBrush);
            painter.drawRoundedRect(check, 4, 4);
            if (ticked) {
                QPainterPath tick;
                tick.moveTo(check.left() + 4, check.center().y());
                tick.lineTo(check.left() + 7.5, check.bottom() - 5);
                tick.lineTo(check.right() - 4, check.top() + 5);
                painter.setPen(QPen(CV::onColour(tokens.accent), 2, Qt::SolidLine, Qt::RoundCap,
                                    Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(tick);
            }
            return;
        }
        // The thumbnail stays in place, faded, while it is dragged.
        painter.save();
        // The opacity also applies to the badge below; the restore() afterwards keeps it from
        // fading the title and the rest of the row.
        if (m_model->draggedAssetId == asset.id())
            painter.setOpacity(kDraggedOpacity);
        paintThumbnail(painter, box, asset, tokens);
        if (m_model->dragEnabled)
            paintDragBadge(painter, badgeRect(box), tokens);
        painter.restore();
    }

    // The asset's photo in a rounded square of the field colour, with the
    // image placeholder until it arrives (and when there is none).
    void paintThumbnail(QPainter &painter, const QRect &box, const LiveMapAsset &asset,
                        const CVTokens &tokens) const
    {
        constexpr qreal kRadius = 8;
        fillRounded(painter, box, kRadius, tokens.field);
        // Stays empty without a loader, without a usable address or while the loader has no image
        // to give, and all three lead to the placeholder.
        std::optional<QImage> photo;
        if (m_model->photos) {
            if (const std::optional<QUrl> url
                = mapAssetThumbnailUrl(asset.imageUrl(), m_model->photoOrigin)) {
                // The image is asked for in device pixels so that it stays sharp: a box 40 wide at
                // ratio 1.5 asks for 60.
                const qreal ratio = painter.device()->devicePixelRatioF();
                photo = m_model->photos->image(*url, int(std::lround(box.width() * ratio)));
            }
        }
        if (photo) {
            // The photo fills the rounded square as a texture, at its own
            // pixels.
            QBrush brush(*photo);
            // Brings the photo back to logical size: 80 pixels in a box 40 wide give 0.5. The
            // lower bound of 1 avoids dividing by zero for an empty image.
            const qreal scale = qreal(box.width()) / std::max(1, photo->width());
            // A texture starts at the painter's origin and not at the shape, so without the
            // translation each row would show a different part of its photo.
            brush.setTransform(
                QTransform::fromTranslate(box.left(), box.top()).scale(scale, scale));
            painter.setPen(Qt::NoPen);
            painter.setBrush(brush);
            painter.drawRoundedRect(QRectF(box), kRadius, kRadius);
        } else {
            paintCVIcon(painter, QRectF(box), u"image"_s, tokens.muted, 24);
        }
        // Drawn last, so that the photo and the placeholder get the same edge. The radius shrinks
        // by the same half pixel as the box, which keeps the corners concentric.
        painter.setPen(QPen(tokens.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5,
                                kRadius - 0.5);
    }

    // A small drag indicator at the thumbnail's bottom-right corner.
    void paintDragBadge(QPainter &painter, const QRect &badge, const CVTokens &tokens) const
    {
        // The ring in the surface colour separates the badge from the photo beneath it.
        painter.setPen(QPen(tokens.surface, 1.5));
        painter.setBrush(tokens.accent);
        painter.drawEllipse(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5));
        paintCVIcon(painter, QRectF(badge).adjusted(2, 2, -2, -2), u"drag_indicator"_s,
                    CV::onColour(tokens.accent), badge.width() - 4);
    }

    void paintTrailing(QPainter &painter, const QRect &box, bool loading,
                       const CVTokens &tokens) const
    {
        // With no actions to offer, the slot shows a plain arrow to the right, and tooltip() gives
        // no tip for it.
        if (!m_model->assetActions) {
            paintChevron(painter, box, false, tokens.muted);
            return;
        }
        // Still, not turning: the wait is short and the desktop may ask for
        // no motion.
        if (loading) {
            painter.setPen(QPen(tokens.muted, 1.8, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            const QRectF ring(QRectF(box).center() - QPointF(6, 6), QSizeF(12, 12));
            // Qt counts arcs in sixteenths of a degree, from three o'clock and anticlockwise. This
            // one starts at the top and runs clockwise for 270 degrees, leaving the upper left
            // quarter open.
            painter.drawArc(ring, 90 * 16, -270 * 16);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.muted);
        // Three dots stacked 5 pixels apart, the middle one level with the box's centre.
        for (int i = -1; i <= 1; ++i)
            painter.drawEllipse(QPointF(box.center().x() + 1, box.center().y() + i * 5), 1.6, 1.6);
    }

    void paintStar(QPainter &painter, const QRect &box, bool filled, const CVTokens &tokens) const
    {
        QPainterPath star;
        const QPointF c = QRectF(box).center();
        // Ten points, 36 degrees apart, alternate between the outer radius 8 and the inner 3.6.
        // Since y grows downwards, starting at -90 degrees puts the first tip at (0, -8); the next
        // point, at -54 degrees, is about (2.1, -2.9).
        for (int i = 0; i < 10; ++i) {
            const qreal radius = i % 2 == 0 ? 8 : 3.6;
            const qreal angle = M_PI / 5 * i - M_PI / 2;
            const QPointF point = c + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
            i == 0 ? star.moveTo(point) : star.lineTo(point);
        }
        star.closeSubpath();
        const QColor gold = FleetFreshness::favouritesColour();
        painter.setPen(
            QPen(filled ? gold : tokens.muted, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(filled ? QBrush(gold) : Qt::NoBrush);
        painter.drawPath(star);
    }

    // Neither pointer is owned. The view is this object's parent, but nothing here ties the
    // model's life to it, so the model has to last as long as rows can be painted or measured.
    FleetSidebarListModel *m_model;
    QListView *m_view;
};

} // namespace

// The way in from outside, as the class is local to this source. The view becomes the delegate's
// parent and deletes it; the caller still has to install it on the view.
QStyledItemDelegate *newFleetRowDelegate(FleetSidebarListModel *model, QListView *view)
{
    return new FleetRowDelegate(model, view);
}
