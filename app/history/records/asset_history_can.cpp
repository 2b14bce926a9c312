#include "app/history/records/asset_history_can_p.h"

#include "app/history/records/gauge_time.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace historyjson;

namespace {

template<std::size_t N> bool equals(std::string_view key, const char (&literal)[N])
{
    return key.size() == N - 1 && std::memcmp(key.data(), literal, N - 1) == 0;
}

// The fuel field a key names, or -1.
int fuelFieldOf(std::string_view key)
{
    static const char *const names[AssetHistoryCanRecord::kFuelFieldCount] = {
        "Fuel Level (L)",    "Fuel Level (OEM)", "Fuel Level (Real)",
        "OBD Fuel Level, L", "Fuel Level",       "OBD fuel level",
    };
    for (int i = 0; i < AssetHistoryCanRecord::kFuelFieldCount; ++i) {
        if (key == names[i])
            return i;
    }
    return -1;
}

// A decoded text nested deeper than this is left to Qt's reader, whose
// depth limit then decides.
constexpr int kDecodedDepth = 64;

} // namespace

error_code AssetHistoryCanRecordReader::read(od::value section, int depth)
{
    m_entries.clear();
    m_keyed = false;
    od::json_type type;
    SIMDJSON_TRY(section.type().get(type));
    if (type == od::json_type::object) {
        m_keyed = true;
        od::object records;
        SIMDJSON_TRY(section.get_object().get(records));
        for (auto field : records) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            od::value &value = memberValue(field);
            SIMDJSON_TRY(
                readRecord(value, depth + 1, QString::fromUtf8(key.data(), qsizetype(key.size()))));
        }
        return SUCCESS;
    }
    if (type != od::json_type::array)
        return validate(section, depth);
    od::array records;
    SIMDJSON_TRY(section.get_array().get(records));
    qsizetype index = 0;
    for (auto element : records) {
        SIMDJSON_TRY(element.error());
        od::value &value = element.value_unsafe();
        SIMDJSON_TRY(readRecord(value, depth + 1, QString::number(index++)));
    }
    return SUCCESS;
}

error_code AssetHistoryCanRecordReader::spanFrom(const char *start, QByteArrayView &out)
{
    const char *next = nullptr;
    SIMDJSON_TRY(m_document.current_location().get(next));
    out = viewOf(trimmedToken(std::string_view(start, std::size_t(next - start))));
    return SUCCESS;
}

// The id's token as sent: a scalar, or an object's or array's text.
error_code AssetHistoryCanRecordReader::readId(od::value value, QByteArrayView &out, int depth)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type != od::json_type::object && type != od::json_type::array) {
        out = viewOf(trimmedToken(value.raw_json_token()));
        return validate(value, depth);
    }
    const char *start = value.raw_json_token().data();
    SIMDJSON_TRY(validate(value, depth));
    return spanFrom(start, out);
}

error_code AssetHistoryCanRecordReader::readRecord(od::value value, int depth, QString key)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type != od::json_type::object) {
        m_entries.push_back({std::move(key), std::nullopt});
        return validate(value, depth);
    }
    const char *start = value.raw_json_token().data();
    od::object object;
    SIMDJSON_TRY(value.get_object().get(object));
    Found found;
    for (auto field : object) {
        std::string_view name;
        SIMDJSON_TRY(readKey(field, name));
        od::value &member = memberValue(field);
        if (equals(name, "id")) {
            SIMDJSON_TRY(readId(member, found.id, depth + 1));
        } else if (equals(name, "record_time")) {
            SIMDJSON_TRY(member.type().get(type));
            found.time.reset();
            if (type != od::json_type::string) {
                SIMDJSON_TRY(validate(member, depth + 1));
                continue;
            }
            std::string_view text;
            bool plain = false;
            SIMDJSON_TRY(readText(member, text, plain));
            found.time = gaugeTimeUtf8(viewOf(text));
        } else if (equals(name, "can_data_decoded")) {
            SIMDJSON_TRY(readDecoded(member, found, depth + 1));
        } else {
            SIMDJSON_TRY(validate(member, depth + 1));
        }
    }
    QByteArrayView text;
    SIMDJSON_TRY(spanFrom(start, text));
    if (!found.time) {
        m_entries.push_back({std::move(key), std::nullopt});
        return SUCCESS;
    }
    AssetHistoryCanRecord record;
    record.m_id = historyText(tokenValue(found.id)).value_or(key);
    record.m_time = *found.time;
    auto json = std::make_shared<AssetHistoryCanRecord::Json>();
    json->reply = m_reply;
    json->offset = text.data() - m_reply.constData();
    json->length = text.size();
    if (found.unsure) {
        json->build();
        for (int i = 0; i < AssetHistoryCanRecord::kFuelFieldCount; ++i)
            record.m_fuel[i]
                = historyCanFieldNumber(json->fields, AssetHistoryCanRecord::kFuelFields[i]);
    } else {
        std::copy(std::begin(found.fuel), std::end(found.fuel), std::begin(record.m_fuel));
    }
    record.m_json = std::move(json);
    m_entries.push_back({std::move(key), std::move(record)});
    return SUCCESS;
}

error_code AssetHistoryCanRecordReader::readDecoded(od::value value, Found &found, int depth)
{
    // A repeated member counts as sent last.
    std::fill(std::begin(found.fuel), std::end(found.fuel), std::nullopt);
    found.unsure = false;
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type == od::json_type::string) {
        std::string_view text;
        bool plain = false;
        SIMDJSON_TRY(readText(value, text, plain));
        readDecodedText(text, found);
        return SUCCESS;
    }
    if (type != od::json_type::object)
        return validate(value, depth);
    od::object decoded;
    SIMDJSON_TRY(value.get_object().get(decoded));
    for (auto field : decoded) {
        std::string_view name;
        SIMDJSON_TRY(readKey(field, name));
        od::value &member = memberValue(field);
        if (equals(name, "fields")) {
            std::fill(std::begin(found.fuel), std::end(found.fuel), std::nullopt);
            SIMDJSON_TRY(readFields(member, found, depth + 1));
        } else {
            SIMDJSON_TRY(validate(member, depth + 1));
        }
    }
    return SUCCESS;
}

// JSON sent as text. What Qt's reader would refuse, or not read as an
// object, the walk cannot always tell: any doubt leaves it to Qt's reader.
void AssetHistoryCanRecordReader::readDecodedText(std::string_view text, Found &found)
{
    const auto unsure = [&found] {
        std::fill(std::begin(found.fuel), std::end(found.fuel), std::nullopt);
        found.unsure = true;
    };
    const std::size_t padding = simdjson::SIMDJSON_PADDING;
    thread_local QByteArray buffer;
    buffer.resize(qsizetype(text.size() + padding));
    std::memcpy(buffer.data(), text.data(), text.size());
    std::memset(buffer.data() + text.size(), 0, padding);
    thread_local od::parser parser;
    od::document document;
    od::object decoded;
    if (parser.iterate(buffer.constData(), text.size(), std::size_t(buffer.size())).get(document)
        || document.get_object().get(decoded))
        return unsure();
    // Deep texts fail the walk's depth check, and Qt's reader decides.
    const int depth = kMaxNesting - kDecodedDepth;
    for (auto field : decoded) {
        std::string_view name;
        if (readKey(field, name))
            return unsure();
        od::value &member = memberValue(field);
        error_code error = SUCCESS;
        if (equals(name, "fields")) {
            std::fill(std::begin(found.fuel), std::end(found.fuel), std::nullopt);
            error = readFields(member, found, depth + 1);
        } else {
            error = validate(member, depth + 1);
        }
        if (error || found.unsure)
            return unsure();
    }
    const char *trailing = nullptr;
    if (document.current_location().get(trailing) == SUCCESS)
        return unsure();
}

error_code AssetHistoryCanRecordReader::readFields(od::value value, Found &found, int depth)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type != od::json_type::object)
        return validate(value, depth);
    od::object fields;
    SIMDJSON_TRY(value.get_object().get(fields));
    for (auto field : fields) {
        std::string_view name;
        SIMDJSON_TRY(readKey(field, name));
        od::value &member = memberValue(field);
        const int fuel = fuelFieldOf(name);
        if (fuel < 0) {
            SIMDJSON_TRY(validate(member, depth + 1));
            continue;
        }
        found.fuel[fuel].reset();
        SIMDJSON_TRY(member.type().get(type));
        if (type != od::json_type::object) {
            SIMDJSON_TRY(validate(member, depth + 1));
            continue;
        }
        od::object reading;
        SIMDJSON_TRY(member.get_object().get(reading));
        for (auto part : reading) {
            std::string_view partName;
            SIMDJSON_TRY(readKey(part, partName));
            od::value &partValue = memberValue(part);
            if (equals(partName, "value")) {
                SIMDJSON_TRY(readFieldValue(partValue, found.fuel[fuel], found.unsure, depth + 2));
            } else {
                SIMDJSON_TRY(validate(partValue, depth + 2));
            }
        }
    }
    return SUCCESS;
}

error_code AssetHistoryCanRecordReader::readFieldValue(od::value value, std::optional<double> &out,
                                                       bool &unsure, int depth)
{
    out.reset();
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type == od::json_type::number) {
        double number = 0;
        if (simdjsontext::readDouble(value, number) != SUCCESS) {
            // A number Qt's reader refuses: its reading decides.
            unsure = true;
            return validate(value, depth);
        }
        if (std::isfinite(number))
            out = number;
        return SUCCESS;
    }
    if (type != od::json_type::string)
        return validate(value, depth);
    std::string_view text;
    bool plain = false;
    SIMDJSON_TRY(readText(value, text, plain));
    out = historyCanNumberPrefix(viewOf(text));
    return SUCCESS;
}

std::vector<AssetHistoryCanRecord> AssetHistoryCanRecordReader::take()
{
    if (m_keyed) {
        // Qt's objects hold their keys in order, and a repeated key's last
        // value.
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Entry &a, const Entry &b) { return a.key < b.key; });
        const auto last
            = std::unique(m_entries.rbegin(), m_entries.rend(),
                          [](const Entry &a, const Entry &b) { return a.key == b.key; });
        m_entries.erase(m_entries.begin(), last.base());
    }
    std::vector<AssetHistoryCanRecord> records;
    records.reserve(m_entries.size());
    for (Entry &entry : m_entries) {
        if (entry.record)
            records.push_back(std::move(*entry.record));
    }
    m_entries.clear();
    std::stable_sort(records.begin(), records.end(),
                     [](const AssetHistoryCanRecord &a, const AssetHistoryCanRecord &b) {
                         return a.time() < b.time();
                     });
    return records;
}
