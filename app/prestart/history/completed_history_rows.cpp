/*
 * Paints a whole list of completed pre-starts inside one widget whose fixed height follows from
 * the number of entries. setEntries replaces the data and the height together, and tileRect is the
 * single source of geometry: painting, the press highlight and hit testing all go through it. A
 * left press remembers its row in m_pressed, and the release calls onOpen when it lands on that
 * same row.
 */
#include "app/prestart/history/completed_history_rows.h"

#include "app/prestart/history/prestart_history_screen.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kRadius = 14;

} // namespace

CompletedHistoryRows::CompletedHistoryRows(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("prestart-history-rows"));
    setAccessibleName(QStringLiteral("Completed pre-starts"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(0);
}

// Each call replaces the whole list. The pressed row is cleared because a row number kept from the
// old list could point at another entry, or past the end.
void CompletedHistoryRows::setEntries(QList<CompletedHistoryEntry> entries,
                                      QHash<qint64, CachedAsset> assets)
{
    m_entries = std::move(entries);
    m_assets = std::move(assets);
    m_pressed = -1;
    // The last tile has no gap below it: 3 entries give 3 * 88 - 10 = 254 pixels. An empty list
    // needs its own case, as the formula would give -10.
    setFixedHeight(m_entries.isEmpty() ? 0 : int(m_entries.size()) * (kTileHeight + kGap) - kGap);
    update();
}

QRect CompletedHistoryRows::tileRect(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return {};
    return {0, row * (kTileHeight + kGap), width(), kTileHeight};
}

int CompletedHistoryRows::rowAt(const QPoint &point) const
{
    // The division also counts the gap under a tile to its row, so the rectangle has the last
    // word: y = 80 gives row 0, whose tile ends at 77, and the result is -1.
    const int row = point.y() / (kTileHeight + kGap);
    return tileRect(row).contains(point) ? row : -1;
}

void CompletedHistoryRows::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the tiles the scroll area shows now.
    const int first = std::max(0, event->rect().top() / (kTileHeight + kGap));
    // With no entries this is -1, so the loop does not run.
    const int last
        = std::min(int(m_entries.size()) - 1, event->rect().bottom() / (kTileHeight + kGap));
    for (int row = first; row <= last; ++row)
        paintTile(painter, tileRect(row), m_entries.at(row));
}

void CompletedHistoryRows::paintTile(QPainter &painter, const QRect &tile,
                                     const CompletedHistoryEntry &entry)
{
    // Stays empty when the cache holds no asset for a local entry. A platform row is described
    // from its own fields.
    std::optional<CachedAsset> asset;
    if (entry.local && m_assets.contains(entry.local->assetId))
        asset = m_assets.value(entry.local->assetId);
    const HistoryTileTexts texts = entry.local ? localHistoryTexts(*entry.local, asset)
                                               : serverHistoryTexts(entry.server, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(tile), kRadius, kRadius);
    painter.fillPath(shape, CV::cardColour(this));
    if (m_pressed >= 0 && tileRect(m_pressed) == tile) {
        QColor ink = CV::ink(this);
        ink.setAlphaF(0.12f);
        painter.fillPath(shape, ink);
    }
    const QColor tone = historyToneColour(texts.tone);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone);
    painter.drawRoundedRect(QRectF(tile.left() + 16, tile.center().y() - 21, 4, 42), 2, 2);

    const qreal left = tile.left() + 16 + 4 + 12;
    const qreal right = tile.right() - 16 - 20 - 12;
    qreal top = tile.top() + 12;
    // Each call moves `top` down by the height of its line plus 2, so the calls below must stay in
    // reading order.
    const auto line = [&](const CVTextStyle &style, const QString &text, const QColor &colour) {
        const QFont font = style.font(this->font());
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(colour);
        const QRectF box(left, top, right - left, metrics.height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, int(box.width())));
        top += metrics.height() + 2;
    };
    const CVTextStyle heading = CV::heading(this);
    const CVTextStyle small = CV::small(this);
    line(heading, texts.title, heading.colour);
    line(small, texts.status, tone);
    line(small, texts.detail, small.colour);
    paintCVIcon(painter, QRectF(tile.right() - 16 - 20, tile.center().y() - 10, 20, 20),
                QStringLiteral("chevron_right"), CV::muted(this), 20);
}

void CompletedHistoryRows::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    update();
}

void CompletedHistoryRows::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before onOpen runs, so the highlight ends even when the pointer was dragged to
    // another tile and nothing opens.
    const int pressed = std::exchange(m_pressed, -1);
    update();
    if (pressed >= 0 && pressed == rowAt(event->position().toPoint()) && onOpen)
        onOpen(m_entries.at(pressed));
}
