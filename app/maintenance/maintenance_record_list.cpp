/*
 * A scrolling list that paints its rows itself: records, an optional heading, upcoming services,
 * and a footer. setContent stores the data, and rebuildRows turns it into rows with ready-made
 * texts and fixed tops and heights in content coordinates. Painting, hit testing and the rectangle
 * methods subtract or add the scroll value to move between content and viewport. The row heights
 * and the paint methods describe the same layout twice, so they have to change together. Clicks
 * leave through callbacks, and the list never changes its own content.
 */
#include "app/maintenance/maintenance_record_list.h"

#include "app/maintenance/data/maintenance_menu.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

constexpr int kPadding = 12;
constexpr int kLine = 20;
constexpr int kSmallLine = 17;
constexpr int kHeadingHeight = 36;
constexpr int kMenuButton = 32;

const QColor kAmber = QColor::fromRgba(0xFFB9770E);
const QColor kRed = QColor::fromRgba(0xFFC0392B);

QString trimmedText(const MaintenanceValue &value)
{
    return maintenanceText(value).trimmed();
}

// -1 red, 0 amber, 1 muted: the colour of an upcoming row's due pill.
int dueTone(const MaintenanceValue &remaining)
{
    // The value may be a number or text that holds one: "-3" gives red, "0" amber, "12" muted.
    // Text that doesn't parse, empty text included, counts as muted, so a missing value raises no
    // alarm.
    bool ok = false;
    const double number
        = remaining.isNumber() ? remaining.toReal() : maintenanceText(remaining).toDouble(&ok);
    if (!remaining.isNumber() && !ok)
        return 1;
    if (number < 0)
        return -1;
    return number == 0 ? 0 : 1;
}

} // namespace

MaintenanceRecordList::MaintenanceRecordList(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("maintenance-record-list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Move events must arrive without a pressed button for the hover tint and the cursor to work.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
}

void MaintenanceRecordList::setContent(Content content, const QString &key)
{
    // Read before the rows change: rebuildRows sets a new scroll range, and a shorter list would
    // clamp the value and lose the old position.
    const QPoint at(0, verticalScrollBar()->value());
    const QString shown = std::exchange(m_key, key);
    m_content = std::move(content);
    rebuildRows();
    // Runs after rebuildRows so that the scroll range already fits the new content. It gets the
    // key and position being left and the key now on show.
    m_scrolls.change(*this, shown, at, key);
    viewport()->update();
}

void MaintenanceRecordList::rebuildRows()
{
    m_rows.clear();
    // Two more than the entries: one for the heading and one for the footer.
    m_rows.reserve(std::size_t(m_content.records.size() + m_content.upcoming.size() + 2));
    const MaintenanceBootstrap *bootstrap = m_content.bootstrap ? &*m_content.bootstrap : nullptr;
    // Runs down the content as rows are added. Tops therefore ascend, which the binary search in
    // rowAt depends on.
    int top = 0;
    for (int i = 0; i < m_content.records.size(); ++i) {
        const MaintenanceRecord &record = m_content.records.at(i);
        Row row {Kind::record, i, top, 0, {}, {}, {}, {}, {}, {}, 0};
        row.topLine = maintenanceDisplayId(record.section, record.id);
        row.status = record.status;
        if (record.section == MaintenanceSection::service && !record.status.isEmpty())
            row.status = maintenanceServiceStatus(record.data, record.status);
        row.title = record.title;
        // Line breaks and runs of spaces become single spaces, since the row has room for exactly
        // one subtitle line.
        row.subtitle = record.subtitle.simplified();
        row.metadata = maintenanceRecordMetadata(record, bootstrap).join(QStringLiteral("  ·  "));
        // Must match the steps in paintRecord: 24 + 17 + 20 = 61 for the id and title, 78 with a
        // subtitle, and 97 with metadata as well.
        row.height = kPadding * 2 + kSmallLine + kLine + (row.subtitle.isEmpty() ? 0 : kSmallLine)
            + (row.metadata.isEmpty() ? 0 : kSmallLine + 2);
        // The extra pixel is the divider below the row; it belongs to no row.
        top += row.height + 1;
        m_rows.push_back(std::move(row));
    }
    // The heading separates the two groups, so it is left out when either one is empty.
    if (!m_content.records.isEmpty() && !m_content.upcoming.isEmpty()) {
        m_rows.push_back({Kind::heading, 0, top, kHeadingHeight, {}, {}, {}, {}, {}, {}, 0});
        top += kHeadingHeight + 1;
    }
    for (int i = 0; i < m_content.upcoming.size(); ++i) {
        const MaintenanceValue &entry = m_content.upcoming.at(i);
        Row row {Kind::upcoming, i, top, 0, {}, {}, {}, {}, {}, {}, 0};
        row.title = trimmedText(entry[u"rule_name"]);
        if (row.title.isEmpty())
            row.title = QStringLiteral("Maintenance rule");
        QString asset = trimmedText(entry[u"asset_reference"]);
        // The entry's own reference comes first; the label looked up by asset id is used only when
        // that is blank and the bootstrap data is there.
        if (asset.isEmpty() && bootstrap)
            asset = maintenanceChoiceLabel(entry[u"asset_id"], bootstrap->assets, {});
        QStringList parts;
        // Empty parts are dropped before joining, so the separator never stands at an end or twice
        // in a row.
        for (const QString &part : {trimmedText(entry[u"interval_label"]), asset}) {
            if (!part.isEmpty())
                parts.append(part);
        }
        row.subtitle = parts.join(QStringLiteral(" · "));
        row.due = trimmedText(entry[u"text"]);
        row.dueTone = dueTone(entry[u"remaining"]);
        // Must match paintUpcoming: 24 + 22 + 20 = 66, then 17 for a subtitle and 26 for the due
        // pill, so 109 with both.
        row.height = kPadding * 2 + 22 + kLine + (row.subtitle.isEmpty() ? 0 : kSmallLine)
            + (row.due.isEmpty() ? 0 : 26);
        top += row.height + 1;
        m_rows.push_back(std::move(row));
    }
    const int footer = maintenanceListFooterHeight(m_content.footer);
    // The footer is added even to an empty list and has to stay last, because loadMoreRect takes
    // the last row for it.
    m_rows.push_back({Kind::footer, 0, top, footer, {}, {}, {}, {}, {}, {}, 0});
    m_totalHeight = top + footer;
    updateScrollBar();
}

void MaintenanceRecordList::updateScrollBar()
{
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content 1000 high in a viewport of 400 scrolls up to 600. Content that fits gives a range of
    // 0, and the bar disappears.
    verticalScrollBar()->setRange(0, std::max(0, m_totalHeight - viewport()->height()));
}

void MaintenanceRecordList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Rows needn't be rebuilt here: their heights don't depend on the width, as long texts are cut
    // short instead of wrapped.
    updateScrollBar();
}

void MaintenanceRecordList::scrollContentsBy(int, int)
{
    // There are no child widgets to move. Rows are painted relative to the scroll value, so a
    // repaint is enough.
    viewport()->update();
}

int MaintenanceRecordList::rowAt(int y) const
{
    const int contentY = y + verticalScrollBar()->value();
    // Finds the first row that starts below the point; the one before it is the candidate. With
    // rows at 0 and 79, the first 78 high, content y 80 gives row 1.
    const auto found = std::upper_bound(m_rows.begin(), m_rows.end(), contentY,
                                        [](int value, const Row &row) { return value < row.top; });
    if (found == m_rows.begin())
        return -1;
    const Row &row = *std::prev(found);
    // The point is on the divider or below the last row: in the same example, y 78 is on neither
    // row.
    if (contentY >= row.top + row.height)
        return -1;
    return int(std::distance(m_rows.begin(), found)) - 1;
}

QRect MaintenanceRecordList::recordRect(const QString &id) const
{
    // The result is in viewport coordinates and may lie outside the visible part. An unknown id
    // gives an empty rectangle, which revealRecord takes as nothing to do.
    for (const Row &row : m_rows) {
        if (row.kind == Kind::record && m_content.records.at(row.index).id == id)
            return {0, row.top - verticalScrollBar()->value(), viewport()->width(), row.height};
    }
    return {};
}

void MaintenanceRecordList::revealRecord(const QString &id, bool leading)
{
    const QRect rect = recordRect(id);
    if (rect.isEmpty())
        return;
    const int value = verticalScrollBar()->value();
    // With `leading`, only a row cut off at the top is moved, up to the top edge. Without it, only
    // one past the bottom: a row from 380 to 439 in a viewport of 400 scrolls by 40, so its last
    // pixel lands on 399.
    if (leading && rect.top() < 0)
        verticalScrollBar()->setValue(value + rect.top());
    else if (!leading && rect.bottom() > viewport()->height())
        verticalScrollBar()->setValue(value + rect.bottom() - viewport()->height() + 1);
}

QRect MaintenanceRecordList::loadMoreRect() const
{
    // Before the first setContent there are no rows, not even a footer.
    if (m_rows.empty())
        return {};
    const Row &footer = m_rows.back();
    return maintenanceLoadMoreRect(
        QRect(0, footer.top - verticalScrollBar()->value(), viewport()->width(), footer.height),
        m_content.footer);
}

QRect MaintenanceRecordList::upcomingMenuRect(int upcomingIndex) const
{
    for (const Row &row : m_rows) {
        if (row.kind == Kind::upcoming && row.index == upcomingIndex)
            return {viewport()->width() - kMenuButton - 8,
                    row.top - verticalScrollBar()->value() + kPadding, kMenuButton, kMenuButton};
    }
    return {};
}

void MaintenanceRecordList::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), CV::cardColour(this));
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Starts at the row under the top edge, so rows scrolled away aren't drawn. When no row is
    // there, it starts from the first.
    int first = std::max(0, rowAt(0));
    for (std::size_t i = std::size_t(first); i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        const int top = row.top - scroll;
        // Tops ascend, so no later row can be visible either.
        if (top > height)
            break;
        const QRect rect(0, top, viewport()->width(), row.height);
        switch (row.kind) {
        case Kind::record:
            paintRecord(painter, row, rect);
            break;
        case Kind::heading:
            paintHeading(painter, rect);
            break;
        case Kind::upcoming:
            paintUpcoming(painter, row, rect);
            break;
        case Kind::footer:
            paintMaintenanceListFooter(painter, this, rect, m_content.footer);
            break;
        }
        // Fills the pixel that rebuildRows left between rows. The footer is last and needs none.
        if (row.kind != Kind::footer)
            painter.fillRect(QRect(0, rect.bottom() + 1, rect.width(), 1), CV::border(this));
    }
    // Drawn last and at a fixed place, so it lies over the rows and doesn't scroll with them.
    if (m_content.loading)
        paintMaintenanceLoadingBar(painter, viewport()->width());
}

void MaintenanceRecordList::paintRecord(QPainter &painter, const Row &row, const QRect &rect) const
{
    const MaintenanceRecord &record = m_content.records.at(row.index);
    const bool selected = m_content.selectedId == record.id;
    // Selection comes before hover, so a selected row looks the same with the pointer on it.
    if (selected) {
        painter.fillRect(rect, CV::withAlpha(CV::brand(), 0.09));
        painter.fillRect(QRect(rect.left(), rect.top(), 3, rect.height()), CV::brand());
    } else if (m_hovered >= 0 && &m_rows[std::size_t(m_hovered)] == &row) {
        painter.fillRect(rect, CV::withAlpha(CV::ink(this), 0.03));
    }
    const int left = rect.left() + 16;
    const int right = rect.right() - 14;
    int y = rect.top() + kPadding;
    CVTextStyle small = CV::small(this);
    small.size = 12;
    painter.setFont(small.font());
    painter.setPen(CV::muted(this));
    painter.drawText(QRect(left, y, right - left, kSmallLine), Qt::AlignLeft | Qt::AlignVCenter,
                     row.topLine);
    if (!row.status.isEmpty()) {
        // Measured first because the pill is aligned to the right edge and its width depends on
        // the text.
        const QSizeF pill = MaintenanceStatus::measure(this, row.status);
        MaintenanceStatus::paint(painter, this, QPointF(right - pill.width(), y - 2), row.status);
    }
    y += kSmallLine;
    CVTextStyle body = CV::body(this);
    body.size = 14;
    body.weight = 600;
    painter.setFont(body.font());
    painter.setPen(CV::ink(this));
    const QFontMetrics titleMetrics(body.font());
    painter.drawText(QRect(left, y, right - left, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(row.title, Qt::ElideRight, right - left));
    y += kLine;
    painter.setFont(small.font());
    const QFontMetrics smallMetrics(small.font());
    painter.setPen(CV::muted(this));
    if (!row.subtitle.isEmpty()) {
        painter.drawText(QRect(left, y, right - left, kSmallLine), Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(row.subtitle, Qt::ElideRight, right - left));
        y += kSmallLine;
    }
    // This line has a smaller font and sits 2 pixels lower, which is the 2 added to the height in
    // rebuildRows.
    if (!row.metadata.isEmpty()) {
        small.size = 11.5;
        painter.setFont(small.font());
        painter.drawText(
            QRect(left, y + 2, right - left, kSmallLine), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(small.font()).elidedText(row.metadata, Qt::ElideRight, right - left));
    }
    // An action in flight on the record.
    if (m_content.busy.contains(record.id))
        painter.fillRect(QRect(rect.left(), rect.bottom() - 1, rect.width(), 2), CV::brand());
}

void MaintenanceRecordList::paintHeading(QPainter &painter, const QRect &rect) const
{
    painter.fillRect(rect, CV::field(this));
    paintCVIcon(painter, QRectF(rect.left() + 14, rect.center().y() - 9, 18, 18),
                QStringLiteral("schedule"), kAmber, 18);
    CVTextStyle body = CV::body(this);
    body.size = 13;
    body.weight = 700;
    painter.setFont(body.font());
    painter.setPen(CV::ink(this));
    const QString heading = QStringLiteral("Coming up");
    // The heading's measured width places the caption, which starts 12 pixels after it and is cut
    // to the space left.
    const int headingWidth = QFontMetrics(body.font()).horizontalAdvance(heading);
    painter.drawText(QRect(rect.left() + 40, rect.top(), headingWidth + 4, rect.height()),
                     Qt::AlignVCenter, heading);
    CVTextStyle small = CV::small(this);
    small.size = 12;
    painter.setFont(small.font());
    painter.setPen(CV::muted(this));
    const int left = rect.left() + 52 + headingWidth;
    painter.drawText(
        QRect(left, rect.top(), rect.right() - left - 8, rect.height()), Qt::AlignVCenter,
        QFontMetrics(small.font())
            .elidedText(QStringLiteral("Next services from maintenance rules, not raised yet"),
                        Qt::ElideRight, rect.right() - left - 8));
}

void MaintenanceRecordList::paintUpcoming(QPainter &painter, const Row &row,
                                          const QRect &rect) const
{
    painter.fillRect(rect, CV::withAlpha(kAmber, 0.035));
    painter.fillRect(QRect(rect.left(), rect.top(), 3, rect.height()), CV::withAlpha(kAmber, 0.45));
    const int left = rect.left() + 16;
    // Keeps the column of the menu button free over the full height, so texts are cut before they
    // reach it, whether or not the button is drawn.
    const int right = rect.right() - kMenuButton - 16;
    int y = rect.top() + kPadding;
    CVTextStyle pill = CV::small(this);
    pill.size = 11.5;
    pill.weight = 700;
    painter.setFont(pill.font());
    const QString comingUp = QStringLiteral("Coming up");
    // The 30 covers 22 before the text, for the icon and its margins, and 8 after it.
    const int pillWidth = QFontMetrics(pill.font()).horizontalAdvance(comingUp) + 30;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::withAlpha(kAmber, 0.12));
    painter.drawRoundedRect(QRectF(left, y, pillWidth, 20), 10, 10);
    paintCVIcon(painter, QRectF(left + 6, y + 3, 14, 14), QStringLiteral("schedule"), kAmber, 14);
    painter.setPen(kAmber);
    painter.drawText(QRect(left + 22, y, pillWidth - 24, 20), Qt::AlignVCenter, comingUp);
    y += 22;
    CVTextStyle body = CV::body(this);
    body.size = 14;
    body.weight = 600;
    painter.setFont(body.font());
    painter.setPen(CV::ink(this));
    painter.drawText(QRect(left, y, right - left, kLine), Qt::AlignVCenter,
                     QFontMetrics(body.font()).elidedText(row.title, Qt::ElideRight, right - left));
    y += kLine;
    CVTextStyle small = CV::small(this);
    small.size = 12;
    painter.setFont(small.font());
    if (!row.subtitle.isEmpty()) {
        painter.setPen(CV::muted(this));
        painter.drawText(
            QRect(left, y, right - left, kSmallLine), Qt::AlignVCenter,
            QFontMetrics(small.font()).elidedText(row.subtitle, Qt::ElideRight, right - left));
        y += kSmallLine;
    }
    if (!row.due.isEmpty()) {
        // Tint, icon and text share one colour, so the due tone is decided only here: red for
        // overdue, amber for due now, muted for the rest.
        const QColor tone = row.dueTone < 0 ? kRed : row.dueTone == 0 ? kAmber : CV::muted(this);
        painter.setFont(pill.font());
        const int width = QFontMetrics(pill.font()).horizontalAdvance(row.due) + 30;
        painter.setPen(Qt::NoPen);
        painter.setBrush(CV::withAlpha(tone, 0.12));
        // 4 above, 20 for the pill and 2 below make up the 26 that rebuildRows reserves.
        painter.drawRoundedRect(QRectF(left, y + 4, width, 20), 10, 10);
        paintCVIcon(painter, QRectF(left + 6, y + 7, 14, 14), QStringLiteral("event"), tone, 14);
        painter.setPen(tone);
        painter.drawText(QRect(left + 22, y + 4, width - 24, 20), Qt::AlignVCenter, row.due);
    }
    // Called for each visible upcoming row on every repaint, so the callback has to be quick and
    // free of side effects. Without entries no button is drawn.
    if (upcomingMenu && !upcomingMenu(m_content.upcoming.at(row.index)).isEmpty()) {
        const QRect button(rect.right() - kMenuButton - 8, rect.top() + kPadding, kMenuButton,
                           kMenuButton);
        paintCVIcon(painter, QRectF(button), QStringLiteral("more_horiz"), CV::muted(this), 20);
    }
}

void MaintenanceRecordList::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Tested before the rows because the button lies inside the footer, which is a row as well.
    if (loadMoreRect().contains(at)) {
        if (onLoadMore)
            onLoadMore();
        return;
    }
    const int index = rowAt(at.y());
    // Presses on a divider or below the content do nothing.
    if (index < 0)
        return;
    const Row &row = m_rows[std::size_t(index)];
    if (row.kind == Kind::record && onOpen) {
        onOpen(m_content.records.at(row.index).id);
        return;
    }
    // Unlike a record, an upcoming row doesn't open as a whole; only its menu button reacts. The
    // menu takes global coordinates, hence the mapping from the viewport.
    if (row.kind == Kind::upcoming && upcomingMenuRect(row.index).contains(at))
        openUpcomingMenu(row.index,
                         viewport()->mapToGlobal(upcomingMenuRect(row.index).bottomLeft()));
}

void MaintenanceRecordList::openUpcomingMenu(int index, const QPoint &at)
{
    if (!upcomingMenu)
        return;
    // Asks for the entries again instead of keeping those from painting, so the menu fits the
    // state at the time of the click.
    showMaintenanceMenu(this, upcomingMenu(m_content.upcoming.at(index)), at,
                        QStringLiteral("maintenance-service-upcoming-menu"));
}

bool MaintenanceRecordList::viewportEvent(QEvent *event)
{
    // Tooltip events for the painted area arrive at the viewport, so they are caught here, and
    // their position is already in viewport coordinates. Other events must reach the base class,
    // which passes on painting and mouse input.
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    const QPoint at = static_cast<QHelpEvent *>(event)->pos();
    const int index = rowAt(at.y());
    const bool overMenu = index >= 0 && m_rows.at(std::size_t(index)).kind == Kind::upcoming
        && upcomingMenuRect(m_rows.at(std::size_t(index)).index).contains(at);
    if (overMenu)
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           QStringLiteral("Coming up actions"), viewport());
    else
        QToolTip::hideText();
    return true;
}

void MaintenanceRecordList::mouseMoveEvent(QMouseEvent *event)
{
    const int index = rowAt(event->position().toPoint().y());
    // Repaints only when the pointer enters another row, not on every move.
    if (index != m_hovered) {
        m_hovered = index;
        viewport()->update();
    }
    // The hand cursor marks records and the load-more button; headings and upcoming rows keep the
    // arrow.
    const bool clickable = (index >= 0 && m_rows[std::size_t(index)].kind == Kind::record)
        || loadMoreRect().contains(event->position().toPoint());
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MaintenanceRecordList::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    // No move event follows once the pointer is outside, so the last tint would stay without this
    // reset.
    m_hovered = -1;
    viewport()->update();
}
