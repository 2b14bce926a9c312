#include "app/history/records/history_json_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace historyjson {

QByteArray padded(const QByteArray &body)
{
    if (body.capacity() - body.size() >= qsizetype(simdjson::SIMDJSON_PADDING))
        return body;
    QByteArray copy;
    copy.reserve(body.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    copy.append(body);
    return copy;
}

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

namespace {

bool hasFraction(std::string_view token)
{
    return token.find_first_of(".eE") != std::string_view::npos;
}

error_code readNumberValue(od::value value, QJsonValue &out)
{
    const std::string_view token = trimmedToken(value.raw_json_token());
    SIMDJSON_TRY(detail::checkScalar(value, od::json_type::number));
    int64_t integer = 0;
    double number = 0;
    if (hasFraction(token)) {
        if (value.get_double().get(number) == SUCCESS) {
            out = QJsonValue(number);
            return SUCCESS;
        }
    } else if (value.get_int64().get(integer) == SUCCESS) {
        out = QJsonValue(qint64(integer));
        return SUCCESS;
    }
    // Integers beyond 64 bits, as Qt reads them.
    out = tokenValue(viewOf(token));
    return SUCCESS;
}

QString textOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

error_code readObjectValue(od::value value, QJsonValue &out, int depth)
{
    od::object object;
    SIMDJSON_TRY(value.get_object().get(object));
    std::vector<std::pair<QString, QJsonValue>> members;
    for (auto field : object) {
        std::string_view key;
        SIMDJSON_TRY(readKey(field, key));
        QString name = textOf(key);
        QJsonValue member;
        SIMDJSON_TRY(readJsonValue(memberValue(field), member, depth + 1));
        members.emplace_back(std::move(name), std::move(member));
    }
    // In key order, each key once, the object is built by appending: inserting
    // members as they come costs a move of the ones behind each.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QJsonObject result;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first)
            continue;
        result.insert(members[i].first, members[i].second);
    }
    out = std::move(result);
    return SUCCESS;
}

error_code readArrayValue(od::value value, QJsonValue &out, int depth)
{
    od::array array;
    SIMDJSON_TRY(value.get_array().get(array));
    QJsonArray result;
    for (auto element : array) {
        SIMDJSON_TRY(element.error());
        QJsonValue item;
        SIMDJSON_TRY(readJsonValue(element.value_unsafe(), item, depth + 1));
        result.append(std::move(item));
    }
    out = std::move(result);
    return SUCCESS;
}

} // namespace

error_code readJsonValue(od::value value, QJsonValue &out, int depth)
{
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    switch (type) {
    case od::json_type::object:
    case od::json_type::array:
        if (depth > kMaxNesting)
            return simdjson::DEPTH_ERROR;
        return type == od::json_type::object ? readObjectValue(value, out, depth)
                                             : readArrayValue(value, out, depth);
    case od::json_type::string: {
        std::string_view text;
        bool plain = false;
        SIMDJSON_TRY(readText(value, text, plain));
        out = textOf(text);
        return SUCCESS;
    }
    case od::json_type::number:
        return readNumberValue(value, out);
    case od::json_type::boolean: {
        bool truth = false;
        SIMDJSON_TRY(value.get_bool().get(truth));
        out = truth;
        return SUCCESS;
    }
    default:
        SIMDJSON_TRY(detail::checkScalar(value, type));
        out = QJsonValue(QJsonValue::Null);
        return SUCCESS;
    }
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
