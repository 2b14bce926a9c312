#pragma once

#include "app/history/data_list/history_data_list_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;
class QLineEdit;
class QTableView;
class HistoryDataTableModel;

// The data list view: the records of the history (or the screen's
// filtered ones) as a table with search, sorting, reordering and resizing
// of columns, the column chooser, the cell menu and the record inspector.
// The layout is kept per account; loading and saving failures leave the
// table as it is, unnoticed.
class HistoryDataList : public QWidget
{
    Q_OBJECT

public:
    using NamespaceReader = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Inputs
    {
        std::function<void(const AssetHistoryRecord *)> selectRecord;
        // None: the layout lives only as long as the view.
        NamespaceReader accountNamespace;
        SupportDirectoryProvider supportDirectory;
    };

    explicit HistoryDataList(Inputs inputs, QWidget *parent = nullptr);
    ~HistoryDataList() override;

    // `records`: the screen's filtered records, listed instead of all.
    void show(const AssetHistory &history, const AssetHistoryRecord *selected,
              const std::optional<std::vector<const AssetHistoryRecord *>> &records = std::nullopt);
    const HistoryDataListModel &model() const { return m_model; }
    // Whether the list fills the screen, and what "Full width" and "Return
    // to map" call.
    void setExpanded(bool expanded, std::function<void()> toggle);

    // For the table.
    void changePreferences(const HistoryDataPreferences &preferences, bool save = true);
    void queueSave();
    void sortBy(int section);
    void moveColumn(int from, int to);
    void resizeColumn(int section, int width);
    void openCellMenu(const QModelIndex &index, const QPoint &globalPosition);
    void inspectCell(const QModelIndex &index);
    void chooseColumns();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> start();
    QCoro::Task<> save(HistoryDataPreferences preferences);
    QCoro::Task<> readColumns();
    QCoro::Task<> makeRows();
    // Shows the rows of the list's state, or has them made first.
    void refresh();
    void layoutColumns();
    void sizeRows();

    Inputs m_inputs;
    HistoryDataListModel m_model;
    std::optional<QString> m_namespace;
    bool m_namespaceRead = false;
    // Asked for before the namespace was known.
    bool m_savePending = false;
    const AssetHistoryRecord *m_selected = nullptr;
    int m_columnsGeneration = 0;
    // The rows being made for the state of this key.
    std::optional<HistoryDataListModel::RowsKey> m_rowsPending;
    QLineEdit *m_search = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_expand = nullptr;
    std::function<void()> m_toggleExpanded;
    bool m_expanded = false;
    QLabel *m_empty = nullptr;
    QTableView *m_table = nullptr;
    HistoryDataTableModel *m_rows = nullptr;
    bool m_laying = false;
};
