/*
 * Keeps JSON properties in one flat list of small values and turns them back into Qt JSON when
 * asked. A record is written by open(), read() for each member, then close(). Its members go
 * straight to the table, while what they nest gathers in a side list with relative positions,
 * until close() appends that list and shifts them. Reading then works on runs, each given by a
 * first index and a count.
 */
#include "app/history/records/asset_history_properties_p.h"

#include <cstring>

using namespace historyjson;

namespace {

using Value = AssetHistoryPropertyValue;

// The type sits above the key's 28 bits: text (5) with key 3 packs to 0x50000003.
Value typed(quint32 key, Value::Type type)
{
    Value value;
    value.keyAndType = (quint32(type) << 28) | (key & Value::kNoKey);
    return value;
}

// The place in m_next for what follows a key: the start of an object takes 0 and key 4 takes 5, so
// m_next stays one longer than the keys.
std::size_t slotAfter(quint32 previous)
{
    return previous == Value::kNoKey ? 0 : std::size_t(previous) + 1;
}

} // namespace

const AssetHistoryPropertyValue *AssetHistoryPropertyTable::find(quint64 first, quint32 count,
                                                                 QStringView key) const
{
    // Goes backwards so that the last of a repeated key wins. i stays one above the index read,
    // which lets the unsigned loop end when first is 0. The run must be an object's, as an array's
    // elements carry kNoKey, which is no place in keys.
    for (quint64 i = first + count; i > first; --i) {
        const Value &value = values[i - 1];
        if (keys[value.key()] == key)
            return &value;
    }
    return nullptr;
}

QJsonValue AssetHistoryPropertyTable::json(const AssetHistoryPropertyValue &value) const
{
    switch (value.type()) {
    case Value::Type::null:
        return QJsonValue(QJsonValue::Null);
    case Value::Type::falseValue:
        return false;
    case Value::Type::trueValue:
        return true;
    case Value::Type::integer:
        return value.integer;
    case Value::Type::real:
        return value.real;
    case Value::Type::text:
        return QString::fromUtf8(bytes(value));
    case Value::Type::storedText:
        return *value.stored;
    case Value::Type::object:
        return object(value.first, value.size);
    case Value::Type::array:
        return array(value.first, value.size);
    }
    return QJsonValue(QJsonValue::Undefined);
}

QJsonObject AssetHistoryPropertyTable::object(quint64 first, quint32 count) const
{
    QJsonObject object;
    // insert() replaces an earlier entry of the same name, so a repeated key ends with its last
    // value, as in find().
    for (quint64 i = first; i < first + count; ++i)
        object.insert(keys[values[i].key()], json(values[i]));
    return object;
}

QJsonArray AssetHistoryPropertyTable::array(quint64 first, quint32 count) const
{
    QJsonArray array;
    for (quint64 i = first; i < first + count; ++i)
        array.append(json(values[i]));
    return array;
}

void AssetHistoryPropertyWriter::open()
{
    m_first = m_table.values.size();
    m_previous = Value::kNoKey;
    // An error leaves readNested() before the level goes down again, so the nested values and the
    // level are both reset here.
    m_nested.clear();
    m_level = 0;
}

std::pair<quint64, quint32> AssetHistoryPropertyWriter::close()
{
    const quint64 first = m_first;
    const auto count = quint32(m_table.values.size() - first);
    if (m_nested.empty())
        return {first, count};
    // Nested positions count from the start of m_nested, so containers move by the index where
    // that list lands. With three members from index 10, the third an array of two numbers, nested
    // is 13: the array's first goes from 0 to 13 and the result is {10, 3}.
    const quint64 nested = m_table.values.size();
    m_table.values.insert(m_table.values.end(), m_nested.begin(), m_nested.end());
    // Covers the record's own members and the values just appended, as both may hold containers.
    // Earlier records are already shifted and must not move twice.
    for (quint64 i = first; i < m_table.values.size(); ++i) {
        Value &value = m_table.values[i];
        if (value.type() == Value::Type::object || value.type() == Value::Type::array)
            value.first += nested;
    }
    m_nested.clear();
    return {first, count};
}

void AssetHistoryPropertyWriter::reserve(std::size_t values)
{
    m_table.values.reserve(m_table.values.size() + values);
}

// Guesses that the key which followed the previous one last time follows it again, and compares
// the bytes to confirm. A hash lookup is needed only on a miss, which also updates the guess.
quint32 AssetHistoryPropertyWriter::keyOf(std::string_view key, quint32 &previous)
{
    const std::size_t slot = slotAfter(previous);
    quint32 index = m_next[slot];
    if (index == Value::kNoKey || m_keyBytes[index] != key) {
        if (const auto found = m_keys.find(key); found != m_keys.end()) {
            index = found->second;
        } else {
            index = quint32(m_table.keys.size());
            m_table.keys.push_back(QString::fromUtf8(key.data(), qsizetype(key.size())));
            m_keyBytes.emplace_back(key);
            m_keys.emplace(std::string(key), index);
            m_next.push_back(Value::kNoKey);
        }
        m_next[slot] = index;
    }
    previous = index;
    return index;
}

error_code AssetHistoryPropertyWriter::read(std::string_view key, od::value value, int depth,
                                            Read &out)
{
    if (m_level == 0) {
        SIMDJSON_TRY(readValue(keyOf(key, m_previous), value, depth, out));
        m_table.values.push_back(out.value);
        return SUCCESS;
    }
    const quint32 index = keyOf(key, m_runs[m_level - 1].previous);
    SIMDJSON_TRY(readValue(index, value, depth, out));
    // The run is looked up again, not held by reference, because reading a nested value can resize
    // m_runs.
    m_runs[m_level - 1].members.push_back(out.value);
    return SUCCESS;
}

error_code AssetHistoryPropertyWriter::readValue(quint32 key, od::value value, int depth, Read &out)
{
    // readNested() reuses one Read for all its members, so the last one's text and token must not
    // linger.
    out = {};
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    switch (type) {
    case od::json_type::string: {
        const std::string_view token = value.raw_json_token();
        bool plain = false;
        SIMDJSON_TRY(simdjsontext::readText(value, out.text, plain));
        out.token = trimmedToken(token);
        if (plain) {
            out.value = typed(key, Value::Type::text);
            // The text must lie in the reply's bytes, since its distance from base and its size
            // are all that is kept.
            out.value.offset = quint64(out.text.data() - m_table.base);
        } else {
            out.value = typed(key, Value::Type::storedText);
            m_table.texts.push_back(QString::fromUtf8(out.text.data(), qsizetype(out.text.size())));
            // A deque's push_back() does not move its elements, so this pointer holds while more
            // texts are added.
            out.value.stored = &m_table.texts.back();
        }
        out.value.size = quint32(out.text.size());
        return SUCCESS;
    }
    case od::json_type::number: {
        out.token = trimmedToken(value.raw_json_token());
        simdjsontext::QtNumber number;
        SIMDJSON_TRY(simdjsontext::readNumber(value, number));
        if (const qint64 *whole = std::get_if<qint64>(&number)) {
            out.value = typed(key, Value::Type::integer);
            out.value.integer = *whole;
        } else {
            out.value = typed(key, Value::Type::real);
            out.value.real = std::get<double>(number);
        }
        return SUCCESS;
    }
    case od::json_type::boolean: {
        out.token = trimmedToken(value.raw_json_token());
        bool truth = false;
        SIMDJSON_TRY(value.get_bool().get(truth));
        out.value = typed(key, truth ? Value::Type::trueValue : Value::Type::falseValue);
        return SUCCESS;
    }
    case od::json_type::null: {
        bool isNull = false;
        SIMDJSON_TRY(value.is_null().get(isNull));
        if (!isNull)
            return simdjson::INCORRECT_TYPE;
        out.value = typed(key, Value::Type::null);
        return SUCCESS;
    }
    case od::json_type::object:
    case od::json_type::array:
        out.value
            = typed(key, type == od::json_type::object ? Value::Type::object : Value::Type::array);
        return readNested(value, type, depth, out.value);
    }
    return simdjson::INCORRECT_TYPE;
}

error_code AssetHistoryPropertyWriter::readNested(od::value value, od::json_type type, int depth,
                                                  AssetHistoryPropertyValue &out)
{
    if (depth > kMaxNesting)
        return simdjson::DEPTH_ERROR;
    if (m_runs.size() <= m_level)
        m_runs.resize(m_level + 1);
    m_runs[m_level].members.clear();
    m_runs[m_level].previous = Value::kNoKey;
    ++m_level;
    Read member;
    if (type == od::json_type::object) {
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            SIMDJSON_TRY(read(key, memberValue(field), depth + 1, member));
        }
    } else {
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        for (auto element : array) {
            SIMDJSON_TRY(element.error());
            SIMDJSON_TRY(readValue(Value::kNoKey, element.value_unsafe(), depth + 1, member));
            m_runs[m_level - 1].members.push_back(member.value);
        }
    }
    --m_level;
    const std::vector<Value> &members = m_runs[m_level].members;
    // A container is appended when it ends, so inner ones come before the one that holds them. For
    // a nested {"a":[1,2]} the elements land at 0 and 1 and the member at 2, and the object gets
    // first 2 and size 1.
    out.first = m_nested.size();
    out.size = quint32(members.size());
    m_nested.insert(m_nested.end(), members.begin(), members.end());
    return SUCCESS;
}
