#pragma once

#include "app/platform_data/map_fleet_table_layout.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class FleetCopyCell;
class MapFleetHeaderView;
class MapFleetTableModel;
class QHeaderView;
class QLabel;
class QMenu;
class QTableView;

// The fleet as a table: one row per asset, in the order given (the screen
// sorts with compareFleetAssets), one column per column id. Rows are made
// only as they scroll into view. "Reference" and "Name" stay at the left
// while the other columns scroll, as long as they leave 96 px to the rest.
// A header click asks for sorting; columns are reordered by dragging their
// header's handle or from its options menu and resized by dragging its
// edge or from the menu; every cell can be copied: a copy button shows on
// the cell under the pointer (or with the focus), and a long press, the
// menu key or Shift+F10 open the cell's menu. A secondary click asks for
// the asset's own menu. The table keeps its column order and
// widths between updates and reports changes through its signals; the
// screen stores them in the map view and passes them back.
class MapFleetTable : public QWidget
{
    Q_OBJECT

public:
    explicit MapFleetTable(QWidget *parent = nullptr);
    ~MapFleetTable() override;

    void setAssets(QList<LiveMapAsset> assets);
    // Normalised: the table always has a column, identity columns first.
    void setColumns(const QStringList &columns);
    // Normalised: column ids only, each width between its minimum and 640.
    void setColumnWidths(const MapFleetColumnWidths &widths);
    void setSort(const QString &column, bool ascending);
    void setResolvers(MapFleetResolvers resolvers, MapFleetAgeFormatter age);
    void setHighlightedIds(QSet<QString> ids);
    void setStatusMarker(std::function<QIcon(const LiveMapAsset &)> marker);

    const QStringList &columns() const { return m_columns; }
    // The width a column has in the table, before text scaling.
    double columnWidth(const QString &column) const;
    // The identity columns now frozen at the left.
    QStringList frozenColumns() const;
    QTableView *view() const { return m_view; }
    MapFleetHeaderView *header() const;
    MapFleetTableModel *model() const { return m_model; }

    // The header's menu for `column`, as the column options button opens it.
    QMenu *columnMenu(const QString &column, QWidget *parent);
    // The cell menu: "Copy <label>" and "Asset actions".
    QMenu *cellMenu(int row, int column, const QPoint &globalPosition, QWidget *parent);
    void copyCell(int row, int column);
    // Pops the cell menu of `index` up at `globalPosition`.
    void openCellMenu(const QModelIndex &index, const QPoint &globalPosition);

    // The changes the header's controls make.
    void reorderColumn(const QString &moving, const QString &target, bool after);
    void changeWidth(const QString &column, double width, bool notify = true);
    void resetWidth(const QString &column);

Q_SIGNALS:
    void sortRequested(const QString &column);
    void assetOpened(const LiveMapAsset &asset);
    void assetMenuRequested(const LiveMapAsset &asset, const QPoint &globalPosition);
    void columnWidthsChanged(const MapFleetColumnWidths &widths);
    void columnsChanged(const QStringList &columns);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double textScale() const;
    // Gauge columns are labelled by what the assets report.
    QHash<QString, QString> discoveredLabels() const;
    void applyColumns();
    void applyWidths();
    void updateFrozen();
    void sectionResized(int logical, int oldSize, int newSize);
    void headerMenu(QHeaderView *header, const QPoint &position);
    void tableMenu(QTableView *view, const QPoint &position);

    MapFleetTableModel *m_model;
    QTableView *m_view;
    // Over the left end of m_view: the frozen identity columns.
    QTableView *m_frozen;
    QLabel *m_empty;
    QList<FleetCopyCell *> m_copyCells;
    QStringList m_columns;
    MapFleetColumnWidths m_widths;
    QString m_sortColumn;
    bool m_sortAscending = true;
    // Set while the table itself changes sections, so their signals are
    // not taken for the user's.
    bool m_applying = false;
    // A resize drag changed a width that is not reported yet.
    bool m_resizePending = false;
};
