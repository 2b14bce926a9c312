#pragma once

#include "app/history/data_list/history_data_columns.h"
#include "app/history/data_list/history_data_preferences.h"
#include "app/history/data_list/history_search_texts.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The data list without its widgets: which records match the search, in
// which order, under which columns of what width. Over a week of reports
// the work is long, so the model only holds its state and the results; the
// view has the history's columns, search texts and rows made off the UI
// thread by the jobs below and hands their results back.
class HistoryDataListModel
{
public:
    using Rows = std::vector<const AssetHistoryRecord *>;

    // The records to list instead of all the history's: the screen's
    // filtered records. None lists every record. A new history starts with
    // the built-in columns only until setColumns(), and its rows and search
    // texts are made anew.
    void setHistory(const AssetHistory &history, std::optional<Rows> records = std::nullopt);
    const std::optional<AssetHistory> &history() const { return m_history; }
    const std::optional<Rows> &records() const { return m_records; }

    void setQuery(const QString &query) { m_query = query.trimmed().toLower(); }
    const QString &query() const { return m_query; }
    // The sort column flips its direction; another column sorts ascending.
    void sortBy(const QString &key);
    const QString &sortKey() const { return m_sortKey; }
    bool descending() const { return m_descending; }

    // The built-in columns, then the history's raw ones once read.
    const QList<HistoryDataColumn> &available() const { return m_available; }
    // historyDataColumns() of the current history.
    void setColumns(QList<HistoryDataColumn> columns);
    // The preferred columns that resolve, else the default ones.
    QList<HistoryDataColumn> visibleColumns() const;
    double width(const HistoryDataColumn &column) const;
    const HistoryDataPreferences &preferences() const { return m_preferences; }
    // Normalised against this history's columns (the defaults go first
    // when none of them resolves); every change moves the generation on.
    void setPreferences(const HistoryDataPreferences &preferences);
    int generation() const { return m_generation; }
    // The dragged column takes the target's place; false when nothing moved.
    bool moveColumn(const QString &dragged, const QString &target);
    void resize(const QString &key, double width);

    // What the rows are made of: the history, the records listed, the query
    // and the sort.
    struct RowsKey
    {
        // Moved on by every history, and every change of the records.
        quint64 history = 0;
        quint64 records = 0;
        QString query;
        QString sortKey;
        bool descending = false;
        bool operator==(const RowsKey &) const = default;
    };
    // The rows' work, self-contained so that any thread may run it; it
    // makes the search texts too when a query needs them first.
    struct RowsWork
    {
        RowsKey key;
        std::function<std::pair<Rows, std::shared_ptr<const HistorySearchTexts>>()> run;
    };

    // The rows last made: those of the current state when rowsCurrent().
    const Rows &rows() const { return m_rows; }
    bool rowsCurrent() const { return m_history && m_rowsKey == currentKey(); }
    // Makes the rows at once when they need no work: every record of the
    // history in time order. False when they need rowsWork().
    bool rowsAtOnce();
    RowsWork rowsWork() const;
    // A work's result; dropped when the state moved on meanwhile.
    void setRows(const RowsKey &key, Rows rows,
                 std::shared_ptr<const HistorySearchTexts> searchable);

    // "3 of 500 records. " and the hint for the width mode.
    QString status(bool expanded) const;

    // Indented by two spaces: id, UTC record time, coordinates, properties.
    static QString recordJson(const AssetHistoryRecord &record);
    // The lower-case search text of each record of `history`, in order.
    static HistorySearchTexts searchTexts(const AssetHistory &history);

private:
    // Normalised against this history's columns, without a new generation.
    void apply(const HistoryDataPreferences &preferences);
    HistoryDataColumn sortColumn() const;
    RowsKey currentKey() const;

    std::optional<AssetHistory> m_history;
    std::optional<Rows> m_records;
    QList<HistoryDataColumn> m_available = HistoryDataColumn::builtIn();
    HistoryDataPreferences m_preferences;
    int m_generation = 0;
    QString m_query;
    QString m_sortKey = QStringLiteral("time");
    bool m_descending = false;
    // Lower-case search text per record, by position in the history; made
    // for the first query.
    std::shared_ptr<const HistorySearchTexts> m_searchable;
    quint64 m_historySerial = 0;
    quint64 m_recordsSerial = 0;
    std::optional<RowsKey> m_rowsKey;
    Rows m_rows;
};
