#pragma once

#include "app/history/data_list/history_data_columns.h"
#include "app/history/data_list/history_data_preferences.h"
#include "app/history/data_list/history_search_texts.h"

#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

// The data list without its widgets: which records match the search, in
// which order, under which columns of what width. Search texts are built
// once per history and sorting reruns only when the records, the query or
// the sort change.
class HistoryDataListModel
{
public:
    // The records to list instead of all the history's: the screen's
    // filtered records. None lists every record.
    void setHistory(const AssetHistory &history,
                    std::optional<std::vector<const AssetHistoryRecord *>> records = std::nullopt);
    const std::optional<AssetHistory> &history() const { return m_history; }
    const std::optional<std::vector<const AssetHistoryRecord *>> &records() const
    {
        return m_records;
    }

    void setQuery(const QString &query) { m_query = query.trimmed().toLower(); }
    // The sort column flips its direction; another column sorts ascending.
    void sortBy(const QString &key);
    const QString &sortKey() const { return m_sortKey; }
    bool descending() const { return m_descending; }

    const QList<HistoryDataColumn> &available() const { return m_available; }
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

    const std::vector<const AssetHistoryRecord *> &rows();
    // "3 of 500 records. " and the hint for the width mode.
    QString status(bool expanded);
    qsizetype sourceIndex(const AssetHistoryRecord *record) const;

    // Indented by two spaces: id, UTC record time, coordinates, properties.
    static QString recordJson(const AssetHistoryRecord &record);

private:
    // Normalised against this history's columns, without a new generation.
    void apply(const HistoryDataPreferences &preferences);
    HistoryDataColumn sortColumn() const;

    std::optional<AssetHistory> m_history;
    std::optional<std::vector<const AssetHistoryRecord *>> m_records;
    QList<HistoryDataColumn> m_available;
    HistoryDataPreferences m_preferences;
    int m_generation = 0;
    QString m_query;
    QString m_sortKey = QStringLiteral("time");
    bool m_descending = false;
    // Lower-case search text per record, by position in the history.
    HistorySearchTexts m_searchable;
    QHash<const AssetHistoryRecord *, qsizetype> m_indexes;
    struct RowsKey
    {
        const void *records = nullptr;
        QString query;
        QString sortKey;
        bool descending = false;
        bool operator==(const RowsKey &) const = default;
    };
    std::optional<RowsKey> m_rowsKey;
    std::vector<const AssetHistoryRecord *> m_rows;
};
