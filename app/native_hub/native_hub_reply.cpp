#include "app/native_hub/native_hub_reply.h"

#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_reply_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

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

QJsonValue qtValue(const element &value)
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
        return value.get_double().value_unsafe();
    case element_type::STRING:
        return textValue(value.get_string().value_unsafe());
    case element_type::ARRAY: {
        QJsonArray items;
        const simdjson::dom::array array = value.get_array().value_unsafe();
        for (const element item : array)
            items.append(qtValue(item));
        return items;
    }
    case element_type::OBJECT: {
        QJsonObject members;
        const simdjson::dom::object object = value.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair member : object)
            members.insert(textOf(member.key), qtValue(member.value));
        return members;
    }
    }
    return QJsonValue(QJsonValue::Undefined);
}

simdjson::dom::parser &threadParser()
{
    // Its buffers, sized by the largest reply so far, serve every later one.
    thread_local simdjson::dom::parser parser;
    return parser;
}

} // namespace

QJsonObject readNativeHubReply(const QByteArray &body)
{
    // The parse refuses all that the platform client's check refuses (Qt's
    // reader takes text that is not JSON), to the same depth; what it does
    // not take is refused by that check or is a document only Qt's reader
    // holds (an integer beyond 64 bits).
    const QByteArray text = detail::paddedJsonText(body);
    element root;
    if (threadParser().parse(text.constData(), std::size_t(body.size()), false).get(root)
        || root.type() != element_type::OBJECT) {
        // The platform client's own road, as LiveMapApi::decodeJson takes it.
        detail::requireJsonObjectText(body);
        return QJsonDocument::fromJson(body).object();
    }
    return qtValue(root).toObject();
}
