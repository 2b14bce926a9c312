/*
 * Paints a scrolling table of raised notifications, coming-up services and a footer onto one
 * viewport, with no child widget per row. New content and resizes go through relayout(), which
 * turns the content into rows with a top and a height and sets the scroll ranges. paintEvent()
 * draws the rows in view, then the header over them, and while drawing collects spots: rectangles
 * with a tooltip and an action. The mouse and tooltip handlers search those spots, so what reacts
 * is what the last paint laid out. User actions leave through callbacks that may be unset and are
 * tested before use.
 */
#include "app/maintenance/service/maintenance_service_table.h"

#include "app/maintenance/data/maintenance_menu.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/service/maintenance_service_cells.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Sizes are rounded to whole pixels, halves upwards, so 11.5 gives the same 12 pixels as 12, and
// 10.5 gives 11. The floor of 1 is there because Qt refuses a pixel size of zero or less.
QFont fontOf(const QFont &base, double size, int weight)
{
    QFont font = base;
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// One part of a cell, stacked with the others and centred as a block.
struct Piece
{
    QString text;
    QFont font;
    QColor colour;
    // The most lines the text may wrap to; wrapped() elides the last one if text is left over.
    // Pills and tags do not read it.
    int lines = 1;
    QString tooltip;
    // Run on a left click inside the painted text or pill. A piece with neither an action nor a
    // tooltip leaves no spot, so the click reaches what lies beneath, which in a notification row
    // is the spot that selects it.
    std::function<void()> action;
    // Beside plain text an icon takes 18 pixels off the width, 14 for itself and 4 of gap. A pill
    // hands its leading icon to paintServicePill() and does not read leadingColour; a tag draws no
    // icon.
    QString leadingIcon;
    QColor leadingColour;
    QString trailingIcon;
    QColor trailingColour;
    // Belongs to the trailing icon alone, which gets a spot of its own; `tooltip` covers the text.
    QString trailingTooltip;
    // Painted as a pill or a bordered tag instead of plain text.
    bool pill = false;
    // pieceHeight() and paint() both test `pill` first, so a piece with both flags set is measured
    // and drawn as a pill.
    bool tag = false;
};

// `text` broken into at most `lines` lines of `width`, the last elided.
QStringList wrapped(const QString &text, const QFont &font, double width, int lines)
{
    QStringList out;
    // Happens when a column is no wider than the room its icons take. pieceHeight() still counts
    // the empty result as one line.
    if (width <= 0)
        return out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line holds no text until it has a width, so textLength() may be read only after
        // this.
        line.setLineWidth(width);
        const bool last = i == lines - 1;
        // Text remains after the last permitted line. The elided string is cut from everything
        // still left, not from this line's share, so the ellipsis falls where the width runs out.
        // With two lines allowed, the first stays as laid out and the second carries the whole
        // rest, shortened; simplified() turns its line breaks into blanks.
        if (last && line.textStart() + line.textLength() < text.size()) {
            out.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(),
                                                      Qt::ElideRight, width));
            break;
        }
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

// Has to agree with CellPainter::paint(): stack() centres the block by these heights and hands
// each one to paint() as its box. A change to padding, icon room or wrapping width in one place
// belongs in the other too, or the pieces overlap or drift apart.
double pieceHeight(const Piece &piece, double width)
{
    if (piece.pill)
        return measureServicePill(piece.text, width).height();
    const double lineHeight = QFontMetricsF(piece.font).height();
    if (piece.tag)
        return lineHeight + 6;
    const double iconRoom
        = (piece.leadingIcon.isEmpty() ? 0 : 18) + (piece.trailingIcon.isEmpty() ? 0 : 18);
    // Counts at least one line, so a piece without room for text keeps its place in the stack.
    // With a line height of 15, text that wraps to two lines takes 30.
    return lineHeight
        * std::max<qsizetype>(
               1, wrapped(piece.text, piece.font, width - iconRoom, piece.lines).size());
}

} // namespace

MaintenanceServiceTable::MaintenanceServiceTable(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("maintenance-service-rows"));
    horizontalScrollBar()->setObjectName(QStringLiteral("maintenance-service-horizontal-scroll"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent() could
    // not change the cursor on hover.
    viewport()->setMouseTracking(true);
    // A step of 30 degrees every 50 ms makes a full turn in 12 ticks, or 600 ms. setContent()
    // starts and stops the timer according to the busy ids, so an idle table is not repainted
    // twenty times a second.
    m_spin.setInterval(50);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        viewport()->update();
    });
}

void MaintenanceServiceTable::setContent(Content content, const QString &key)
{
    // Read before relayout(), because new scroll ranges clamp the current values and the old
    // position would be lost.
    const QPoint at(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Stores the new key and keeps the old one, so m_scrolls is told which content the saved
    // position belonged to.
    const QString shown = std::exchange(m_key, key);
    m_content = std::move(content);
    // A running timer is left alone: start() would restart its interval, and a quick run of
    // updates could hold the spinner still.
    if (m_content.busy.isEmpty())
        m_spin.stop();
    else if (!m_spin.isActive())
        m_spin.start();
    relayout();
    // Has to follow relayout(): a scroll value set while the old ranges were in force would be
    // clamped to them.
    m_scrolls.change(*this, shown, at, key);
    viewport()->update();
}

// Shared by notification and upcoming rows whatever their cells hold, and rounded up to whole
// pixels: a scale of 1.1 gives 70.4, so 71. Cell contents are not measured for it; stack() copes
// with a block that is too tall.
int MaintenanceServiceTable::rowHeight() const
{
    const double scale = CV::layoutScale(font());
    return int(std::ceil(64 * scale));
}

// The data columns plus the menu column, but no less than the viewport, so the header and the row
// backgrounds fill a wide window. When the columns fit, the horizontal range in relayout() comes
// out as zero.
int MaintenanceServiceTable::contentWidth() const
{
    double shown = kServiceActionWidth;
    for (const ServiceColumnWidth &c : m_columns)
        shown += c.width;
    return std::max(viewport()->width(), int(std::ceil(shown)));
}

// Rebuilds the rows from the top down without gaps, so their tops rise in order, which the binary
// search in rowAt() relies on. With a row height of 64, two notifications and one upcoming entry
// give tops 0 and 64, the heading at 128, the entry at 180 and the footer at 244. It has to run
// after each change of content or viewport size.
void MaintenanceServiceTable::relayout()
{
    // The menu column is not one of m_columns: its fixed width comes off first, and the row
    // painters put it after the last data column.
    m_columns = serviceColumnsFor(viewport()->width() - kServiceActionWidth);
    m_rows.clear();
    int top = 0;
    const int height = rowHeight();
    for (int i = 0; i < m_content.notifications.size(); ++i) {
        m_rows.push_back({Kind::record, i, top, height});
        top += height;
    }
    // The heading parts two groups, so it is left out when either is empty; upcoming rows on their
    // own start at the top.
    if (!m_content.upcoming.isEmpty() && !m_content.notifications.isEmpty()) {
        m_rows.push_back({Kind::heading, 0, top, 52});
        top += 52;
    }
    for (int i = 0; i < m_content.upcoming.size(); ++i) {
        m_rows.push_back({Kind::upcoming, i, top, height});
        top += height;
    }
    const int footer = maintenanceListFooterHeight(m_content.footer);
    // Added even when both lists are empty, and added last: loadMoreRect() takes the final row to
    // be the footer.
    m_rows.push_back({Kind::footer, 0, top, footer});
    top += footer;
    m_rowsHeight = top;
    // The header and its one-pixel divider stay put while the rows move, so they come off the
    // height available for scrolling. Content of 900 in a space of 500 gives a range of 0 to 400.
    const int rowsViewport = viewport()->height() - headerHeight() - 1;
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - rowsViewport));
    verticalScrollBar()->setPageStep(std::max(1, rowsViewport));
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setSingleStep(24);
}

void MaintenanceServiceTable::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The choice of columns depends on the viewport width and the scroll ranges on both
    // dimensions, so a repaint alone would leave them stale.
    relayout();
}

void MaintenanceServiceTable::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting pixels: the header does not follow vertical
    // scrolling nor the footer horizontal scrolling, and the spots must be collected again at the
    // new offset.
    viewport()->update();
}

// Lets the reminder cells find out which columns were dropped at this width, so they can carry
// that text themselves.
bool MaintenanceServiceTable::shows(ServiceColumn column) const
{
    return std::any_of(m_columns.cbegin(), m_columns.cend(),
                       [column](const ServiceColumnWidth &c) { return c.column == column; });
}

// In content coordinates, before horizontal scrolling. A column that is not shown gives -1, since
// 0 is the real position of the first one.
double MaintenanceServiceTable::columnLeft(ServiceColumn column) const
{
    double left = 0;
    for (const ServiceColumnWidth &c : m_columns) {
        if (c.column == column)
            return left;
        left += c.width;
    }
    return -1;
}

int MaintenanceServiceTable::rowAt(int viewportY) const
{
    // From viewport to content coordinates: the header and its divider come off and the scroll
    // offset goes on.
    const int y = viewportY - headerHeight() - 1 + verticalScrollBar()->value();
    // Finds the first row that starts below y; the one before it is the candidate. With tops 0, 64
    // and 128, y = 70 stops at 128 and yields index 1, and so does y = 64, because a row owns its
    // top edge but not its bottom one.
    const auto it = std::upper_bound(m_rows.cbegin(), m_rows.cend(), y,
                                     [](int value, const Row &row) { return value < row.top; });
    // y lies above the first row, for instance over the header while the table is not scrolled.
    if (it == m_rows.cbegin())
        return -1;
    const Row &row = *(it - 1);
    return y < row.top + row.height ? int(it - 1 - m_rows.cbegin()) : -1;
}

// In viewport coordinates, so the rectangle may lie outside the visible part. Upcoming rows are
// not searched, and an id without a notification row gives an empty rectangle.
QRect MaintenanceServiceTable::recordRect(const QString &id) const
{
    // The kind is tested before the index is used: in an upcoming row the index points into the
    // other list, and in the heading and footer it is just 0, so at() could run past the end.
    for (const Row &row : m_rows)
        if (row.kind == Kind::record && m_content.notifications.at(row.index).id == id)
            return QRect(-horizontalScrollBar()->value(),
                         headerHeight() + 1 + row.top - verticalScrollBar()->value(),
                         contentWidth(), row.height);
    return {};
}

// In viewport coordinates with horizontal scrolling taken off, ready to be used as a spot. A
// column that is not shown gives an empty rectangle.
QRect MaintenanceServiceTable::headingRect(ServiceColumn column) const
{
    const double left = columnLeft(column);
    if (left < 0)
        return {};
    for (const ServiceColumnWidth &c : m_columns)
        if (c.column == column)
            return QRectF(left - horizontalScrollBar()->value(), 0, c.width, headerHeight())
                .toRect();
    return {};
}

// Follows the vertical scroll offset but spans the viewport from x = 0, as paintFooter() does. It
// is worked out from the rows and not kept as a spot, so mousePressEvent() asks for it directly.
QRect MaintenanceServiceTable::loadMoreRect() const
{
    if (m_rows.empty())
        return {};
    const Row &footer = m_rows.back();
    const int top = headerHeight() + 1 + footer.top - verticalScrollBar()->value();
    return maintenanceLoadMoreRect(QRect(0, top, viewport()->width(), footer.height),
                                   m_content.footer);
}

// Puts the row at the top when `leading` is set or the row starts above the view; otherwise
// scrolls just far enough to show its bottom edge. With 300 pixels visible from offset 0, a row at
// 320 of height 64 moves the offset to 320 + 64 - 300 = 84. A row already in full view, or an
// unknown id, changes nothing.
void MaintenanceServiceTable::revealRecord(const QString &id, bool leading)
{
    for (const Row &row : m_rows) {
        if (row.kind != Kind::record || m_content.notifications.at(row.index).id != id)
            continue;
        const int visible = viewport()->height() - headerHeight() - 1;
        const int value = verticalScrollBar()->value();
        if (leading || row.top < value)
            verticalScrollBar()->setValue(row.top);
        else if (row.top + row.height > value + visible)
            verticalScrollBar()->setValue(row.top + row.height - visible);
        return;
    }
}

// Takes no notice of the region to be updated: the spots are gathered from all rows in view on
// each paint, so even a partial repaint leaves the mouse handlers a full set.
void MaintenanceServiceTable::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(viewport()->rect(), CV::cardColour(this));
    std::vector<Spot> spots;
    const int scrollY = verticalScrollBar()->value();
    const int scrollX = horizontalScrollBar()->value();
    const int rowsTop = headerHeight() + 1;
    painter.save();
    // Set before the translation, so it is in viewport coordinates. It keeps a half-scrolled row
    // out of the header strip.
    painter.setClipRect(QRect(0, rowsTop, viewport()->width(), viewport()->height() - rowsTop));
    painter.translate(-scrollX, rowsTop - scrollY);
    // rowAt() takes the header off again, so this asks for the row at the scroll offset itself.
    // Its -1 for no row becomes 0, because the value is used as an index.
    const int first = std::max(0, rowAt(rowsTop));
    for (std::size_t i = std::size_t(first); i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        // Tops rise from row to row, so once one lies below the viewport the rest do as well.
        if (row.top - scrollY > viewport()->height())
            break;
        switch (row.kind) {
        case Kind::record:
            paintRecord(painter, row, spots);
            break;
        case Kind::upcoming:
            paintUpcoming(painter, row, spots);
            break;
        case Kind::heading:
            paintHeading(painter, row);
            break;
        case Kind::footer:
            paintFooter(painter, row);
            break;
        }
    }
    painter.restore();
    // Spots were laid out in content coordinates.
    for (Spot &spot : spots)
        spot.rect.translate(-scrollX, rowsTop - scrollY);
    // The header lies over the rows, so its spots come last and win.
    painter.save();
    // Shifted sideways only: the headings follow their columns but stay at the top.
    painter.translate(-scrollX, 0);
    paintHeader(painter, spots);
    painter.restore();
    if (m_content.loading)
        paintMaintenanceLoadingBar(painter, viewport()->width());
    // Swaps in the new set at the end of the paint. A pointer that spotAt() returned earlier is
    // invalid from here on.
    m_spots = std::move(spots);
}

void MaintenanceServiceTable::paintHeader(QPainter &painter, std::vector<Spot> &spots)
{
    const int width = contentWidth();
    painter.fillRect(QRect(0, 0, width, headerHeight()), CV::field(this));
    QColor divider = CV::border(this);
    painter.fillRect(QRect(0, headerHeight(), width, 1), divider);
    double left = 0;
    const QString sort = m_content.sort.value_or(QString());
    const QFont font = fontOf(this->font(), 11, 600);
    for (const ServiceColumnWidth &c : m_columns) {
        // An empty key means the column cannot be sorted. Without an onSort callback no column
        // gets an arrow or a spot.
        const QString key = serviceColumnSortKey(c.column, m_content.dueSortable);
        const bool sortable = !key.isEmpty() && m_content.sortable && onSort;
        // A leading minus stands for descending order: for a key k, `k` gets the upward arrow and
        // `-k` the downward one.
        const bool active = sortable && (sort == key || sort == u'-' + key);
        // The left inset is the one the rows use, 13 for the first column and 10 for the others,
        // so headings line up with the text below. The title is elided 18 pixels early to leave
        // room for a gap of 4 and an arrow of 14.
        const QRectF cell(left + (left == 0 ? 13 : 10), 0, c.width - 14, headerHeight());
        painter.setFont(font);
        painter.setPen(active ? maintenanceAccent(this) : CV::muted(this));
        const QString heading = serviceColumnHeading(c.column);
        const QString shown
            = QFontMetricsF(font).elidedText(heading, Qt::ElideRight, cell.width() - 18);
        painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (sortable) {
            const double arrowLeft = cell.left() + QFontMetricsF(font).horizontalAdvance(shown) + 4;
            QColor arrowColour = active ? maintenanceAccent(this) : CV::muted(this);
            if (!active)
                arrowColour.setAlphaF(0.6);
            const QString arrow = !active ? QStringLiteral("unfold_more")
                : sort.startsWith(u'-')   ? QStringLiteral("arrow_downward")
                                          : QStringLiteral("arrow_upward");
            paintCVIcon(painter, QRectF(arrowLeft, headerHeight() / 2.0 - 7, 14, 14), arrow,
                        arrowColour, 14);
            // headingRect() already allows for scrolling, so these spots must be added after
            // paintEvent() has shifted those of the rows, or they would be moved twice.
            spots.push_back(
                {headingRect(c.column), serviceSortTooltip(sort, key, heading), [this, sort, key] {
                     // Works from the sort and key as they were painted. An empty result is passed
                     // on as no value, the form m_content.sort has when no sort is set.
                     const QString next = serviceNextSort(sort, key);
                     if (onSort)
                         onSort(next.isEmpty() ? std::nullopt : std::optional<QString>(next));
                 }});
        }
        left += c.width;
    }
}

namespace {

// Builds and paints the pieces of one cell, so notification and upcoming rows share fonts, colours
// and layout. The cell painters fill a list of pieces and pass it to stack(), which measures,
// places and paints them and turns the reactive ones into spots. It holds a reference to the
// painter and a plain pointer to the widget, so it must not outlive the paint call that made it.
struct CellPainter
{
    QPainter &painter;
    const QWidget *context;

    QColor ink() const { return CV::ink(context); }
    QColor muted() const { return CV::muted(context); }

    // `small` picks the muted colour and leaves the size alone; the size comes from `size`.
    Piece text(const QString &shown, double size = 12, int weight = 400, bool small = false,
               int lines = 2) const
    {
        Piece piece;
        piece.text = shown;
        piece.font = fontOf(context->font(), size, weight);
        piece.colour = small ? muted() : ink();
        piece.lines = lines;
        return piece;
    }
    Piece none() const { return text(kMaintenanceNoValue, 12, 400, true, 1); }
    // Leaves the font unset, because the pill functions are called without one and the piece's
    // font is not read for a pill.
    Piece pill(const QString &shown, const QColor &colour, const QString &icon) const
    {
        Piece piece;
        piece.text = shown;
        piece.colour = colour;
        piece.leadingIcon = icon;
        piece.pill = true;
        return piece;
    }
    Piece tag(const QString &label) const
    {
        Piece piece = text(label, 10.5, 600, false, 1);
        piece.tag = true;
        return piece;
    }
    // The cells notification and coming-up rows share.
    Piece typeCell(const QString &type) const { return type.isEmpty() ? none() : tag(type); }
    // The detail line is added only when there is one, so a lone name sits in the middle of the
    // row.
    QList<Piece> assetCell(const ServiceAssetLabels &asset) const
    {
        Piece primary
            = text(asset.primary.isEmpty() ? QStringLiteral("Unavailable asset") : asset.primary,
                   13, 700, false, 1);
        primary.colour = CV::brand();
        primary.tooltip = asset.tooltip();
        QList<Piece> pieces {primary};
        if (!asset.detail.isEmpty())
            pieces.append(text(asset.detail, 11.5, 400, true, 2));
        return pieces;
    }

    // Paints the pieces centred in `cell`; clickable and hinted ones leave
    // a spot.
    // Paints `pieces` one under the other, centred in `cell`; the linked
    // and explained ones join `spots` where they were painted.
    template<typename Spot>
    void stack(const QRectF &cell, const QList<Piece> &pieces, std::vector<Spot> &spots) const
    {
        // Each piece brings a gap of 2, the last one included. Pieces of 15 and 14 make 33, so in
        // a cell of 64 the block starts 15.5 down. A block taller than the cell starts at its top
        // and runs over the bottom, so the first piece stays readable.
        double total = 0;
        for (const Piece &piece : pieces)
            total += pieceHeight(piece, cell.width()) + 2;
        double top = cell.top() + std::max(0.0, (cell.height() - total) / 2);
        // Receives the rectangles really painted, which can be smaller than the boxes handed out.
        // The hint for a trailing icon joins as a piece of its own.
        std::vector<std::pair<QRectF, Piece>> placed;
        for (const Piece &piece : pieces) {
            const double height = pieceHeight(piece, cell.width());
            const QRectF box(cell.left(), top, cell.width(), height);
            paint(box, piece, placed);
            top += height + 2;
        }
        // Pills are placed whether or not they react, so those with neither an action nor a
        // tooltip are dropped here.
        for (const auto &[rect, piece] : placed)
            if (piece.action || !piece.tooltip.isEmpty())
                spots.push_back({rect, piece.tooltip, piece.action});
    }

    void paint(const QRectF &box, const Piece &piece,
               std::vector<std::pair<QRectF, Piece>> &placed) const
    {
        if (piece.pill) {
            const QSizeF size = paintServicePill(painter, box.topLeft(), piece.text, piece.colour,
                                                 piece.leadingIcon, box.width());
            placed.push_back({QRectF(box.topLeft(), size), piece});
            return;
        }
        if (piece.tag) {
            const QFontMetricsF metrics(piece.font);
            // A tag hugs its text with 6 pixels on either side and stops at the cell's width,
            // where the text is elided: 40 pixels of text make a frame of 52. This branch adds
            // nothing to `placed`, so a tooltip or an action set on a tag would have no effect.
            const double width = std::min(box.width(), metrics.horizontalAdvance(piece.text) + 12);
            const QRectF frame(box.left(), box.top(), width, box.height());
            painter.save();
            painter.setPen(QPen(CV::border(context), 1));
            painter.setBrush(CV::field(context));
            // Drawn half a pixel inside, so the one-pixel border covers whole pixels and is not
            // blurred by antialiasing.
            painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            painter.setFont(piece.font);
            painter.setPen(piece.colour);
            painter.drawText(frame.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             metrics.elidedText(piece.text, Qt::ElideRight, frame.width() - 12));
            painter.restore();
            return;
        }
        double left = box.left();
        double right = box.right();
        if (!piece.leadingIcon.isEmpty()) {
            paintCVIcon(painter, QRectF(left, box.top() + 1, 14, 14), piece.leadingIcon,
                        piece.leadingColour, 14);
            left += 18;
        }
        if (!piece.trailingIcon.isEmpty())
            right -= 18;
        const QStringList lines = wrapped(piece.text, piece.font, right - left, piece.lines);
        const double lineHeight = QFontMetricsF(piece.font).height();
        painter.setFont(piece.font);
        painter.setPen(piece.colour);
        double widest = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Drawing at a point places the baseline there, so the ascent is added to the top of
            // the line.
            painter.drawText(
                QPointF(left, box.top() + i * lineHeight + QFontMetricsF(piece.font).ascent()),
                lines.at(i));
            widest = std::max(widest, QFontMetricsF(piece.font).horizontalAdvance(lines.at(i)));
        }
        // As wide as the longest line drawn, not as the cell, so a click in the blank space beside
        // a short link still selects the row.
        const QRectF textBox(left, box.top(), widest, lineHeight * lines.size());
        if (piece.action || !piece.tooltip.isEmpty())
            placed.push_back({textBox, piece});
        if (!piece.trailingIcon.isEmpty()) {
            // Follows the longest line directly. The gap of 4 and the icon of 14 are the 18 taken
            // off `right` before wrapping, so the mark stays inside the cell.
            const QRectF mark(left + widest + 4, box.top() + 1, 14, 14);
            paintCVIcon(painter, mark, piece.trailingIcon, piece.trailingColour, 14);
            Piece hint;
            hint.tooltip = piece.trailingTooltip;
            placed.push_back({mark, hint});
        }
    }
};

} // namespace

void MaintenanceServiceTable::paintRecord(QPainter &painter, const Row &row,
                                          std::vector<Spot> &spots)
{
    const MaintenanceRecord &record = m_content.notifications.at(row.index);
    const QRectF rect(0, row.top, contentWidth(), row.height);
    const bool selected = m_content.selectedId && *m_content.selectedId == record.id;
    if (selected) {
        QColor tint = CV::brand();
        tint.setAlphaF(0.10);
        painter.fillRect(rect, tint);
        painter.fillRect(QRectF(rect.left(), rect.top(), 3, rect.height()), CV::brand());
    }
    QColor border = CV::border(this);
    // Scales the border's own alpha, so row lines stay fainter than a full border even when that
    // colour is already translucent.
    border.setAlphaF(border.alphaF() * 0.55);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 0.5, rect.width(), 1), border);
    // The whole row selects; the links and buttons in it come after and win.
    spots.push_back({rect, {}, [this, record] {
                         if (onSelect)
                             onSelect(record);
                     }});
    double left = 0;
    for (const ServiceColumnWidth &c : m_columns) {
        // The text also stops 4 pixels short of the next column. A column 120 wide leaves 103 for
        // the first cell and 106 for a later one.
        const double inset = left == 0 ? 13 : 10;
        paintCell(painter, c.column,
                  QRectF(left + inset, rect.top(), c.width - inset - 4, rect.height()), record,
                  spots);
        left += c.width;
    }
    // After the loop `left` is the right edge of the last data column, which is where the menu
    // column begins.
    paintMenu(
        painter, QRectF(left, rect.top(), kServiceActionWidth, rect.height()),
        m_content.busy.contains(record.id),
        [this, record] {
            // With no callback set the list is empty, and paintMenu() then draws no button.
            return notificationMenu ? notificationMenu(record) : QList<MaintenanceMenuItem>();
        },
        QStringLiteral("Notification actions"), spots);
}

// Unlike paintRecord() this adds no spot for the whole row, so an upcoming entry cannot be
// selected; its cells can still show tooltips and its menu can still open. It has no busy state
// either, so paintMenu() is told false.
void MaintenanceServiceTable::paintUpcoming(QPainter &painter, const Row &row,
                                            std::vector<Spot> &spots)
{
    const MaintenanceValue &entry = m_content.upcoming.at(row.index);
    const QRectF rect(0, row.top, contentWidth(), row.height);
    QColor tint = kServiceAmber;
    tint.setAlphaF(0.035);
    painter.fillRect(rect, tint);
    QColor edge = kServiceAmber;
    edge.setAlphaF(0.45);
    painter.fillRect(QRectF(rect.left(), rect.top(), 3, rect.height()), edge);
    QColor border = CV::border(this);
    border.setAlphaF(border.alphaF() * 0.55);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 0.5, rect.width(), 1), border);
    double left = 0;
    for (const ServiceColumnWidth &c : m_columns) {
        const double inset = left == 0 ? 13 : 10;
        paintUpcomingCell(painter, c.column,
                          QRectF(left + inset, rect.top(), c.width - inset - 4, rect.height()),
                          entry, spots);
        left += c.width;
    }
    paintMenu(
        painter, QRectF(left, rect.top(), kServiceActionWidth, rect.height()), false,
        [this, entry] { return upcomingMenu ? upcomingMenu(entry) : QList<MaintenanceMenuItem>(); },
        QStringLiteral("Coming up actions"), spots);
}

void MaintenanceServiceTable::paintHeading(QPainter &painter, const Row &row)
{
    const QRectF rect(0, row.top, contentWidth(), row.height);
    painter.fillRect(rect, CV::field(this));
    paintCVIcon(painter, QRectF(13, rect.center().y() - 9, 18, 18), QStringLiteral("schedule"),
                kServiceAmber, 18);
    const QFont title = fontOf(font(), 12.5, 700);
    painter.setFont(title);
    painter.setPen(CV::ink(this));
    const double titleWidth = QFontMetricsF(title).horizontalAdvance(QStringLiteral("Coming up"));
    painter.drawText(QRectF(38, rect.top(), titleWidth + 2, rect.height()), Qt::AlignVCenter,
                     QStringLiteral("Coming up"));
    const QFont small = fontOf(font(), 11.5, 400);
    painter.setFont(small);
    painter.setPen(CV::muted(this));
    // Starts 10 pixels after the title and ends 12 short of the right edge: 38 + 10 + 12 is the 60
    // taken off the width, together with the title's own.
    const QRectF rest(38 + titleWidth + 10, rect.top(), rect.width() - titleWidth - 60,
                      rect.height());
    painter.drawText(rest, Qt::AlignVCenter,
                     QFontMetricsF(small).elidedText(
                         QStringLiteral("Next services from maintenance rules, not raised yet"),
                         Qt::ElideRight, rest.width()));
}

void MaintenanceServiceTable::paintFooter(QPainter &painter, const Row &row)
{
    // Under the rows, but in view whichever way the table is scrolled.
    const QRect rect(horizontalScrollBar()->value(), row.top, viewport()->width(), row.height);
    paintMaintenanceListFooter(painter, this, rect, m_content.footer);
}

void MaintenanceServiceTable::paintMenu(QPainter &painter, const QRectF &cell, bool busy,
                                        std::function<QList<MaintenanceMenuItem>()> items,
                                        const QString &tooltip, std::vector<Spot> &spots)
{
    const QRectF button(cell.left() + 6, cell.center().y() - 20, 40, 40);
    // A busy row shows a turning ring in place of the button and adds no spot, so its menu cannot
    // be opened and a click there falls through to the row.
    if (busy) {
        painter.save();
        painter.setPen(QPen(maintenanceAccent(this), 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(button.center().x() - 9, button.center().y() - 9, 18, 18);
        // Qt measures arcs in sixteenths of a degree, anticlockwise. The negated start angle
        // therefore turns the ring clockwise, and 270 * 16 draws three quarters of it.
        painter.drawArc(ring, -m_spinAngle * 16, 270 * 16);
        painter.restore();
        return;
    }
    // `items` is called here to learn whether there is a menu at all, and again on the click, so
    // the menu lists what applies at that moment. It runs on each paint for the rows drawn, so it
    // should be quick and have no side effects.
    if (!items || items().isEmpty())
        return;
    paintCVIcon(painter, QRectF(button.center().x() - 10, button.center().y() - 10, 20, 20),
                QStringLiteral("more_vert"), CV::muted(this), 20);
    spots.push_back({button, tooltip, [this, items, button] {
                         const QPoint below(int(button.left()) - horizontalScrollBar()->value(),
                                            int(button.bottom()));
                         showMaintenanceMenu(this, items(), viewport()->mapToGlobal(below),
                                             QStringLiteral("maintenance-service-menu"));
                     }});
}

void MaintenanceServiceTable::paintCell(QPainter &painter, ServiceColumn column, const QRectF &cell,
                                        const MaintenanceRecord &record, std::vector<Spot> &spots)
{
    const MaintenanceValue &data = record.data;
    const QString kind = maintenanceServiceKind(data);
    // For the kind `time` the due value is shown as a date; for other kinds it is a reading in
    // that kind's unit. The current and notifyAt cells branch on this.
    const bool calendar = kind == u"time";
    const CellPainter cells {painter, this};
    QList<Piece> pieces;
    const ServiceAssetLabels asset = serviceAssetLabels(
        record.subtitle, record.assetId ? MaintenanceValue(*record.assetId) : MaintenanceValue(),
        data, m_content.bootstrap ? &*m_content.bootstrap : nullptr);
    const QString type = trimmedText(data[u"type_label"]);
    switch (column) {
    case ServiceColumn::id:
        pieces.append(cells.text(maintenanceDisplayId(MaintenanceSection::service, record.id), 12,
                                 400, true, 1));
        break;
    case ServiceColumn::created: {
        const QString date = maintenanceDate(data[u"created_at"], {});
        if (date.isEmpty()) {
            pieces.append(cells.none());
            break;
        }
        pieces.append(cells.text(date, 12, 400, false, 1));
        // The time is the part after the last kServiceDot of the combined text. Without a
        // separator the cell shows the date alone.
        const QStringList parts = maintenanceDateTime(data[u"created_at"], {}).split(kServiceDot);
        if (parts.size() >= 2)
            pieces.append(cells.text(parts.last(), 11, 400, true, 1));
        break;
    }
    case ServiceColumn::reminder: {
        Piece name = cells.text(serviceRuleName(record), 13, 600, false, 2);
        const QString ruleId = trimmedText(data[u"rule_id"]);
        // Without a rule id the name stays plain text and leaves no spot, so a click on it selects
        // the row like the space around it.
        if (!ruleId.isEmpty()) {
            name.colour = maintenanceAccent(this);
            name.tooltip = QStringLiteral("Open this maintenance rule");
            name.action = [this, ruleId] {
                if (onOpenRule)
                    onOpenRule(ruleId);
            };
        }
        pieces.append(name);
        // What dropped columns would have shown moves in here: the type as a tag, the id and the
        // asset joined on one muted line. When those columns are shown, nothing is said twice.
        if (!shows(ServiceColumn::type) && !type.isEmpty())
            pieces.append(cells.tag(type));
        QStringList below;
        if (!shows(ServiceColumn::id))
            below.append(maintenanceDisplayId(MaintenanceSection::service, record.id));
        if (!shows(ServiceColumn::asset) && !asset.primary.isEmpty())
            below.append(asset.primary);
        if (!below.isEmpty()) {
            Piece line = cells.text(below.join(kServiceDot), 11.5, 400, true, 1);
            line.tooltip = asset.tooltip();
            pieces.append(line);
        }
        break;
    }
    case ServiceColumn::type:
        pieces.append(cells.typeCell(type));
        break;
    case ServiceColumn::asset:
        pieces.append(cells.assetCell(asset));
        break;
    case ServiceColumn::workOrder: {
        const QString order = serviceWorkOrderId(record);
        if (order.isEmpty()) {
            pieces.append(cells.none());
            break;
        }
        const QString label = trimmedText(data[u"work_order_label"]);
        const QString display
            = maintenanceDisplayId(MaintenanceSection::orders, MaintenanceValue(order));
        // With a label, the link shows it and the display id goes underneath. Without one, the id
        // itself is the link and the second line is left out.
        Piece link = cells.text(label.isEmpty() ? display : label, 12, 400, false, 2);
        link.colour = maintenanceAccent(this);
        link.leadingIcon = QStringLiteral("assignment");
        link.leadingColour = CV::muted(this);
        link.tooltip = QStringLiteral("Open this work order");
        link.action = [this, order] {
            if (onOpenOrder)
                onOpenOrder(order);
        };
        pieces.append(link);
        if (!label.isEmpty())
            pieces.append(cells.text(display, 11, 400, true, 1));
        break;
    }
    case ServiceColumn::notes: {
        const QString notes = trimmedText(data[u"notes"]);
        pieces.append(notes.isEmpty() ? cells.none() : cells.text(notes, 12, 400, false, 3));
        break;
    }
    case ServiceColumn::current:
        pieces.append(calendar ? cells.none()
                               : cells.text(maintenanceReading(data[u"current_reading"], kind)));
        break;
    case ServiceColumn::notifyAt: {
        const QString at = calendar ? maintenanceDate(data[u"due"], {})
                                    : maintenanceReading(data[u"due"], kind, {});
        if (at.isEmpty()) {
            pieces.append(cells.none());
            break;
        }
        Piece shown = cells.text(at);
        bool failed = false;
        // An empty text means there is no mail to report and no mark is drawn. `failed` is filled
        // in by the same call and selects the red icon.
        const QString mail = serviceMailTooltip(data, &failed);
        if (!mail.isEmpty()) {
            shown.trailingIcon
                = failed ? QStringLiteral("unsubscribe") : QStringLiteral("mail_outline");
            shown.trailingColour = failed ? kServiceRed : CV::muted(this);
            shown.trailingTooltip = mail;
        }
        pieces.append(shown);
        break;
    }
    case ServiceColumn::due: {
        // A summary of `Due now` overrides the computed status, so the colour and icon match the
        // words in the pill. Otherwise the status decides: `Overdue` is red, `Serviced` green, and
        // one that is not named here gets the muted colour and the plain event icon.
        const QString summary = maintenanceServiceDueSummary(data);
        const QString status
            = summary == u"Due now" ? summary : maintenanceServiceStatus(data, record.status);
        const QColor colour = status == u"Overdue" ? kServiceRed
            : status == u"Due now"                 ? kServiceAmber
            : status == u"Serviced"                ? kServiceGreen
                                                   : CV::muted(this);
        pieces.append(cells.pill(summary, colour,
                                 status == u"Overdue"       ? QStringLiteral("error_outline")
                                     : status == u"Due now" ? QStringLiteral("schedule")
                                     : status == u"Serviced"
                                     ? QStringLiteral("check_circle_outline")
                                     : QStringLiteral("event")));
        break;
    }
    case ServiceColumn::status: {
        const ServiceState state = serviceState(record);
        switch (state.kind) {
        case ServiceState::completed:
            pieces.append(cells.pill(QStringLiteral("Completed"), kServiceGreen,
                                     QStringLiteral("check_circle")));
            if (!state.text.isEmpty())
                pieces.append(cells.text(state.text, 11.5, 400, true, 1));
            break;
        case ServiceState::assigned: {
            Piece label = cells.text(QStringLiteral("Assigned to"), 10.5, 400, true, 1);
            label.leadingIcon = QStringLiteral("person");
            label.leadingColour = CV::muted(this);
            pieces.append(label);
            pieces.append(cells.text(state.text, 12, 600, false, 2));
            break;
        }
        case ServiceState::outstanding:
            pieces.append(cells.pill(QStringLiteral("Outstanding"), kServiceAmber,
                                     QStringLiteral("error_outline")));
            break;
        case ServiceState::notAssigned:
            pieces.append(cells.pill(QStringLiteral("Not assigned"), CV::muted(this),
                                     QStringLiteral("person_off")));
            break;
        case ServiceState::assign: {
            Piece assign = cells.pill(QStringLiteral("Assign"), maintenanceAccent(this),
                                      QStringLiteral("person_add"));
            // The pill's spot lies over the row's and a click runs a single action, so assigning
            // does not also select the row.
            assign.action = [this, record] {
                if (onAssign)
                    onAssign(record);
            };
            pieces.append(assign);
            break;
        }
        }
        break;
    }
    }
    // Painting waits until the list is complete, because the block cannot be centred before the
    // height of every piece is known.
    cells.stack(cell, pieces, spots);
}

// Mirrors paintCell() column by column, but reads an entry made from a rule, for which no
// notification exists yet. A new ServiceColumn value needs a case in both functions, or its cell
// stays blank.
void MaintenanceServiceTable::paintUpcomingCell(QPainter &painter, ServiceColumn column,
                                                const QRectF &cell, const MaintenanceValue &entry,
                                                std::vector<Spot> &spots)
{
    const QString kind = maintenanceServiceKind(entry);
    const bool calendar = kind == u"time";
    const CellPainter cells {painter, this};
    QList<Piece> pieces;
    const ServiceAssetLabels asset
        = serviceAssetLabels(maintenanceText(entry[u"asset_reference"]), entry[u"asset_id"], entry,
                             m_content.bootstrap ? &*m_content.bootstrap : nullptr);
    const QString type = trimmedText(entry[u"type_label"]);
    switch (column) {
    case ServiceColumn::id:
    case ServiceColumn::notes:
        pieces.append(cells.none());
        break;
    case ServiceColumn::created:
        pieces.append(cells.text(QStringLiteral("Not raised yet"), 12, 400, true, 1));
        break;
    case ServiceColumn::reminder: {
        const QString name = trimmedText(entry[u"rule_name"]);
        pieces.append(cells.text(name.isEmpty() ? QStringLiteral("Maintenance rule") : name, 13,
                                 600, false, 2));
        if (!shows(ServiceColumn::type) && !type.isEmpty())
            pieces.append(cells.tag(type));
        // Folds in a dropped asset column as paintCell() does, with the rule's interval in front
        // where a notification would show its id.
        QStringList below;
        const QString interval = trimmedText(entry[u"interval_label"]);
        if (!interval.isEmpty())
            below.append(interval);
        if (!shows(ServiceColumn::asset) && !asset.primary.isEmpty())
            below.append(asset.primary);
        if (!below.isEmpty())
            pieces.append(cells.text(below.join(kServiceDot), 11.5, 400, true, 1));
        break;
    }
    case ServiceColumn::type:
        pieces.append(cells.typeCell(type));
        break;
    case ServiceColumn::asset:
        pieces.append(cells.assetCell(asset));
        break;
    case ServiceColumn::workOrder: {
        const QString guides = serviceUpcomingGuides(entry);
        if (guides.isEmpty()) {
            pieces.append(cells.none());
            break;
        }
        Piece shown = cells.text(guides, 12, 400, true, 2);
        // There is no work order to open yet, so the text explains itself with a tooltip and has
        // no action.
        shown.tooltip = QStringLiteral("Its work order will use ") + guides;
        pieces.append(shown);
        break;
    }
    case ServiceColumn::current:
        pieces.append(calendar ? cells.none()
                               : cells.text(maintenanceReading(entry[u"current_reading"], kind,
                                                               kMaintenanceNoValue, 1)));
        break;
    case ServiceColumn::notifyAt:
        pieces.append(cells.text(
            calendar ? maintenanceDate(entry[u"next_due_date"])
                     : maintenanceReading(entry[u"next_due_value"], kind, kMaintenanceNoValue, 1)));
        break;
    case ServiceColumn::due: {
        const QString text = trimmedText(entry[u"text"]);
        if (text.isEmpty()) {
            pieces.append(cells.none());
            break;
        }
        bool number = false;
        // The sign picks the colour: -3 is red, 0 is amber and 12 is muted. Text that does not
        // parse as a number is muted as well, so a missing value does not look overdue.
        const double remaining = maintenanceText(entry[u"remaining"]).toDouble(&number);
        const QColor colour = !number ? CV::muted(this)
            : remaining < 0           ? kServiceRed
            : remaining == 0          ? kServiceAmber
                                      : CV::muted(this);
        pieces.append(cells.pill(text, colour, QStringLiteral("event")));
        break;
    }
    case ServiceColumn::status:
        pieces.append(
            cells.pill(QStringLiteral("Coming up"), kServiceAmber, QStringLiteral("schedule")));
        break;
    }
    cells.stack(cell, pieces, spots);
}

// Takes viewport coordinates and returns null where nothing reacts. The pointer leads into m_spots
// and lasts until the next paint, so copy what is needed before running code that may repaint.
const MaintenanceServiceTable::Spot *MaintenanceServiceTable::spotAt(QPoint viewportPos) const
{
    // The latest spot wins: links and buttons are laid over their row.
    for (auto it = m_spots.crbegin(); it != m_spots.crend(); ++it)
        if (it->rect.contains(viewportPos))
            return &*it;
    return nullptr;
}

void MaintenanceServiceTable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // What shows now, also before the first paint.
    viewport()->grab();
    const QPoint at = event->position().toPoint();
    // The footer painter adds no spots, so the button is tested here, ahead of the spot search.
    if (loadMoreRect().contains(at)) {
        if (onLoadMore)
            onLoadMore();
        return;
    }
    // Looked up after grab(), which paints at once and replaces m_spots; a pointer taken earlier
    // would dangle.
    const Spot *spot = spotAt(at);
    if (!spot)
        return;
    // The action may rebuild the table.
    const std::function<void()> action = spot->action;
    // Empty for spots that are there just for their tooltip.
    if (action)
        action();
}

void MaintenanceServiceTable::mouseMoveEvent(QMouseEvent *event)
{
    // Relies on the spots of the last paint and does not force a new one, since moves come in
    // quick succession. A spot with a tooltip but no action keeps the arrow cursor.
    const Spot *spot = spotAt(event->position().toPoint());
    viewport()->setCursor(spot && spot->action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool MaintenanceServiceTable::viewportEvent(QEvent *event)
{
    // Tooltip requests are answered from the spots, as there are no child widgets to carry
    // tooltips. A position without text hides the one still showing, and the event counts as
    // handled either way.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Spot *spot = spotAt(help->pos());
        if (spot && !spot->tooltip.isEmpty())
            QToolTip::showText(help->globalPos(), spot->tooltip, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    // Everything else must reach the base class, which passes paint, mouse and resize events of
    // the viewport on to the handlers above.
    return QAbstractScrollArea::viewportEvent(event);
}
