#pragma once

#include "app/fleet_panel/fleet_asset_row.h"
#include "app/fleet_panel/fleet_asset_telemetry.h"
#include "app/fleet_panel/fleet_list_rows.h"
#include "app/fleet_panel/fleet_multi_selection.h"
#include "app/platform_data/fleet_telemetry.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class MapThumbnailLoader;
class QListView;
class QStyledItemDelegate;

// Where the parts of a fleet list row sit: the delegate draws them there and
// the list finds what a click or a drag landed on.
namespace FleetRowGeometry {

inline constexpr int kHeaderHeight = 36;
inline constexpr int kPad = 8;
inline constexpr int kDot = 12;
inline constexpr int kButton = 24;
// An asset row is a card: margins around
// it, its padding, the status and thumbnail slots with their gap, the first
// line (title and buttons) and the lines under it, and the readings' footer.
inline constexpr int kCardMarginX = 6;
inline constexpr int kCardMarginY = 3;
inline constexpr int kCardPadX = 8;
inline constexpr int kCardPadTop = 4;
inline constexpr int kCardPadBottom = 8;
inline constexpr int kSlot = 48;
inline constexpr int kSlotGap = 12;
inline constexpr int kFirstLine = 28;
inline constexpr int kLineGap = 4;
inline constexpr int kSmallLine = 17;
inline constexpr int kFooterGap = 8;
inline constexpr int kTextLeft = kCardMarginX + kCardPadX + kSlot + kSlotGap;
// The drag badge on a thumbnail that can be dragged onto a category.
inline constexpr int kBadge = 16;
inline constexpr double kDraggedOpacity = 0.4;

inline QRect headerButton(const QRect &row, int fromRight)
{
    return {row.right() - kPad - kButton * fromRight - 4 * (fromRight - 1),
            row.top() + (row.height() - kButton) / 2, kButton, kButton};
}

inline QRect cardRect(const QRect &row)
{
    return row.adjusted(kCardMarginX, kCardMarginY, -kCardMarginX, -kCardMarginY);
}

inline QRect firstLineRect(const QRect &row)
{
    const QRect card = cardRect(row);
    return {card.left() + kCardPadX, card.top() + kCardPadTop, card.width() - 2 * kCardPadX,
            kFirstLine};
}

inline QRect statusRect(const QRect &row)
{
    const QRect line = firstLineRect(row);
    return {line.left(), line.top(), kSlot, kFirstLine};
}

inline QRect assetButton(const QRect &row, int fromRight)
{
    const QRect line = firstLineRect(row);
    return {line.right() + 1 - kButton * fromRight - 4 * (fromRight - 1),
            line.top() + (kFirstLine - kButton) / 2, kButton, kButton};
}

inline QRect leadingRect(const QRect &row)
{
    const QRect line = firstLineRect(row);
    return {line.left(), line.bottom() + 1 + kLineGap, kSlot, kSlot};
}

inline QRect badgeRect(const QRect &leading)
{
    return {leading.right() + 1 - kBadge + 3, leading.bottom() + 1 - kBadge + 3, kBadge, kBadge};
}

// Where the readings' chips wrap, and their width for a row `rowWidth` wide.
inline int footerWidth(int rowWidth)
{
    return std::max(1, rowWidth - 2 * (kCardMarginX + kCardPadX));
}

inline QRect footerRect(const QRect &row, int lines, int chipsHeight)
{
    const QRect line = firstLineRect(row);
    const int top = line.bottom() + 1 + kLineGap + std::max(kSlot, lines * kSmallLine) + kFooterGap;
    return {line.left(), top, line.width(), chipsHeight};
}

inline int assetRowHeight(int lines, int chipsHeight)
{
    const int footer = chipsHeight > 0 ? kFooterGap + chipsHeight : 0;
    return 2 * kCardMarginY + kCardPadTop + kFirstLine + kLineGap
        + std::max(kSlot, lines * kSmallLine) + footer + kCardPadBottom;
}

} // namespace FleetRowGeometry

// The rows as the view sees them; the texts of asset rows are made once per
// rebuild or clock change.
class FleetSidebarListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // A row's key: "group-header-<key>", "list-asset-<id>", ...
    static constexpr int keyRole = Qt::UserRole + 1;
    // Reported alone for rows whose texts changed but not their heights.
    static constexpr int textsRole = Qt::UserRole + 2;

    const QList<FleetListRow> *rows = nullptr;
    const FleetMultiSelection *selection = nullptr;
    FleetAssetRowText::Options textOptions;
    std::optional<QString> openAssetId;
    // The asset whose thumbnail is being dragged onto a category.
    std::optional<QString> draggedAssetId;
    // Thumbnails can be dragged onto a category (they carry a badge).
    bool dragEnabled = false;
    // Where the thumbnails' photos load from, and the origin their
    // addresses resolve against.
    QPointer<MapThumbnailLoader> photos;
    QUrl photoOrigin;
    // The group header an acceptable drag hovers over (its group key).
    std::optional<QString> dropHoverKey;
    std::function<bool(const LiveMapAsset &)> isFavourite;
    bool assetActions = false;
    // The asset whose actions are being looked up: its button waits.
    std::optional<QString> actionsLoadingId;
    bool blinkOn = true;
    // What the view's paint under way exposes (empty between paints): a
    // row exposed only where its status dot is paints only that.
    QRegion exposed;
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The shape of each row (no lines for rows without an asset, -1 lines
    // for rows not sized yet), made with the text options in force while
    // `linesCurrent`; the rows are sized by them.
    mutable std::vector<FleetRowShape> lineCounts;
    bool linesCurrent = false;
    // Whether a row whose record did not change may keep its shape.
    bool countsKept = true;

    static FleetRowShape shapeOfRow(const FleetListRow &row,
                                    const FleetAssetRowText::Options &options)
    {
        return row.asset ? FleetAssetRowText::shape(*row.asset, options) : FleetRowShape();
    }
    // `before` are the rows the current shapes were made for, in the same
    // places: a row whose record the stream left alone keeps its shape.
    std::vector<FleetRowShape> countLines(const QList<FleetListRow> &list,
                                          const QList<FleetListRow> &before) const
    {
        std::vector<FleetRowShape> counts;
        counts.reserve(std::size_t(list.size()));
        for (qsizetype at = 0; at < list.size(); ++at) {
            const FleetListRow &row = list.at(at);
            const FleetListRow &was = before.at(at);
            const bool unchanged = countsKept && row.asset && was.asset
                && row.asset->sharesDataWith(*was.asset) && std::size_t(at) < lineCounts.size();
            counts.push_back(unchanged ? lineCounts[std::size_t(at)]
                                       : shapeOfRow(row, textOptions));
        }
        return counts;
    }
    // Asset rows are sized as the view sizes them: a list shown for the
    // first time sizes no row before it is laid out.
    std::vector<FleetRowShape> uncountedLines(const QList<FleetListRow> &list) const
    {
        std::vector<FleetRowShape> counts;
        counts.reserve(std::size_t(list.size()));
        for (const FleetListRow &row : list)
            counts.push_back(FleetRowShape {row.asset ? -1 : 0, 0});
        return counts;
    }
    bool allCounted() const
    {
        return linesCurrent
            && std::none_of(lineCounts.begin(), lineCounts.end(),
                            [](const auto &n) { return n.lines < 0; });
    }
    FleetRowShape shapeOf(int row) const
    {
        if (!linesCurrent || std::size_t(row) >= lineCounts.size())
            return shapeOfRow(rows->at(row), textOptions);
        FleetRowShape &shape = lineCounts[std::size_t(row)];
        if (shape.lines < 0)
            shape = shapeOfRow(rows->at(row), textOptions);
        return shape;
    }
    // The height of the chips of `shape` in the readings' font.
    int chipsHeight(const FleetRowShape &shape) const
    {
        const QFontMetrics metrics(textOptions.readingsFont());
        return fleetTelemetryChipsHeight(shape.chipLines, std::max(14, metrics.height()));
    }

    void reset()
    {
        beginResetModel();
        m_texts.clear();
        endResetModel();
    }
    // Rows may take other heights.
    void refresh()
    {
        m_texts.clear();
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
    // Rows keep their heights.
    void refreshTexts()
    {
        m_texts.clear();
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {textsRole});
    }
    // Whether `row`, painted for the record `was`, paints the same for the
    // newer `asset`: the stream mostly moves assets and ticks their report
    // times, which a row shows as its status and an age by the minute.
    bool paintsAlike(int row, const LiveMapAsset &was, const LiveMapAsset &asset) const
    {
        const auto painted = m_texts.constFind(row);
        return painted != m_texts.cend() && was.bluetoothBeacons().isEmpty()
            && asset.bluetoothBeacons().isEmpty() && was.bluetoothOnly() == asset.bluetoothOnly()
            && was.effectiveStatus(now) == asset.effectiveStatus(now)
            && mapFleetAssetSameTelemetry(was, asset) && was.imageUrl() == asset.imageUrl()
            && *painted == FleetAssetRowText::of(asset, textOptions, now);
    }
    // The records of `changed` are newer, with the same heights: only the
    // rows on screen (`first` to `last`) repaint now, the rest with their
    // new texts once they show.
    void rowsChanged(const std::vector<int> &changed, int first, int last)
    {
        for (int row : changed) {
            m_texts.remove(row);
            if (row >= first && row <= last)
                Q_EMIT dataChanged(index(row), index(row), {textsRole});
        }
    }
    // The clock moved on from `before` to `now`. The fleet refreshes every
    // second and ages read by the minute: rows on screen (`first` to
    // `last`) whose texts and status read the same at the new time keep
    // what they painted, and the others repaint; every other row writes
    // its texts afresh once it shows.
    void moveClock(const QDateTime &before, int first, int last)
    {
        QHash<int, FleetAssetRowText> kept;
        std::vector<int> moved;
        for (int row = std::max(first, 0); row <= last && row < rowCount(); ++row) {
            const std::optional<LiveMapAsset> &asset = rows->at(row).asset;
            if (!asset)
                continue;
            FleetAssetRowText text = FleetAssetRowText::of(*asset, textOptions, now);
            const auto painted = m_texts.constFind(row);
            // A tag's reading is drawn by its own age.
            const bool same = painted != m_texts.cend() && *painted == text
                && asset->bluetoothBeacons().isEmpty()
                && asset->effectiveStatus(before) == asset->effectiveStatus(now);
            kept.insert(row, std::move(text));
            if (!same)
                moved.push_back(row);
        }
        m_texts = std::move(kept);
        for (int row : moved)
            Q_EMIT dataChanged(index(row), index(row), {textsRole});
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !rows ? 0 : int(rows->size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != keyRole || !index.isValid())
            return {};
        const FleetListRow &row = rows->at(index.row());
        switch (row.kind) {
        case FleetListRow::Kind::header:
            return QStringLiteral("group-header-") + row.groupKey;
        case FleetListRow::Kind::asset:
            return QStringLiteral("list-asset-") + row.asset->id();
        case FleetListRow::Kind::distanceError:
            return QStringLiteral("map-distance-error");
        case FleetListRow::Kind::empty:
            break;
        }
        return QStringLiteral("map-empty-fleet");
    }

    const FleetAssetRowText &text(int row) const
    {
        auto found = m_texts.find(row);
        if (found == m_texts.end())
            found = m_texts.insert(row,
                                   FleetAssetRowText::of(*rows->at(row).asset, textOptions, now));
        return *found;
    }
    bool highlighted(const LiveMapAsset &asset) const
    {
        return selection->contains(asset.id()) || openAssetId == asset.id();
    }

private:
    mutable QHash<int, FleetAssetRowText> m_texts;
};

// The delegate that sizes and draws the rows of `model` in `view`.
QStyledItemDelegate *newFleetRowDelegate(FleetSidebarListModel *model, QListView *view);
