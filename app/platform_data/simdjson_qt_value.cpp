#include "app/platform_data/simdjson_qt_value.h"

#include "toolkit/foundation/simdjson_text.h"

#include <QJsonArray>

#include <string_view>

using simdjson::dom::element;
using simdjson::dom::element_type;

namespace {

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool isAscii(std::string_view utf8)
{
    // No early exit, so that the compiler runs it a vector at a time.
    unsigned char any = 0;
    for (const char byte : utf8)
        any |= static_cast<unsigned char>(byte);
    return any < 0x80;
}

// A text as Qt's reader holds it. ASCII, nearly every text of a reply,
// goes in as it stands, without the round trip through UTF-16 that Qt's
// values would make of it.
QJsonValue textValue(std::string_view utf8)
{
    if (isAscii(utf8))
        return QJsonValue(QLatin1StringView(utf8.data(), qsizetype(utf8.size())));
    return textOf(utf8);
}

// An ASCII key goes in as it stands, as texts do.
void insertMember(QJsonObject &members, std::string_view key, const QJsonValue &value)
{
    if (isAscii(key))
        members.insert(QLatin1StringView(key.data(), qsizetype(key.size())), value);
    else
        members.insert(textOf(key), value);
}

} // namespace

QJsonObject qtJsonObject(const simdjson::dom::object &object)
{
    QJsonObject members;
    for (const simdjson::dom::key_value_pair member : object)
        insertMember(members, member.key, qtJsonValue(member.value));
    return members;
}

QJsonValue qtJsonValue(const element &value)
{
    switch (value.type()) {
    case element_type::NULL_VALUE:
        return QJsonValue(QJsonValue::Null);
    case element_type::BOOL:
        return bool(value.get_bool().value_unsafe());
    case element_type::INT64:
        return qint64(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(value.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        // 1e18 as Qt's reader holds it, an integer, so that it writes back
        // as Qt writes it.
        return std::visit([](auto held) { return QJsonValue(held); },
                          simdjsontext::heldNumber(value.get_double().value_unsafe()));
    case element_type::STRING:
        return textValue(value.get_string().value_unsafe());
    case element_type::ARRAY: {
        QJsonArray items;
        const simdjson::dom::array array = value.get_array().value_unsafe();
        for (const element item : array)
            items.append(qtJsonValue(item));
        return items;
    }
    case element_type::OBJECT:
        return qtJsonObject(value.get_object().value_unsafe());
    }
    return QJsonValue(QJsonValue::Undefined);
}
