#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "app/asset_control/records/asset_control_view_preferences.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class AssetControlFleetRows;
class QLabel;
class QScrollBar;
class QPushButton;
class QToolButton;

// What the fleet table shows and whom it tells; the creator owns the rows,
// the selection, the sort and the paging, and rebuilds the table with new
// inputs after every change.
struct AssetControlFleetTableInputs
{
    QList<AssetControlAsset> assets;
    std::optional<QString> selectedId;
    QSet<QString> checkedIds;
    std::function<void(const AssetControlAsset &)> onSelect;
    // Only ids of loaded rows.
    std::function<void(const QSet<QString> &)> onCheckedChanged;
    QString sort = QStringLiteral("reference");
    // None: the platform does not sort, and headings are plain text.
    std::function<void(const QString &)> onSort;
    QDateTime now;
    bool hasMore = false;
    bool loadingMore = false;
    std::optional<qint64> totalMatching;
    std::function<void()> onLoadMore;
    std::optional<QString> error;
    // The creator's further actions in the selection bar (the bulk actions).
    std::function<QList<QWidget *>(QWidget *parent)> selectionActions;
    // "engine_hours" and "odometer_km".
    std::function<QHash<QString, AssetControlReading>(const AssetControlAsset &)> readings;
    std::function<QStringList(const AssetControlAsset &)> categoryNames;
    bool compact = false;
    std::function<void(bool)> onCompactChanged;
    QList<AssetControlFleetColumn> columns = assetControlDefaultFleetColumns();
    std::function<void(const QList<AssetControlFleetColumn> &)> onColumnsChanged;
};

// The asset-control screen's table of assets: a check box and "Reference /
// name" before the chosen optional columns, a toolbar (count, sort,
// columns, their order, density), a selection bar while rows are checked,
// and the footer with the last page error and "Load more assets". The table
// keeps only its column list and density, read from the first inputs;
// checked ids of rows that are not loaded are ignored. Rows are painted,
// as far as they show.
class AssetControlFleetTable : public QWidget
{
    Q_OBJECT

public:
    explicit AssetControlFleetTable(AssetControlFleetTableInputs inputs, QWidget *parent = nullptr);
    ~AssetControlFleetTable() override;

    void setInputs(AssetControlFleetTableInputs inputs);
    const AssetControlFleetTableInputs &inputs() const { return m_inputs; }
    const QList<AssetControlFleetColumn> &columns() const { return m_columns; }
    bool compact() const { return m_compact; }
    // The loaded checked ids.
    QSet<QString> selected() const;
    AssetControlFleetRows *rows() const { return m_rows; }

    void toggleColumn(AssetControlFleetColumn column);
    void setColumns(QList<AssetControlFleetColumn> columns);
    void toggleCompact();
    // Copies references ("reference") or serial numbers ("serial").
    void copyIdentifiers(const QString &which);
    void toggleSelectLoaded();

private:
    void rebuild();
    void syncScrollBars();
    void openColumnOrder();

    AssetControlFleetTableInputs m_inputs;
    QList<AssetControlFleetColumn> m_columns;
    bool m_compact = false;
    QLabel *m_count = nullptr;
    QToolButton *m_sort = nullptr;
    QToolButton *m_columnMenu = nullptr;
    QToolButton *m_density = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_selectionText = nullptr;
    QWidget *m_selectionActions = nullptr;
    AssetControlFleetRows *m_rows = nullptr;
    QScrollBar *m_horizontal = nullptr;
    QScrollBar *m_vertical = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_loadMore = nullptr;
};

// The painted rows under their header, scrolling both ways.
class AssetControlFleetRows : public QWidget
{
    Q_OBJECT

public:
    explicit AssetControlFleetRows(AssetControlFleetTable *table);

    int rowHeight() const;
    int contentWidth() const;
    void setOffsets(int horizontal, int vertical);
    QPoint offsets() const { return m_offsets; }
    // The texts a cell shows (first line, second line), for tests and the
    // painting alike.
    QPair<QString, QString> cellTexts(const AssetControlAsset &asset,
                                      AssetControlFleetColumn column) const;
    QString title(const AssetControlAsset &asset) const;
    // What a tap at `point` hits.
    struct Hit
    {
        int row = -1;
        bool header = false;
        bool checkBox = false;
        std::optional<QString> sortKey;
    };
    Hit hitAt(const QPoint &point) const;
    // The largest offsets the rows scroll to.
    QPoint maxOffsets() const;

Q_SIGNALS:
    // The offsets, or what they may be, changed.
    void scrolled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintHeader(QPainter &painter, int width) const;
    void paintRow(QPainter &painter, const AssetControlAsset &asset, int top, int width) const;
    void clampOffsets();

    AssetControlFleetTable *m_table;
    QPoint m_offsets;
};
