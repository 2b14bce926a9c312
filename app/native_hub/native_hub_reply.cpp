#include "app/native_hub/native_hub_reply.h"

#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_reply_json.h"
#include "app/platform_data/simdjson_qt_value.h"
#include "toolkit/foundation/simdjson_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

#include <functional>
#include <string_view>
#include <vector>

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

// An object's members in the slots its values keep; members they do not name
// are passed over.
template<typename Values> Values slotValues(const simdjson::dom::object &object)
{
    Values values;
    for (const simdjson::dom::key_value_pair member : object) {
        if (QJsonValue *slot = values.slot(keyOf(member.key)))
            *slot = qtJsonValue(member.value);
    }
    return values;
}

// A member that should hold a list, row by row: each object through `read`,
// anything else as Qt's value; a member that is no list is kept whole.
template<typename Rows, typename Read> Rows rowsOf(const element &value, Read read)
{
    Rows found;
    found.list = value.type() == element_type::ARRAY;
    if (!found.list) {
        found.other = qtJsonValue(value);
        return found;
    }
    const simdjson::dom::array array = value.get_array().value_unsafe();
    found.rows.reserve(qsizetype(array.size()));
    for (const element row : array) {
        if (row.type() == element_type::OBJECT)
            found.rows.append(read(row.get_object().value_unsafe()));
        else
            found.rows.append(qtJsonValue(row));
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
            values.actionRows
                = rowsOf<NativeHubActionRows>(member.value, slotValues<NativeHubActionValues>);
            continue;
        }
        if (member.key == "edit_action") {
            values.editValues.reset();
            if (member.value.type() == element_type::OBJECT)
                values.editValues
                    = slotValues<NativeHubActionValues>(member.value.get_object().value_unsafe());
            else
                values.editAction = qtJsonValue(member.value);
            continue;
        }
        if (QJsonValue *slot = values.slot(keyOf(member.key)))
            *slot = qtJsonValue(member.value);
    }
    return values;
}

NativeInboxItemRows itemRows(const element &value)
{
    return rowsOf<NativeInboxItemRows>(value, itemValues);
}

NativeStatisticsMembers statisticsMembers(const element &value)
{
    NativeStatisticsMembers found;
    found.object = value.type() == element_type::OBJECT;
    if (!found.object) {
        found.other = qtJsonValue(value);
        return found;
    }
    const simdjson::dom::object members = value.get_object().value_unsafe();
    found.members.reserve(qsizetype(members.size()));
    for (const simdjson::dom::key_value_pair member : members)
        found.members.append({textOf(member.key), qtJsonValue(member.value)});
    return found;
}

// A member the reader takes out of the reply's object, at `path` (its keys
// from the root): `take` gets its value, or none when a repeated member on
// the path drops what an earlier one held.
struct TakenMember
{
    std::vector<std::string_view> path;
    std::function<void(const element *)> take;
};

using TakenMembers = std::vector<const TakenMember *>;

// An object as qtJsonObject makes it, but for the members taken, `depth`
// keys down their paths.
QJsonObject objectWithout(const simdjson::dom::object &object, const TakenMembers &taken,
                          std::size_t depth)
{
    QJsonObject members;
    for (const simdjson::dom::key_value_pair member : object) {
        TakenMembers below;
        bool isTaken = false;
        for (const TakenMember *each : taken) {
            if (each->path[depth] != member.key)
                continue;
            if (!isTaken)
                members.remove(textOf(member.key));
            isTaken = true;
            // A repeated member counts as sent last, and so does all taken
            // from it.
            each->take(nullptr);
            if (each->path.size() == depth + 1)
                each->take(&member.value);
            else
                below.push_back(each);
        }
        if (isTaken && below.empty())
            continue;
        if (!isTaken || member.value.type() != element_type::OBJECT) {
            members.insert(textOf(member.key), qtJsonValue(member.value));
            continue;
        }
        members.insert(textOf(member.key),
                       objectWithout(member.value.get_object().value_unsafe(), below, depth + 1));
    }
    return members;
}

QJsonObject objectWithout(const simdjson::dom::object &root, const std::vector<TakenMember> &taken)
{
    TakenMembers all;
    for (const TakenMember &each : taken)
        all.push_back(&each);
    return objectWithout(root, all, 0);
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
// holds (an integer beyond 64 bits). Nor is a text taken that may hold a
// number the tree reads where Qt's reader refuses it.
std::optional<simdjson::dom::object> parsedObject(const QByteArray &text, qsizetype size)
{
    element root;
    if (simdjsontext::mayUnderflow(std::string_view(text.constData(), std::size_t(size)))
        || threadParser().parse(text.constData(), std::size_t(size), false).get(root)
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
    const QByteArray text = detail::paddedJsonText(body);
    const std::optional<simdjson::dom::object> root = parsedObject(text, body.size());
    if (!root)
        return {qtReply(body), std::nullopt};
    NativeHubItemsReply reply {{}, NativeInboxItemRows {}};
    NativeInboxItemRows &items = *reply.items;
    const std::vector<TakenMember> taken {
        {{"items"},
         [&items](const element *value) {
             items = value ? itemRows(*value) : NativeInboxItemRows {};
         }},
    };
    reply.object = objectWithout(*root, taken);
    return reply;
}

NativeStatisticsReply readNativeStatisticsReply(const QByteArray &body)
{
    const QByteArray text = detail::paddedJsonText(body);
    const std::optional<simdjson::dom::object> root = parsedObject(text, body.size());
    if (!root)
        return {qtReply(body), std::nullopt};
    NativeStatisticsReply reply {{}, NativeStatisticsValues {}};
    NativeStatisticsValues &values = *reply.values;
    const auto rows = [](NativeStatisticsRows &rows) {
        return [&rows](const element *value) {
            rows = value
                ? rowsOf<NativeStatisticsRows>(*value, slotValues<NativeStatisticsEntryValues>)
                : NativeStatisticsRows {};
        };
    };
    const auto members = [](NativeStatisticsMembers &members) {
        return [&members](const element *value) {
            members = value ? statisticsMembers(*value) : NativeStatisticsMembers {};
        };
    };
    std::vector<TakenMember> taken {
        {{"daily"}, rows(values.daily)},
        {{"previous_daily"}, rows(values.previousDaily)},
        {{"weekdays"}, rows(values.weekdays)},
        {{"hours"}, rows(values.hours)},
        {{"heatmap"}, rows(values.heatmap)},
        {{"repeats", "top_groups"}, rows(values.topGroups)},
        {{"assets"}, rows(values.assets)},
        {{"engagement", "current"}, members(values.engagement)},
        {{"time_labels"}, members(values.timeLabels)},
        {{"timeline", "items"},
         [&values](const element *value) {
             values.timelineItems = value ? itemRows(*value) : NativeInboxItemRows {};
         }},
    };
    for (std::size_t group = 0; group < values.delivery.size(); ++group)
        taken.push_back({{"delivery", NativeStatisticsValues::kDeliveryGroups[group]},
                         members(values.delivery[group])});
    reply.object = objectWithout(*root, taken);
    return reply;
}
