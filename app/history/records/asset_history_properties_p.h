#pragma once

#include "app/history/records/history_json_p.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One value of a record's properties as the reply's walk read it.
struct AssetHistoryPropertyValue
{
    enum class Type : quint8 {
        null,
        falseValue,
        trueValue,
        integer,
        real,
        text,
        storedText,
        object,
        array
    };

    static constexpr quint32 kNoKey = 0x0fffffff;

    // The key's place in the table's keys (kNoKey for an array's element)
    // in the low 28 bits, the type in the high 4.
    quint32 keyAndType = 0;
    // A text's length in bytes; an object's or array's number of members.
    quint32 size = 0;
    union {
        qint64 integer;
        double real;
        // A text without escapes: where it lies in the table's bytes.
        quint64 offset;
        // A text with escapes, unescaped.
        const QString *stored;
        // An object's or array's first member in the table's values.
        quint64 first;
    };

    AssetHistoryPropertyValue()
        : integer(0)
    { }

    quint32 key() const { return keyAndType & kNoKey; }
    Type type() const { return Type(keyAndType >> 28); }
};

// The properties of a history's records, read once: every value in one flat
// list, a record's members one run of it, and the members of a nested
// object or array a run of their own. Keys and escaped texts are kept once
// per history; texts without escapes are read from the reply, which the
// history keeps. Never changed once the history is read.
struct AssetHistoryPropertyTable
{
    // The reply's bytes.
    const char *base = nullptr;
    std::vector<QString> keys;
    std::vector<AssetHistoryPropertyValue> values;
    std::deque<QString> texts;

    // The last of the run's members named `key`, as Qt's reader keeps a
    // repeated key; null when there is none.
    const AssetHistoryPropertyValue *find(quint64 first, quint32 count, QStringView key) const;
    QJsonValue json(const AssetHistoryPropertyValue &value) const;
    QJsonObject object(quint64 first, quint32 count) const;
    QJsonArray array(quint64 first, quint32 count) const;
    // A text's bytes (UTF-8), for a text without escapes.
    QByteArrayView bytes(const AssetHistoryPropertyValue &value) const
    {
        return QByteArrayView(base + value.offset, qsizetype(value.size));
    }
};

// Reads values into a table in the reply's walk, checking every token as
// historyjson::validate() does.
class AssetHistoryPropertyWriter
{
public:
    explicit AssetHistoryPropertyWriter(AssetHistoryPropertyTable &table)
        : m_table(table)
    { }

    // What reading one member found besides its value: the unescaped text
    // of a string and the token of a scalar as sent, for the readers of
    // the fields a record lifts.
    struct Read
    {
        AssetHistoryPropertyValue value;
        std::string_view text;
        std::string_view token;
    };

    // A record's properties object is read member by member: open() it,
    // read() each member (`key` unescaped) at nesting level `depth`, then
    // close() puts what it holds nested after its members and answers
    // where its members start in the table and how many there are.
    void open();
    historyjson::error_code read(std::string_view key, historyjson::od::value value, int depth,
                                 Read &out);
    std::pair<quint64, quint32> close();
    // Room for `values` more values, so that the table does not grow step
    // by step.
    void reserve(std::size_t values);

private:
    // The members of one nested object or array while it is read.
    struct Run
    {
        std::vector<AssetHistoryPropertyValue> members;
        // The key of the member read last, which predicts the next one:
        // members come in the same order record after record.
        quint32 previous = AssetHistoryPropertyValue::kNoKey;
    };
    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const
        {
            return std::hash<std::string_view>()(key);
        }
    };

    quint32 keyOf(std::string_view key, quint32 &previous);
    historyjson::error_code readValue(quint32 key, historyjson::od::value value, int depth,
                                      Read &out);
    historyjson::error_code readNested(historyjson::od::value value,
                                       historyjson::od::json_type type, int depth,
                                       AssetHistoryPropertyValue &out);

    AssetHistoryPropertyTable &m_table;
    std::unordered_map<std::string, quint32, KeyHash, std::equal_to<>> m_keys;
    // Each key's bytes as sent, by its place.
    std::vector<std::string> m_keyBytes;
    // The key read after each key last time; kNoKey for none yet. The
    // first key of an object follows kNoKey, kept at the end.
    std::vector<quint32> m_next {AssetHistoryPropertyValue::kNoKey};
    // The open record's members go straight to the table from `m_first`;
    // what they hold nested waits in `m_nested`, its runs placed relative
    // to its start, until the record closes.
    quint64 m_first = 0;
    quint32 m_previous = AssetHistoryPropertyValue::kNoKey;
    std::vector<AssetHistoryPropertyValue> m_nested;
    // The nested runs being read, by nesting level below the record's;
    // kept for their storage.
    std::vector<Run> m_runs;
    std::size_t m_level = 0;
};
