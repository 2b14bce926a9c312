#include "app/history/data_list/history_data_list_model.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString isoUtc(HistoryInstant instant)
{
    const qint64 us = instant.time_since_epoch().count();
    const qint64 ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    QString text
        = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    if (const int micro = int(us - ms * 1000); micro != 0)
        text += u"%1"_s.arg(micro, 3, 10, QChar(u'0'));
    return text + u'Z';
}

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

void HistoryDataListModel::setHistory(
    const AssetHistory &history, std::optional<std::vector<const AssetHistoryRecord *>> records)
{
    m_records = std::move(records);
    m_rowsKey.reset();
    if (m_history && m_history->sameAs(history))
        return;
    m_history = history;
    m_available = historyDataColumns(history);
    m_indexes.clear();
    const std::vector<AssetHistoryRecord> &all = history.records();
    std::vector<QString> texts;
    texts.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        m_indexes.insert(&all[i], qsizetype(i));
        texts.push_back(searchText(all[i]));
    }
    m_searchable = HistorySearchTexts(texts);
    apply(m_preferences);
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
    columns.removeAt(from);
    columns.insert(std::min(to, columns.size()), dragged);
    setPreferences(HistoryDataPreferences(columns, m_preferences.widths()));
    return true;
}

void HistoryDataListModel::resize(const QString &key, double width)
{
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

const std::vector<const AssetHistoryRecord *> &HistoryDataListModel::rows()
{
    if (!m_history) {
        m_rows.clear();
        return m_rows;
    }
    const RowsKey key {m_records ? static_cast<const void *>(&*m_records)
                                 : static_cast<const void *>(&m_history->records()),
                       m_query, m_sortKey, m_descending};
    if (m_rowsKey == key)
        return m_rows;
    std::vector<const AssetHistoryRecord *> matching;
    if (m_records) {
        std::vector<std::size_t> among;
        among.reserve(m_records->size());
        for (const AssetHistoryRecord *record : *m_records)
            among.push_back(std::size_t(m_indexes.value(record)));
        const std::vector<AssetHistoryRecord> &all = m_history->records();
        for (const std::size_t i : m_searchable.matching(m_query, among))
            matching.push_back(&all[i]);
    } else {
        // The history's own records: one search over all their texts.
        const std::vector<AssetHistoryRecord> &all = m_history->records();
        const std::vector<std::size_t> found = m_searchable.matching(m_query);
        matching.reserve(found.size());
        for (const std::size_t i : found)
            matching.push_back(&all[i]);
    }
    m_rows = historyDataSortedRecords(matching, sortColumn(), m_descending);
    m_rowsKey = key;
    return m_rows;
}

QString HistoryDataListModel::status(bool expanded)
{
    const std::size_t total = m_history ? m_history->records().size() : 0;
    return QString::number(rows().size()) + u" of "_s + QString::number(total) + u" records. "_s
        + (expanded ? u"Select a row, then return to the map to locate it."_s
                    : u"Select a row to show it on the map."_s);
}

qsizetype HistoryDataListModel::sourceIndex(const AssetHistoryRecord *record) const
{
    return m_indexes.value(record, -1);
}

QString HistoryDataListModel::recordJson(const AssetHistoryRecord &record)
{
    // Members in their fixed order: QJsonObject would sort them.
    const auto value = [](const QJsonValue &json) {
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
