/*
 * Lays a timeline out as a flat list of entries, day headers and cards with a top and a height,
 * and paints, hit-tests and describes the page from that list. setContent() and font, palette or
 * style changes rebuild it through relayout(); painting and mouse lookups then find their entries
 * by binary search, which needs them in ascending order. cardHeight() reserves the room that
 * paintCard() fills, so both must count the same lines. Entries hold feed positions, not positions
 * among the filtered rows. linesOf() supplies the address lines for painting, tooltips and the
 * text queries alike.
 */
#include "app/asset_inspector/activity/asset_activity_timeline_view.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Width of the clock column in pixels. Cards begin 6 pixels further right, at 56, and entryAt()
// finds no card left of that.
constexpr int kTimeColumn = 50;
constexpr int kCardLeft = kTimeColumn + 6;
constexpr int kPadding = 10;
constexpr int kCircle = 28;
constexpr int kChevron = 16;
// Space below each card. It belongs to no entry, so a press there hits nothing.
constexpr int kGap = 8;

// Both ends carry their date, so an activity that crosses midnight stays clear: 05/03/2026 23:50 –
// 06/03/2026 00:20.
QString timesOf(const AssetActivityItem &item)
{
    QString text = AssetActivityTimeline::timestamp(item.occurredAt);
    if (item.endedAt)
        text += u" – "_s + AssetActivityTimeline::timestamp(*item.endedAt);
    return text;
}

// An empty status counts as none. cardHeight(), paintCard() and textsOf() share this test, so room
// is reserved exactly when a pill is drawn.
bool hasStatus(const AssetActivityItem &item)
{
    return item.status && !item.status->isEmpty();
}

} // namespace

AssetActivityTimelineView::AssetActivityTimelineView(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, and the hand cursor could
    // not follow a plain hover.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A null timeline is allowed: relayout() then leaves no entries and a height of 0. The fields must
// be set before relayout(), which reads the timeline and the address switch to size the cards.
void AssetActivityTimelineView::setContent(const AssetActivityTimeline *timeline,
                                           bool showAddresses, Resolved resolved,
                                           bool hasAddressError)
{
    m_timeline = timeline;
    m_showAddresses = showAddresses;
    m_resolved = std::move(resolved);
    m_hasAddressError = hasAddressError;
    relayout();
}

// A repaint is enough, because cardHeight() counts places and possible stations rather than the
// answers themselves.
void AssetActivityTimelineView::refreshAddresses()
{
    update();
}

// The width is only a nominal wish; the height is the one that relayout() has also fixed on the
// widget.
QSize AssetActivityTimelineView::sizeHint() const
{
    return QSize(320, m_height);
}

// Line heights and the dark flag are cached by relayout(), so each of these changes makes them
// stale. The base class handles the event first.
void AssetActivityTimelineView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange)
        relayout();
}

void AssetActivityTimelineView::relayout()
{
    // Any theme other than the light one counts as dark here.
    m_dark = CV::of(this) != CVTheme::light;
    m_line = QFontMetrics(CV::body(this).font(font())).height();
    m_smallLine = QFontMetrics(CV::small(this).font(font())).height();
    m_entries.clear();
    int top = 0;
    if (m_timeline) {
        // A row makes at most two entries, a day header and a card.
        m_entries.reserve(m_timeline->rows().size() * 2);
        for (const AssetActivityTimeline::Row &row : m_timeline->rows()) {
            if (row.dayHeader) {
                // The 14 extra pixels are split by paintDay(): 6 above the text and 8 below. With
                // a small line of 16 the header is 30 high and its text covers 6 to 22.
                const int height = m_smallLine + 14;
                m_entries.append({Entry::Type::day, row.index, top, height});
                top += height;
            }
            const int height = cardHeight(m_timeline->item(row.index));
            m_entries.append({Entry::Type::card, row.index, top, height});
            top += height + kGap;
        }
    }
    // This includes the gap after the last card.
    m_height = top;
    setFixedHeight(m_height);
    updateGeometry();
    update();
}

// Must add up to what paintCard() draws. With a body line of 20 and a small line of 16, a card
// with only its times is 10 + 20 + 16 + 10 = 56 high; a subtitle makes it 72, and a status pill
// 94.
int AssetActivityTimelineView::cardHeight(const AssetActivityItem &item) const
{
    int lines = 1; // the times
    if (!item.subtitle.isEmpty())
        ++lines;
    if (m_showAddresses) {
        const QList<AssetActivityLocation> places = item.locations();
        lines += int(places.size());
        // Room for a station line above each refuel place, whether or not
        // one is found, so that answers never move the rows below.
        if (item.kind == AssetActivityKind::refuel)
            lines += int(std::count_if(places.begin(), places.end(),
                                       [](const auto &place) { return place.stationLookup; }));
    }
    lines += int(AssetActivityTimeline::notes(item).size());
    int height = kPadding + m_line + lines * m_smallLine + kPadding;
    // The 6 pixels are the margin of 3 above and below the pill.
    if (hasStatus(item))
        height += m_smallLine + 6;
    // A small font must not squeeze the symbol's circle: the card is never lower than 28 + 20 =
    // 48.
    return std::max(height, kCircle + 2 * kPadding);
}

QList<AssetActivityTimeline::AddressLine>
AssetActivityTimelineView::linesOf(const AssetActivityItem &item) const
{
    if (!m_showAddresses)
        return {};
    // Null stands both for a missing callback and for a lookup still running; addressLines() takes
    // either as not yet resolved.
    const QList<ResolvedAssetActivityLocation> *resolved
        = m_resolved ? m_resolved(item.id) : nullptr;
    return AssetActivityTimeline::addressLines(item, resolved, m_hasAddressError);
}

void AssetActivityTimelineView::paintEvent(QPaintEvent *event)
{
    if (!m_timeline)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    // Finds the first entry that does not end above the exposed area. The loop then stops at the
    // first one that starts below it, so the cost follows the visible part and not the length of
    // the feed.
    auto first
        = std::lower_bound(m_entries.cbegin(), m_entries.cend(), exposed.top(),
                           [](const Entry &entry, int y) { return entry.top + entry.height < y; });
    for (auto it = first; it != m_entries.cend() && it->top <= exposed.bottom(); ++it) {
        if (it->type == Entry::Type::day)
            paintDay(painter, *it);
        else
            paintCard(painter, *it);
    }
}

void AssetActivityTimelineView::paintDay(QPainter &painter, const Entry &entry) const
{
    // The entry holds the row's feed position, which a filter makes differ from its position in
    // rows(): feed item 7 may be the third row shown. Hence the search instead of an index.
    const AssetActivityTimeline::Row *row = nullptr;
    for (const AssetActivityTimeline::Row &candidate : m_timeline->rows())
        if (candidate.index == entry.row) {
            row = &candidate;
            break;
        }
    if (!row || !row->dayHeader)
        return;
    QFont font = CV::small(this).font(this->font());
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    painter.setFont(font);
    painter.setPen(CV::muted(this));
    painter.drawText(QRect(0, entry.top + 6, width(), m_smallLine),
                     Qt::AlignLeft | Qt::AlignVCenter, *row->dayHeader);
}

void AssetActivityTimelineView::paintCard(QPainter &painter, const Entry &entry) const
{
    const AssetActivityItem &item = m_timeline->item(entry.row);
    const QColor colour = AssetActivityTimeline::kindColour(item, m_dark);
    const QColor ink = CV::ink(this);
    const QColor muted = CV::muted(this);
    const QFont body = CV::body(this).font(font());
    QFont bold = body;
    bold.setBold(true);
    const QFont small = CV::small(this).font(font());

    // The time column.
    painter.setFont(bold);
    painter.setPen(ink);
    painter.drawText(QRect(0, entry.top + kPadding, kTimeColumn, m_line), Qt::AlignLeft,
                     AssetActivityTimeline::clock(item.occurredAt));
    // Only clock times fit in this narrow column; the full dates stand in the card's times line.
    if (item.endedAt) {
        painter.setFont(small);
        painter.setPen(muted);
        painter.drawText(QRect(0, entry.top + kPadding + m_line, kTimeColumn, m_smallLine),
                         Qt::AlignLeft, u"– "_s + AssetActivityTimeline::clock(*item.endedAt));
    }

    // The card.
    const QRectF card(kCardLeft + 0.5, entry.top + 0.5, width() - kCardLeft - 1, entry.height - 1);
    painter.setPen(QPen(CV::withAlpha(colour, 0.22), 1));
    painter.setBrush(CV::withAlpha(colour, 0.06));
    painter.drawRoundedRect(card, 10, 10);
    const QRectF circle(card.left() + kPadding, card.top() + kPadding, kCircle, kCircle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::withAlpha(colour, 0.15));
    painter.drawEllipse(circle);
    // Five pixels off each side of the 28-pixel circle leave the 18 pixels given as the icon size.
    paintCVIcon(painter, circle.adjusted(5, 5, -5, -5), AssetActivityTimeline::symbol(item.kind),
                colour, 18);

    const bool opens = AssetActivityTimeline::opens(item);
    const int left = int(circle.right()) + kPadding;
    // The chevron takes 16 + 4 pixels from the text only when the card opens something. In a
    // widget 320 wide, the card ends at 319.5 and the text runs from 104 to 289, so it gets 185
    // pixels.
    const int right = int(card.right()) - kPadding - (opens ? kChevron + 4 : 0);
    // A very narrow widget would otherwise give a negative width.
    const int textWidth = std::max(0, right - left);
    int y = int(card.top()) + kPadding;
    // Draws one elided line at y and moves y down by its height. The steps below rely on that
    // running position, so their order is the order on the card; textsOf() lists the same texts in
    // the same order.
    auto line = [&](const QFont &font, const QColor &pen, const QString &text, int height) {
        painter.setFont(font);
        painter.setPen(pen);
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textWidth);
        painter.drawText(QRect(left, y, textWidth, height), Qt::AlignLeft | Qt::AlignVCenter,
                         shown);
        y += height;
    };
    QFont title = body;
    title.setWeight(QFont::DemiBold);
    line(title, ink, item.title, m_line);
    line(small, muted, timesOf(item), m_smallLine);
    if (!item.subtitle.isEmpty())
        line(small, ink, item.subtitle, m_smallLine);
    const QList<AssetActivityTimeline::AddressLine> lines = linesOf(item);
    // The places are needed only to look up address.place below, so they are not built for a card
    // without address lines.
    const QList<AssetActivityLocation> places
        = lines.isEmpty() ? QList<AssetActivityLocation>() : item.locations();
    QFont label = small;
    label.setWeight(QFont::DemiBold);
    for (int i = 0; i < lines.size(); ++i) {
        const AssetActivityTimeline::AddressLine &address = lines[i];
        // A station line has no label; its icon takes the label's place, and the text is indented
        // by the small line's height plus 2.
        if (address.station) {
            paintCVIcon(painter, QRectF(left, y + 1, m_smallLine - 2, m_smallLine - 2),
                        u"local_gas_station"_s, colour, m_smallLine - 2);
            painter.setFont(small);
            painter.setPen(ink);
            const int indent = m_smallLine + 2;
            painter.drawText(
                QRect(left + indent, y, textWidth - indent, m_smallLine),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(address.text, Qt::ElideRight, textWidth - indent));
            y += m_smallLine;
            continue;
        }
        painter.setFont(label);
        painter.setPen(ink);
        const int labelWidth = QFontMetrics(label).horizontalAdvance(address.label);
        painter.drawText(QRect(left, y, labelWidth, m_smallLine), Qt::AlignLeft | Qt::AlignVCenter,
                         address.label);
        painter.setFont(small);
        painter.setPen(muted);
        // The address gets what the label leaves, down to nothing when the label alone fills the
        // line.
        const int rest = std::max(0, textWidth - labelWidth);
        painter.drawText(QRect(left + labelWidth, y, rest, m_smallLine),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(small).elidedText(address.text, Qt::ElideRight, rest));
        y += m_smallLine;
        // A refuel place whose station line did not come keeps its room.
        if (item.kind == AssetActivityKind::refuel && (i == 0 || !lines[i - 1].station)
            && places.at(address.place).stationLookup)
            y += m_smallLine;
    }
    if (hasStatus(item)) {
        QFont pill = small;
        pill.setWeight(QFont::DemiBold);
        // A font is sized either in pixels or in points, and pixelSize() is -1 for the latter. The
        // pixel branch rounds down, 13 becoming 11, and stops at 1 because a pixel size of 0 is
        // not valid.
        if (pill.pixelSize() > 0)
            pill.setPixelSize(std::max(1, int(pill.pixelSize() * 0.9)));
        else
            pill.setPointSizeF(pill.pointSizeF() * 0.9);
        const QFontMetrics metrics(pill);
        // The 12 pixels are the pill's side margins, 6 left and 6 right, added back to the box
        // below.
        const QString text = metrics.elidedText(*item.status, Qt::ElideRight, textWidth - 12);
        const QRectF box(left, y + 3, metrics.horizontalAdvance(text) + 12, m_smallLine);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CV::withAlpha(colour, 0.14));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setFont(pill);
        painter.setPen(colour);
        painter.drawText(box, Qt::AlignCenter, text);
        y += m_smallLine + 6;
    }
    for (const QString &note : AssetActivityTimeline::notes(item))
        line(small, muted, note, m_smallLine);
    if (opens)
        paintCVIcon(painter,
                    QRectF(card.right() - kPadding - kChevron, card.center().y() - kChevron / 2.0,
                           kChevron, kChevron),
                    u"chevron_right"_s, muted, kChevron);
}

// Returns the card under a point, or null for a day header, the time column, a gap or the area
// past the end. The pointer goes into m_entries and holds only until the next relayout().
const AssetActivityTimelineView::Entry *
AssetActivityTimelineView::entryAt(const QPoint &point) const
{
    // The bottom edge is exclusive: a card at top 30 with height 56 covers 30 to 85. At 86 the
    // search moves on to the next entry, whose top of 94 lies below the point, so nothing is hit.
    auto it
        = std::lower_bound(m_entries.cbegin(), m_entries.cend(), point.y(),
                           [](const Entry &entry, int y) { return entry.top + entry.height <= y; });
    if (it == m_entries.cend() || it->top > point.y() || it->type != Entry::Type::card
        || point.x() < kCardLeft)
        return nullptr;
    return &*it;
}

void AssetActivityTimelineView::mousePressEvent(QMouseEvent *event)
{
    const Entry *entry = entryAt(event->position().toPoint());
    // The base class ignores the presses not used here, which lets them reach the parent widget.
    // No entries exist without a timeline, so a found entry implies one.
    if (!entry || event->button() != Qt::LeftButton
        || !AssetActivityTimeline::opens(m_timeline->item(entry->row))) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Nothing touches the entry after the signal, so a receiver may call setContent() and replace
    // the list.
    Q_EMIT rowPressed(entry->row);
}

void AssetActivityTimelineView::mouseMoveEvent(QMouseEvent *event)
{
    const Entry *entry = entryAt(event->position().toPoint());
    const bool opens = entry && AssetActivityTimeline::opens(m_timeline->item(entry->row));
    setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

bool AssetActivityTimelineView::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const Entry *entry = entryAt(help->pos());
    if (!entry) {
        // Hides a tooltip left over from another card when the pointer rests where there is none.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // textsOf() returns the texts before they are elided, so the tooltip shows what the card had
    // to cut.
    QToolTip::showText(
        help->globalPos(),
        textsOf(u"asset-activity-item-"_s + m_timeline->item(entry->row).id).join(u'\n'), this);
    return true;
}

QStringList AssetActivityTimelineView::identifiers() const
{
    QStringList ids;
    for (const Entry &entry : m_entries) {
        const AssetActivityItem &item = m_timeline->item(entry.row);
        if (entry.type == Entry::Type::day) {
            ids.append(u"asset-activity-day-"_s + item.id);
            continue;
        }
        ids.append(u"asset-activity-item-"_s + item.id);
        // A station line gets no identifier of its own; textsOf() returns it under the address of
        // the same place.
        for (const AssetActivityTimeline::AddressLine &line : linesOf(item))
            if (!line.station)
                ids.append(u"asset-activity-address-%1-%2"_s.arg(item.id).arg(line.place));
    }
    return ids;
}

QRect AssetActivityTimelineView::rectOf(const QString &identifier) const
{
    for (const Entry &entry : m_entries) {
        // A day header and the card after it carry the same row id, so only the prefix tells them
        // apart.
        const QString id = m_timeline->item(entry.row).id;
        const bool day = entry.type == Entry::Type::day;
        // A day header spans the full width, while a card's rectangle leaves out the time column.
        if (identifier == (day ? u"asset-activity-day-"_s : u"asset-activity-item-"_s) + id)
            return QRect(day ? 0 : kCardLeft, entry.top, width() - (day ? 0 : kCardLeft),
                         entry.height);
    }
    return {};
}

QStringList AssetActivityTimelineView::textsOf(const QString &identifier) const
{
    for (const Entry &entry : m_entries) {
        const AssetActivityItem &item = m_timeline->item(entry.row);
        if (entry.type == Entry::Type::day) {
            if (identifier != u"asset-activity-day-"_s + item.id)
                continue;
            for (const AssetActivityTimeline::Row &row : m_timeline->rows())
                if (row.index == entry.row)
                    return {row.dayHeader.value_or(QString())};
            return {};
        }
        const QString prefix = u"asset-activity-address-"_s + item.id + u'-';
        const QList<AssetActivityTimeline::AddressLine> lines = linesOf(item);
        if (identifier.startsWith(prefix)) {
            QStringList texts;
            // One place may yield two texts, the station's and the address with its label.
            for (const AssetActivityTimeline::AddressLine &line : lines)
                if (identifier == prefix + QString::number(line.place))
                    texts.append(line.station ? line.text : line.label + line.text);
            return texts;
        }
        if (identifier != u"asset-activity-item-"_s + item.id)
            continue;
        QStringList texts {item.title, timesOf(item)};
        if (!item.subtitle.isEmpty())
            texts.append(item.subtitle);
        for (const AssetActivityTimeline::AddressLine &line : lines)
            texts.append(line.station ? line.text : line.label + line.text);
        if (hasStatus(item))
            texts.append(*item.status);
        texts.append(AssetActivityTimeline::notes(item));
        return texts;
    }
    return {};
}
