#include "app/native_hub/native_hub_reply.h"

#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/simdjson_qt_value.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

#include <span>
#include <string_view>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QByteArrayView keyOf(std::string_view key)
{
    return QByteArrayView(key.data(), qsizetype(key.size()));
}

NativeHubActionValues actionValues(const simdjson::dom::object &object)
{
    NativeHubActionValues values;
    for (const simdjson::dom::key_value_pair member : object) {
        if (QJsonValue *slot = values.slot(keyOf(member.key)))
            *slot = qtJsonValue(member.value);
    }
    return values;
}

NativeHubActionRows actionRows(const element &value)
{
    NativeHubActionRows found;
    found.list = value.type() == element_type::ARRAY;
    if (!found.list) {
        found.other = qtJsonValue(value);
        return found;
    }
    const simdjson::dom::array array = value.get_array().value_unsafe();
    for (const element action : array) {
        if (action.type() == element_type::OBJECT)
            found.rows.append(actionValues(action.get_object().value_unsafe()));
        else
            found.rows.append(qtJsonValue(action));
    }
    return found;
}

// A repeated member counts as sent last: each one replaces what an earlier
// one left.
NativeInboxItemValues itemValues(const simdjson::dom::object &object)
{
    NativeInboxItemValues values;
    for (const simdjson::dom::key_value_pair member : object) {
        if (member.key == "actions") {
            values.actionRows = actionRows(member.value);
            continue;
        }
        if (member.key == "edit_action") {
            values.editValues.reset();
            if (member.value.type() == element_type::OBJECT)
                values.editValues = actionValues(member.value.get_object().value_unsafe());
            else
                values.editAction = qtJsonValue(member.value);
            continue;
        }
        if (QJsonValue *slot = values.slot(keyOf(member.key)))
            *slot = qtJsonValue(member.value);
    }
    return values;
}

// The inbox items of an array, each object's members in its values.
NativeInboxItemRows itemRows(const element &value)
{
    NativeInboxItemRows found;
    found.list = value.type() == element_type::ARRAY;
    if (!found.list) {
        found.other = qtJsonValue(value);
        return found;
    }
    const simdjson::dom::array array = value.get_array().value_unsafe();
    for (const element item : array) {
        if (item.type() != element_type::OBJECT) {
            found.rows.append(qtJsonValue(item));
            continue;
        }
        found.rows.append(itemValues(item.get_object().value_unsafe()));
    }
    return found;
}

// An object as qtValue makes it, but for the items at `path` under it,
// which go to `items`.
QJsonObject objectWithout(const simdjson::dom::object &object,
                          std::span<const std::string_view> path, NativeInboxItemRows &items)
{
    QJsonObject members;
    for (const simdjson::dom::key_value_pair member : object) {
        if (member.key != path.front()) {
            members.insert(textOf(member.key), qtJsonValue(member.value));
            continue;
        }
        // A repeated member counts as sent last, and so do the items in it.
        members.remove(textOf(member.key));
        items = {};
        if (path.size() == 1) {
            items = itemRows(member.value);
            continue;
        }
        if (member.value.type() != element_type::OBJECT) {
            members.insert(textOf(member.key), qtJsonValue(member.value));
            continue;
        }
        members.insert(
            textOf(member.key),
            objectWithout(member.value.get_object().value_unsafe(), path.subspan(1), items));
    }
    return members;
}

simdjson::dom::parser &threadParser()
{
    // Its buffers, sized by the largest reply so far, serve every later one.
    thread_local simdjson::dom::parser parser;
    return parser;
}

// The root object, or none when the parse does not take the body whole as
// one: the parse refuses all that the platform client's check refuses (Qt's
// reader takes text that is not JSON), to the same depth, and what it does
// not take is refused by that check or is a document only Qt's reader
// holds (an integer beyond 64 bits).
std::optional<simdjson::dom::object> parsedObject(const QByteArray &text, qsizetype size)
{
    element root;
    if (threadParser().parse(text.constData(), std::size_t(size), false).get(root)
        || root.type() != element_type::OBJECT)
        return std::nullopt;
    return root.get_object().value_unsafe();
}

// The platform client's own road, as LiveMapApi::decodeJson takes it.
QJsonObject qtReply(const QByteArray &body)
{
    detail::requireJsonObjectText(body);
    return QJsonDocument::fromJson(body).object();
}

NativeHubItemsReply itemsReply(const QByteArray &body, std::span<const std::string_view> path)
{
    const QByteArray text = detail::paddedJsonText(body);
    const std::optional<simdjson::dom::object> root = parsedObject(text, body.size());
    if (!root)
        return {qtReply(body), std::nullopt};
    NativeHubItemsReply reply {{}, NativeInboxItemRows {}};
    reply.object = objectWithout(*root, path, *reply.items);
    return reply;
}

} // namespace

QJsonObject readNativeHubReply(const QByteArray &body)
{
    const QByteArray text = detail::paddedJsonText(body);
    const std::optional<simdjson::dom::object> root = parsedObject(text, body.size());
    if (!root)
        return qtReply(body);
    return qtJsonObject(*root);
}

NativeHubItemsReply readNativeInboxReply(const QByteArray &body)
{
    static constexpr std::string_view kPath[] {"items"};
    return itemsReply(body, kPath);
}

NativeHubItemsReply readNativeStatisticsReply(const QByteArray &body)
{
    static constexpr std::string_view kPath[] {"timeline", "items"};
    return itemsReply(body, kPath);
}
