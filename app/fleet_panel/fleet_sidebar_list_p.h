#pragma once

#include "app/fleet_panel/fleet_asset_row.h"
#include "app/fleet_panel/fleet_list_rows.h"
#include "app/fleet_panel/fleet_multi_selection.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QRect>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class QListView;
class QStyledItemDelegate;

// Where the parts of a fleet list row sit: the delegate draws them there and
// the list finds what a click or a drag landed on.
namespace FleetRowGeometry {

inline constexpr int kHeaderHeight = 36;
inline constexpr int kPad = 8;
inline constexpr int kDot = 12;
inline constexpr int kLeading = 48;
inline constexpr int kButton = 24;
inline constexpr int kTextLeft = kPad + 20 + kPad + kLeading + kPad;
inline constexpr int kTitleLine = 20;
inline constexpr int kSmallLine = 17;
inline constexpr double kDraggedOpacity = 0.4;

inline QRect headerButton(const QRect &row, int fromRight)
{
    return {row.right() - kPad - kButton * fromRight - 4 * (fromRight - 1),
            row.top() + (row.height() - kButton) / 2, kButton, kButton};
}

inline QRect assetButton(const QRect &row, int fromRight)
{
    return {row.right() - kPad - kButton * fromRight - 4 * (fromRight - 1), row.top() + kPad + 12,
            kButton, kButton};
}

inline QRect leadingRect(const QRect &row)
{
    return {row.left() + kPad + 20 + kPad, row.top() + kPad, kLeading, kLeading};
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
    std::function<bool(const LiveMapAsset &)> isFavourite;
    bool assetActions = false;
    // The asset whose actions are being looked up: its button waits.
    std::optional<QString> actionsLoadingId;
    bool blinkOn = true;
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The lines under the title of each row (0 for rows without an
    // asset, -1 for rows not sized yet), counted with the text options in
    // force while `linesCurrent`; the rows are sized by them.
    mutable std::vector<int> lineCounts;
    bool linesCurrent = false;
    // Whether a row whose record did not change may keep its count.
    bool countsKept = true;

    static int linesOfRow(const FleetListRow &row, const FleetAssetRowText::Options &options)
    {
        return row.asset ? FleetAssetRowText::lineCount(*row.asset, options) : 0;
    }
    // `before` are the rows the current counts were made for, in the same
    // places: a row whose record the stream left alone keeps its count.
    std::vector<int> countLines(const QList<FleetListRow> &list,
                                const QList<FleetListRow> &before) const
    {
        std::vector<int> counts;
        counts.reserve(std::size_t(list.size()));
        for (qsizetype at = 0; at < list.size(); ++at) {
            const FleetListRow &row = list.at(at);
            const FleetListRow &was = before.at(at);
            const bool unchanged = countsKept && row.asset && was.asset
                && row.asset->sharesDataWith(*was.asset) && std::size_t(at) < lineCounts.size();
            counts.push_back(unchanged ? lineCounts[std::size_t(at)]
                                       : linesOfRow(row, textOptions));
        }
        return counts;
    }
    // Asset rows are counted as the view sizes them: a list shown for the
    // first time counts no row before it is laid out.
    std::vector<int> uncountedLines(const QList<FleetListRow> &list) const
    {
        std::vector<int> counts;
        counts.reserve(std::size_t(list.size()));
        for (const FleetListRow &row : list)
            counts.push_back(row.asset ? -1 : 0);
        return counts;
    }
    bool allCounted() const
    {
        return linesCurrent
            && std::none_of(lineCounts.begin(), lineCounts.end(), [](int n) { return n < 0; });
    }
    int linesOf(int row) const
    {
        if (!linesCurrent || std::size_t(row) >= lineCounts.size())
            return linesOfRow(rows->at(row), textOptions);
        int &lines = lineCounts[std::size_t(row)];
        if (lines < 0)
            lines = linesOfRow(rows->at(row), textOptions);
        return lines;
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
    void rowsChanged(int first, int last)
    {
        m_texts.removeIf(
            [first, last](const auto &text) { return text.key() >= first && text.key() <= last; });
        Q_EMIT dataChanged(index(first), index(last), {textsRole});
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
