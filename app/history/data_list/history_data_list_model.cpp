/*
 * Turns a history, a query and a sort order into a list of record pointers, and stored preferences
 * into the columns shown. A change to the history, the records, the query or the sort changes
 * currentKey(), which marks the rows last made as out of date. New rows come from rowsAtOnce() or,
 * when that returns false, from running the closure of rowsWork() and passing its result to
 * setRows() with the key it came with. Column layout takes a separate path, in which every change
 * ends in apply().
 */
#include "app/history/data_list/history_data_list_model.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

QString shortest(double value)
{
    // Gives the fewest digits that still read back as the same double, so 0.1 is searched as "0.1"
    // without a tail of rounding digits.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString isoUtc(HistoryInstant instant)
{
    const qint64 us = instant.time_since_epoch().count();
    // Integer division truncates towards zero, so negative counts are shifted by 999 to round down
    // instead. For -1 this gives ms = -1 and a remainder of 999, printed as 23:59:59.999999Z;
    // plain division would leave a remainder of -1.
    const qint64 ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    QString text
        = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    // The extra three digits appear only when there is a remainder: 1500 ends in .001500Z, 2000 in
    // .002Z.
    if (const int micro = int(us - ms * 1000); micro != 0)
        text += u"%1"_s.arg(micro, 3, 10, QChar(u'0'));
    return text + u'Z';
}

// Lower-cased because setQuery() lower-cases the query too. The JSON at the end makes the raw
// properties searchable along with the fields listed before it.
QString searchText(const AssetHistoryRecord &record)
{
    QStringList parts {historyDataLocalTime(record.time()),
                       historyDataLocalTime(record.deviceTime()),
                       record.eventLabel(),
                       record.address().value_or(QString()),
                       record.id().value_or(QString()),
                       record.latitude() ? shortest(*record.latitude()) : QString(),
                       record.longitude() ? shortest(*record.longitude()) : QString(),
                       HistoryDataListModel::recordJson(record)};
    return parts.join(u' ').toLower();
}

} // namespace

void HistoryDataListModel::setHistory(const AssetHistory &history, std::optional<Rows> records)
{
    // Stored with a new serial before the comparison, so that another filter on the same history
    // still makes the rows stale. The early return then keeps the raw columns and search texts,
    // which depend on the history alone.
    m_records = std::move(records);
    ++m_recordsSerial;
    if (m_history && m_history->sameAs(history))
        return;
    m_history = history;
    ++m_historySerial;
    m_available = HistoryDataColumn::builtIn();
    m_searchable.reset();
    // The rows point into the previous history's records, so they go together with it.
    m_rowsKey.reset();
    m_rows.clear();
    apply(m_preferences);
}

void HistoryDataListModel::setColumns(QList<HistoryDataColumn> columns)
{
    m_available = std::move(columns);
    // Which keys resolve and how narrow a column may be depend on the available columns, so the
    // preferences are normalised again.
    apply(m_preferences);
}

HistorySearchTexts HistoryDataListModel::searchTexts(const AssetHistory &history)
{
    HistorySearchTexts texts;
    for (const AssetHistoryRecord &record : history.records())
        texts.add(searchText(record));
    return texts;
}

void HistoryDataListModel::sortBy(const QString &key)
{
    if (key == m_sortKey) {
        m_descending = !m_descending;
        return;
    }
    m_sortKey = key;
    m_descending = false;
}

// Looks among the available columns, then builds the column from its id, and at last falls back to
// the first column. m_sortKey stays as it is in each case.
HistoryDataColumn HistoryDataListModel::sortColumn() const
{
    for (const HistoryDataColumn &column : m_available) {
        if (column.key() == m_sortKey)
            return column;
    }
    if (std::optional<HistoryDataColumn> column = historyDataColumnFromId(m_sortKey))
        return *column;
    return m_available.isEmpty() ? HistoryDataColumn::builtIn().front() : m_available.front();
}

// Keys that resolve to no column are skipped here but stay in m_preferences, so they aren't lost
// from the layout.
QList<HistoryDataColumn> HistoryDataListModel::visibleColumns() const
{
    QList<HistoryDataColumn> visible;
    const auto resolve = [this](const QString &key) -> std::optional<HistoryDataColumn> {
        for (const HistoryDataColumn &column : m_available) {
            if (column.key() == key)
                return column;
        }
        return historyDataColumnFromId(key);
    };
    for (const QString &key : m_preferences.columns()) {
        if (std::optional<HistoryDataColumn> column = resolve(key))
            visible << *column;
    }
    if (visible.isEmpty()) {
        // Dereferenced without a check: each default key must resolve, either among the available
        // columns or from its id.
        for (const QString &key : HistoryDataPreferences::defaultColumns())
            visible << *resolve(key);
    }
    return visible;
}

double HistoryDataListModel::width(const HistoryDataColumn &column) const
{
    return m_preferences.width(column.key()).value_or(column.defaultWidth());
}

void HistoryDataListModel::setPreferences(const HistoryDataPreferences &preferences)
{
    // Moves on even when the preferences are equal to the old ones. setHistory() and setColumns()
    // call apply() directly, so adapting the layout to other columns doesn't count as a change of
    // it.
    ++m_generation;
    apply(preferences);
}

void HistoryDataListModel::apply(const HistoryDataPreferences &preferences)
{
    HistoryDataPreferences normalized = preferences.normalized(m_available);
    const bool resolves = std::any_of(
        normalized.columns().begin(), normalized.columns().end(), [this](const QString &key) {
            return std::any_of(m_available.begin(), m_available.end(),
                               [&](const HistoryDataColumn &column) { return column.key() == key; })
                || historyDataColumnFromId(key).has_value();
        });
    // The defaults go in front and the unresolved keys stay behind them. This makes no duplicates,
    // since a default key already in the list would have resolved.
    if (!resolves)
        normalized = HistoryDataPreferences(
            HistoryDataPreferences::defaultColumns() + normalized.columns(), normalized.widths());
    m_preferences = normalized;
}

bool HistoryDataListModel::moveColumn(const QString &dragged, const QString &target)
{
    QStringList columns = m_preferences.columns();
    const qsizetype from = columns.indexOf(dragged);
    const qsizetype to = columns.indexOf(target);
    if (from < 0 || to < 0 || from == to)
        return false;
    // Both positions were taken before the removal, so the dragged column ends up at the target's
    // old index from either side. With a, b, c, d, dragging a to c gives b, c, a, d, and dragging
    // d to b gives a, d, b, c.
    columns.removeAt(from);
    columns.insert(std::min(to, columns.size()), dragged);
    setPreferences(HistoryDataPreferences(columns, m_preferences.widths()));
    return true;
}

void HistoryDataListModel::resize(const QString &key, double width)
{
    // Used for a key that isn't among the visible columns: a width of 30 becomes 48 there, and
    // 5000 becomes 1200 for a column of any kind.
    double minimum = 48;
    for (const HistoryDataColumn &column : visibleColumns()) {
        if (column.key() == key)
            minimum = column.minimumWidth();
    }
    HistoryDataPreferences::Widths widths = m_preferences.widths();
    const double clamped = std::clamp(width, minimum, 1200.0);
    const auto found = std::find_if(widths.begin(), widths.end(),
                                    [&](const auto &entry) { return entry.first == key; });
    if (found != widths.end())
        found->second = clamped;
    else
        widths.append({key, clamped});
    setPreferences(HistoryDataPreferences(m_preferences.columns(), widths));
}

// Columns and widths aren't part of the key, so moving or resizing a column leaves the rows
// current.
HistoryDataListModel::RowsKey HistoryDataListModel::currentKey() const
{
    return {m_historySerial, m_recordsSerial, m_query, m_sortKey, m_descending};
}

bool HistoryDataListModel::rowsAtOnce()
{
    if (!m_history || m_records || !m_query.isEmpty() || m_sortKey != u"time" || m_descending)
        return false;
    // The history's records are in time order already.
    m_rows.clear();
    m_rows.reserve(m_history->records().size());
    for (const AssetHistoryRecord &record : m_history->records())
        m_rows.push_back(&record);
    m_rowsKey = currentKey();
    return true;
}

// Needs a history to be set. The closure captures copies and never `this`, so the model may change
// while it runs; the key taken now tells setRows() whether it did.
HistoryDataListModel::RowsWork HistoryDataListModel::rowsWork() const
{
    const AssetHistory history = *m_history;
    const std::optional<Rows> records = m_records;
    const QString query = m_query;
    const HistoryDataColumn column = sortColumn();
    const bool descending = m_descending;
    std::shared_ptr<const HistorySearchTexts> searchable = m_searchable;
    auto run = [history, records, query, column, descending, searchable]() mutable {
        // Texts the model already has are reused, and then even an empty query goes through
        // matching().
        if (!query.isEmpty() && !searchable)
            searchable = std::make_shared<const HistorySearchTexts>(searchTexts(history));
        const std::vector<AssetHistoryRecord> &all = history.records();
        std::vector<std::size_t> found;
        if (records) {
            std::vector<std::size_t> among;
            among.reserve(records->size());
            // The search works on positions in the history, so the listed records are turned into
            // indices first. They must therefore belong to this same history.
            for (const AssetHistoryRecord *record : *records)
                among.push_back(std::size_t(history.indexOf(record)));
            found = searchable ? searchable->matching(query, among) : among;
        } else if (searchable) {
            found = searchable->matching(query);
        } else {
            found.resize(all.size());
            std::iota(found.begin(), found.end(), std::size_t(0));
        }
        Rows matching;
        matching.reserve(found.size());
        // These pointers lead into the records of the captured history and are kept by setRows()
        // after the closure is gone, so copies of a history have to share their records.
        for (const std::size_t i : found)
            matching.push_back(&all[i]);
        return std::pair(historyDataSortedRecords(matching, column, descending), searchable);
    };
    return {currentKey(), std::move(run)};
}

void HistoryDataListModel::setRows(const RowsKey &key, Rows rows,
                                   std::shared_ptr<const HistorySearchTexts> searchable)
{
    // Search texts depend on the history but not on the query, so they are kept even when the rows
    // come too late. If "ab" is typed while "a" is being worked on, the rows for "a" are dropped
    // and its texts serve "ab".
    if (searchable && !m_searchable && key.history == m_historySerial)
        m_searchable = std::move(searchable);
    if (key != currentKey())
        return;
    m_rows = std::move(rows);
    m_rowsKey = key;
}

QString HistoryDataListModel::status(bool expanded) const
{
    // The total counts the whole history, even when only filtered records are listed. The first
    // number is that of the rows last made, which may lag behind the query.
    const std::size_t total = m_history ? m_history->records().size() : 0;
    return QString::number(m_rows.size()) + u" of "_s + QString::number(total) + u" records. "_s
        + (expanded ? u"Select a row, then return to the map to locate it."_s
                    : u"Select a row to show it on the map."_s);
}

QString HistoryDataListModel::recordJson(const AssetHistoryRecord &record)
{
    // Members in their fixed order: QJsonObject would sort them.
    const auto value = [](const QJsonValue &json) {
        // A QJsonDocument holds an array or an object, not a bare value, so the value is wrapped
        // in an array and the brackets are cut off again. This leaves quoting and escaping to Qt.
        const QByteArray wrapped = QJsonDocument(QJsonArray {json}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    };
    const auto number
        = [&](std::optional<double> n) { return n ? value(QJsonValue(*n)) : u"null"_s; };
    // Qt indents by four; the record's text is indented by two, and the
    // properties sit one level in.
    const QStringList lines
        = QString::fromUtf8(QJsonDocument(record.properties()).toJson(QJsonDocument::Indented))
              .trimmed()
              .split(u'\n');
    QString properties;
    // Line breaks inside strings are escaped in JSON, so the split meets only those of the layout.
    // A line indented by four comes out with 2 + 4 / 2 = 4 spaces, and the closing brace with two.
    for (const QString &line : lines) {
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        if (!properties.isEmpty())
            properties += u"\n  "_s + QString(indent / 2, u' ');
        properties += line.mid(indent);
    }
    const std::optional<QString> id = record.id();
    return u"{\n  \"id\": "_s + (id ? value(QJsonValue(*id)) : u"null"_s)
        + u",\n  \"record_time\": "_s + value(QJsonValue(isoUtc(record.time())))
        + u",\n  \"latitude\": "_s + number(record.latitude()) + u",\n  \"longitude\": "_s
        + number(record.longitude()) + u",\n  \"properties\": "_s + properties + u"\n}"_s;
}
