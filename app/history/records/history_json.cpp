#include "app/history/records/history_json_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace historyjson {

error_code validateNested(od::value value, od::json_type type, int depth)
{
    if (depth > kMaxNesting)
        return simdjson::DEPTH_ERROR;
    if (type == od::json_type::object) {
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        for (auto field : object) {
            std::string_view key;
            SIMDJSON_TRY(readKey(field, key));
            od::value &member = memberValue(field);
            SIMDJSON_TRY(validate(member, depth + 1));
        }
        return SUCCESS;
    }
    od::array array;
    SIMDJSON_TRY(value.get_array().get(array));
    for (auto element : array) {
        SIMDJSON_TRY(element.error());
        od::value &item = element.value_unsafe();
        SIMDJSON_TRY(validate(item, depth + 1));
    }
    return SUCCESS;
}

QJsonValue tokenValue(QByteArrayView token)
{
    if (token.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    const char first = token.front();
    if (first == '"' && !token.contains('\\'))
        return QString::fromUtf8(token.sliced(1, token.lastIndexOf('"') - 1));
    if (first == '{')
        return QJsonDocument::fromJson(QByteArray::fromRawData(token.data(), token.size()))
            .object();
    QByteArray wrapped;
    wrapped.reserve(token.size() + 2);
    wrapped.append('[').append(token.data(), token.size()).append(']');
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

} // namespace historyjson
