/*
 * Answers a view's questions about the fleet from one list of assets and one list of column ids,
 * without storing cell text. A view asks data(), which goes through cellText() to format the asset
 * and column with the current resolvers and age formatter. The setters swap the stored state and
 * tell views how much to read again: a reset when rows or columns differ in shape, a change signal
 * when only contents or labels do. Row and column numbers therefore hold only until the next
 * reset.
 */
#include "app/fleet_panel/map_fleet_table_model.h"

MapFleetTableModel::MapFleetTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void MapFleetTableModel::setAssets(QList<LiveMapAsset> assets)
{
    // The comparison has to come before the move below, since it reads the held list and the new
    // one side by side.
    if (!sameRows(assets)) {
        beginResetModel();
        m_assets = std::move(assets);
        endResetModel();
        return;
    }
    // The stream's newer records of the same rows: a reset would drop the
    // view's current cell and selection and lay out every row again. Rows
    // whose records are the ones already held show what they showed.
    const QList<LiveMapAsset> previous = std::exchange(m_assets, std::move(assets));
    // Without columns there is no cell to name in dataChanged, but the newer records are already
    // stored by now.
    if (m_columns.isEmpty())
        return;
    // One span from the first newer record to the last: a view repaints
    // what it shows of any span of cells, and the stream renews records
    // all over the fleet, which would be thousands of signals each.
    qsizetype first = 0;
    // With five rows of which 1 and 3 are new, first stops at 1 and last at 3, so row 2 is
    // repainted too. If no record is new, first reaches the size and nothing is emitted.
    while (first < m_assets.size() && m_assets.at(first).sharesDataWith(previous.at(first)))
        ++first;
    qsizetype last = m_assets.size() - 1;
    while (last > first && m_assets.at(last).sharesDataWith(previous.at(last)))
        --last;
    if (first < m_assets.size())
        Q_EMIT dataChanged(index(int(first), 0), index(int(last), columnCount() - 1));
}

bool MapFleetTableModel::sameRows(const QList<LiveMapAsset> &assets) const
{
    if (assets.size() != m_assets.size())
        return false;
    for (qsizetype row = 0; row < assets.size(); ++row) {
        const LiveMapAsset &asset = assets.at(row);
        const LiveMapAsset &held = m_assets.at(row);
        // Sharing the record already implies the same id, so ids are read only for renewed
        // records.
        if (!asset.sharesDataWith(held) && asset.id() != held.id())
            return false;
    }
    return true;
}

void MapFleetTableModel::setColumns(QStringList columns, QHash<QString, QString> labels)
{
    // Labels change within the same reset, so a view can't read new columns with the old labels.
    beginResetModel();
    m_columns = std::move(columns);
    m_labels = std::move(labels);
    endResetModel();
}

void MapFleetTableModel::setLabels(QHash<QString, QString> labels)
{
    m_labels = std::move(labels);
    if (!m_columns.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void MapFleetTableModel::setResolvers(MapFleetResolvers resolvers, MapFleetAgeFormatter age)
{
    m_resolvers = std::move(resolvers);
    m_age = std::move(age);
    if (!m_assets.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void MapFleetTableModel::setHighlightedIds(QSet<QString> ids)
{
    m_highlighted = std::move(ids);
    // Only the background role is named, as highlighting leaves the cell text alone.
    if (!m_assets.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::BackgroundRole});
}

void MapFleetTableModel::setStatusMarker(std::function<QIcon(const LiveMapAsset &)> marker)
{
    m_statusMarker = std::move(marker);
}

QString MapFleetTableModel::label(const QString &column) const
{
    const auto found = m_labels.constFind(column);
    return found != m_labels.constEnd() ? *found : mapFleetColumnLabel(column);
}

QString MapFleetTableModel::cellText(int row, int column) const
{
    // Out-of-range positions give an empty text, so callers may pass a row or column that a reset
    // has since removed.
    if (row < 0 || row >= m_assets.size() || column < 0 || column >= m_columns.size())
        return {};
    return mapFleetColumnText(m_assets[row], m_columns[column], m_age, m_resolvers);
}

int MapFleetTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no rows beneath them.
    return parent.isValid() ? 0 : int(m_assets.size());
}

int MapFleetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant MapFleetTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_assets.size())
        return {};
    const LiveMapAsset &asset = m_assets[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cellText(index.row(), index.column());
    case Qt::ToolTipRole:
        return plainTextTooltip(cellText(index.row(), index.column()));
    case Qt::DecorationRole:
        if (m_statusMarker && m_columns.value(index.column()) == u"status")
            return m_statusMarker(asset);
        return {};
    case Qt::BackgroundRole:
        // A default QColor is invalid, so highlighted ids show nothing until a colour has been
        // set.
        if (m_highlight.isValid() && m_highlighted.contains(asset.id()))
            return m_highlight;
        return {};
    case AssetIdRole:
        return asset.id();
    default:
        return {};
    }
}

QVariant MapFleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return label(m_columns[section]);
    if (role == Qt::ToolTipRole)
        return plainTextTooltip(label(m_columns[section]));
    return {};
}

QString plainTextTooltip(const QString &text)
{
    // An empty text stays empty, because the paragraph wrapped round it would no longer count as
    // an empty tooltip.
    if (text.isEmpty())
        return {};
    // The paragraph tag makes Qt choose rich text every time, and escaping then shows markup
    // literally: "<b>" becomes "&lt;b&gt;" and reads as "<b>". The pre style keeps line breaks and
    // runs of spaces.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}
