/*
 * Builds the hub's records from JSON replies, checking each field with the NativeHubJson readers
 * and then checking the fields against each other. An inbox item first becomes a set of loose
 * values, taken from a JSON object or filled in by a reply reader, and both routes meet in
 * NativeInboxItem::fromValues(), so they share one set of rules. Summaries and client pages are
 * also checked for repeated entries, and a summary's counts must add up. Bad replies throw, while
 * a bad notification payload just gives no target.
 */
#include "app/native_hub/native_hub_records.h"

#include "app/config/config.h"
#include "app/native_hub/native_hub_json.h"
#include "toolkit/foundation/json_integer.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace NativeHubJson;

namespace {

const QString kNotificationCount = u"Invalid native notification count."_s;
const QString kSection = u"Invalid native notification section."_s;
const QString kClientPage = u"Invalid notification client page."_s;

// What one summary source may hold: its item limit, the page the section opens and the page its
// items open.
struct SectionShape
{
    const char *kind;
    qsizetype maxItems;
    const char *actionPath;
    const char *itemPath;
};

// The two paths differ only for "service", whose section opens the schedule while its items open
// single reminders.
constexpr SectionShape kSections[] {
    {"messages", 5, "/messaging/inbox/", "/messaging/inbox/"},
    {"service", 8, "/service-schedule/", "/service-reminders/"},
    {"inductions", 8, "/inductions/", "/inductions/"},
    {"issues", 5, "/issues/", "/issues/"},
};

const SectionShape &sectionShape(const QString &kind)
{
    for (const SectionShape &shape : kSections) {
        if (kind == QLatin1StringView(shape.kind))
            return shape;
    }
    // fail() does not return, so an unknown kind never yields a shape.
    fail(u"Invalid native notification source."_s);
}

// Expects an item whose asset and client ids are already read, since the action must name the same
// ones.
std::optional<NativeHubAction> editActionOf(const NativeInboxItemValues &values,
                                            const NativeInboxItem &item)
{
    if (!values.editValues && isAbsent(values.editAction))
        return std::nullopt;
    // Values filled in by the reply reader win over the JSON member.
    const NativeHubAction action = values.editValues
        ? NativeHubAction::fromValues(*values.editValues)
        : NativeHubAction::fromJson(values.editAction);
    // The kind is tested first, so the path is looked into only for a web action.
    if (action.kind() != NativeHubAction::Kind::web || action.assetId() != item.assetId
        || action.clientId() != item.clientId
        || !action.path()->startsWith(u"/notifications/?edit="_s))
        fail(u"Invalid notification edit action."_s);
    return action;
}

QList<NativeInboxMutation> supportedActionsOf(const QJsonValue &value)
{
    // A reply without the member gets these four, without unacknowledge. A null is not missing
    // here: it goes on to list(), which throws.
    if (value.isUndefined())
        return {NativeInboxMutation::read, NativeInboxMutation::unread,
                NativeInboxMutation::acknowledge, NativeInboxMutation::snooze};
    QSet<QString> names;
    for (const QJsonValue &name : list(value, 20))
        names.insert(text(name, 32));
    // Walks the mutations rather than the names, which gives the enumeration's order, drops
    // repeats and ignores unknown names: "snooze", "read", "read", "other" gives read, snooze. A
    // new mutation must be added to this list, or it is never reported as supported.
    QList<NativeInboxMutation> supported;
    for (const NativeInboxMutation mutation :
         {NativeInboxMutation::read, NativeInboxMutation::unread, NativeInboxMutation::acknowledge,
          NativeInboxMutation::unacknowledge, NativeInboxMutation::snooze}) {
        if (names.contains(nativeInboxMutationName(mutation)))
            supported.append(mutation);
    }
    return supported;
}

std::optional<int> nextOffsetOf(const QJsonObject &json)
{
    // The key must be there: null marks the last page, while a missing key is an error.
    if (!json.contains("next_offset"_L1))
        fail(kClientPage);
    const QJsonValue value = json.value("next_offset"_L1);
    if (value.isNull())
        return std::nullopt;
    const int offset = NativeHubJson::count(value, kClientPage);
    // An offset of 0 would lead back to the first page, so it is refused.
    if (offset < 1)
        fail(kClientPage);
    return offset;
}

} // namespace

QString nativeInboxMutationName(NativeInboxMutation mutation)
{
    switch (mutation) {
    case NativeInboxMutation::read:
        return u"read"_s;
    case NativeInboxMutation::unread:
        return u"unread"_s;
    case NativeInboxMutation::acknowledge:
        return u"acknowledge"_s;
    case NativeInboxMutation::unacknowledge:
        return u"unacknowledge"_s;
    case NativeInboxMutation::snooze:
        return u"snooze"_s;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<NativeInboxMutation> nativeInboxMutationNamed(const QString &name)
{
    // Searches through nativeInboxMutationName(), so both directions share one spelling; the match
    // is case-sensitive.
    for (const NativeInboxMutation mutation :
         {NativeInboxMutation::read, NativeInboxMutation::unread, NativeInboxMutation::acknowledge,
          NativeInboxMutation::unacknowledge, NativeInboxMutation::snooze}) {
        if (nativeInboxMutationName(mutation) == name)
            return mutation;
    }
    return std::nullopt;
}

NativeNotificationStatisticsAction
NativeNotificationStatisticsAction::fromJson(const QJsonValue &value)
{
    const QJsonObject json = object(value);
    if (json.value("kind"_L1) != u"statistics"_s)
        fail(u"Invalid notification statistics action."_s);
    // Braced initialisers run in order, so the first bad member here decides the message.
    return {.eventId = identifier(json.value("event_id"_L1)),
            .notificationId = identifier(json.value("notification_id"_L1)),
            .assetId = identifier(json.value("asset_id"_L1)),
            .clientId = optionalIdentifier(json.value("client_id"_L1))};
}

// The pointer leads into this object, so it must not be used after the object is gone.
QJsonValue *NativeInboxItemValues::slot(QByteArrayView key)
{
    const std::pair<const char *, QJsonValue *> slots[] {
        {"id", &id},
        {"asset_id", &assetId},
        {"client_id", &clientId},
        {"stats_action", &statsAction},
        {"title", &title},
        {"body", &body},
        {"occurred_at", &occurredAt},
        {"asset_name", &assetName},
        {"read", &read},
        {"acknowledged", &acknowledged},
        {"snoozed_until", &snoozedUntil},
        {"actions", &actions},
        {"edit_action", &editAction},
        {"recorded_at", &recordedAt},
        {"submitted_at", &submittedAt},
    };
    for (const auto &[name, value] : slots) {
        if (key == name)
            return value;
    }
    return nullptr;
}

NativeInboxItemValues NativeInboxItemValues::of(const QJsonObject &json)
{
    NativeInboxItemValues values;
    for (auto member = json.constBegin(); member != json.constEnd(); ++member) {
        const QByteArray key = member.key().toUtf8();
        // Unknown keys are skipped. The actionRows and editValues members stay unset on this
        // route, so fromValues() reads the JSON "actions" and "edit_action".
        if (QJsonValue *slot = values.slot(key))
            *slot = member.value();
    }
    return values;
}

NativeInboxItem NativeInboxItem::fromJson(const QJsonValue &value)
{
    return fromValues(NativeInboxItemValues::of(object(value)));
}

// The asset and client ids are read first because the statistics link, the actions and the edit
// action are all checked against them.
NativeInboxItem NativeInboxItem::fromValues(const NativeInboxItemValues &values)
{
    NativeInboxItem item;
    item.id = identifier(values.id);
    item.assetId = identifier(values.assetId);
    item.clientId = optionalIdentifier(values.clientId);
    if (!isAbsent(values.statsAction)) {
        item.statsAction = NativeNotificationStatisticsAction::fromJson(values.statsAction);
        // The link must name this very event. Two absent client ids agree, but an absent one
        // differs from a present one. The link's notification id is not compared with anything
        // here.
        if (item.statsAction->eventId != item.id || item.statsAction->assetId != item.assetId
            || item.statsAction->clientId != item.clientId)
            fail(u"Notification statistics scope differs from its event."_s);
    }
    item.title = text(values.title, 400);
    item.body = multiLineText(values.body, 8000);
    item.occurredAt = time(values.occurredAt);
    item.assetName = text(values.assetName, 400);
    item.read = flag(values.read);
    item.acknowledged = flag(values.acknowledged);
    item.snoozedUntil = optionalTime(values.snoozedUntil);
    // Rows already read by the reply reader take the place of the JSON list; both forms are given
    // the item's own asset and client.
    item.actions = values.actionRows
        ? nativeScopedActions(*values.actionRows, item.assetId, item.clientId)
        : nativeScopedActions(values.actions, item.assetId, item.clientId);
    item.editAction = editActionOf(values, item);
    return item;
}

namespace {

// The page's members but "items", in their order of checks.
NativeInboxPage pageHead(const QJsonObject &json)
{
    // Shared by both page readers, so the counter, user and cursor are checked before any item.
    NativeInboxPage page;
    page.unreadCount
        = NativeHubJson::count(json.value("unread_count"_L1), u"Invalid unread count."_s);
    page.websiteUserId = identifier(json.value("website_user_id"_L1));
    page.nextBefore = optionalIdentifier(json.value("next_before"_L1));
    return page;
}

} // namespace

NativeInboxPage NativeInboxPage::fromJson(const QJsonObject &json)
{
    NativeInboxPage page = pageHead(json);
    // One bad item refuses the whole page, since its exception leaves this loop.
    for (const QJsonValue &item : list(json.value("items"_L1), kMaxItems))
        page.items.append(NativeInboxItem::fromJson(item));
    page.supportedActions = supportedActionsOf(json.value("supported_actions"_L1));
    return page;
}

NativeInboxPage NativeInboxPage::fromJson(const QJsonObject &json, const NativeInboxItemRows &items)
{
    NativeInboxPage page = pageHead(json);
    // With the list flag down, `other` holds something that is no array, so this call throws the
    // usual list message.
    if (!items.list)
        list(items.other, kMaxItems);
    // Refused as list() refuses a longer list.
    if (items.rows.size() > kMaxItems)
        list(QJsonValue(QJsonValue::Undefined), kMaxItems);
    // A row kept as a plain JSON value is no object, so fromJson() refuses it with the same
    // message as the other overload.
    for (const auto &row : items.rows) {
        const auto *values = std::get_if<NativeInboxItemValues>(&row);
        page.items.append(values ? NativeInboxItem::fromValues(*values)
                                 : NativeInboxItem::fromJson(std::get<QJsonValue>(row)));
    }
    page.supportedActions = supportedActionsOf(json.value("supported_actions"_L1));
    return page;
}

NativeNotificationPreview NativeNotificationPreview::fromJson(const QJsonValue &value)
{
    const QJsonObject json = object(value);
    // The time and the status may be null or missing; the other members must be present and valid.
    return {.id = identifier(json.value("id"_L1)),
            .title = text(json.value("title"_L1), 400),
            .subtitle = multiLineText(json.value("subtitle"_L1), 1000),
            .occurredAt = optionalTime(json.value("occurred_at"_L1)),
            .status = optionalText(json.value("status"_L1), 160),
            .action = nativeNotificationAction(json.value("action"_L1))};
}

NativeNotificationSection NativeNotificationSection::fromJson(const QJsonValue &value)
{
    const QJsonObject json = object(value);
    NativeNotificationSection section;
    // Read first because the kind picks the limits below. Ten units is just enough for
    // "inductions", the longest kind.
    section.kind = text(json.value("kind"_L1), 10);
    const SectionShape &shape = sectionShape(section.kind);
    section.count = NativeHubJson::count(json.value("count"_L1), kNotificationCount);
    section.action = nativeNotificationAction(json.value("action"_L1));
    // The section's action is compared whole, so it may carry no query.
    if (*section.action.path() != QLatin1StringView(shape.actionPath))
        fail(kSection);
    QSet<QString> ids;
    for (const QJsonValue &entry : list(json.value("items"_L1), shape.maxItems)) {
        NativeNotificationPreview preview = NativeNotificationPreview::fromJson(entry);
        // Only the page part is compared, as an item may carry its own query:
        // "/service-reminders/?reminder_id=12" gives "/service-reminders/". Ids must be unique
        // within the section.
        if (ids.contains(preview.id)
            || pathPart(*preview.action.path()) != QLatin1StringView(shape.itemPath))
            fail(kSection);
        // The id is taken before the preview is moved from.
        ids.insert(preview.id);
        section.items.append(std::move(preview));
    }
    // The count may exceed the items listed, as they are a capped preview: 12 with 5 items passes,
    // 3 with 5 items fails.
    if (section.count < section.items.size())
        fail(kSection);
    section.title = text(json.value("title"_L1), 100);
    section.actionLabel = text(json.value("action_label"_L1), 100);
    return section;
}

int NativeNotificationSummary::sectionCount() const
{
    // Summed in 64 bits because several int counts can overflow an int; the result is then capped.
    // For a summary from fromJson() the sum always fits, being no larger than its total.
    qint64 sum = 0;
    for (const NativeNotificationSection &section : sections)
        sum += section.count;
    return int(std::min<qint64>(sum, 2147483647));
}

NativeNotificationSummary NativeNotificationSummary::fromJson(const QJsonObject &json)
{
    const QJsonValue version = json.value("version"_L1);
    // A number is required, so 1.0 passes and the text "1" does not.
    if (!version.isDouble() || version.toDouble() != 1)
        fail(u"Invalid native notification version."_s);
    NativeNotificationSummary summary;
    summary.websiteUserId = identifier(json.value("website_user_id"_L1));
    summary.totalCount = NativeHubJson::count(json.value("total_count"_L1), kNotificationCount);
    summary.unreadAlertCount
        = NativeHubJson::count(json.value("unread_alert_count"_L1), kNotificationCount);
    QSet<QString> kinds;
    // The total covers the unread alerts and the sections together: 3 unread alerts with sections
    // of 4 and 2 need a total of 9. The 64-bit sum cannot wrap round to a matching total.
    qint64 sum = summary.unreadAlertCount;
    for (const QJsonValue &entry : list(json.value("sections"_L1), 4)) {
        NativeNotificationSection section = NativeNotificationSection::fromJson(entry);
        // A kind may appear once at most, but it may be left out; without sections, the total must
        // equal the unread alerts.
        if (kinds.contains(section.kind))
            fail(u"Inconsistent native notification summary."_s);
        kinds.insert(section.kind);
        // Must come before the move, like the insert above, while the section is still intact.
        sum += section.count;
        summary.sections.append(std::move(section));
    }
    if (sum != summary.totalCount)
        fail(u"Inconsistent native notification summary."_s);
    return summary;
}

NativeNotificationClient NativeNotificationClient::fromJson(const QJsonValue &value)
{
    const QJsonObject json = object(value);
    return {.id = identifier(json.value("id"_L1)), .name = text(json.value("name"_L1), 400)};
}

NativeNotificationClientsPage NativeNotificationClientsPage::fromJson(const QJsonObject &json)
{
    NativeNotificationClientsPage page;
    const QJsonValue clients = json.value("clients"_L1);
    // Checked here rather than by list(), so that a bad list gives the client page message. A bad
    // id or name inside an entry still gives its own field's message.
    if (!clients.isArray() || clients.toArray().size() > kMaxClients)
        fail(kClientPage);
    QSet<QString> ids;
    for (const QJsonValue &entry : clients.toArray()) {
        NativeNotificationClient client = NativeNotificationClient::fromJson(entry);
        // A client listed twice on one page refuses the page; repeats across pages are not visible
        // here.
        if (ids.contains(client.id))
            fail(kClientPage);
        ids.insert(client.id);
        page.clients.append(std::move(client));
    }
    page.nextOffset = nextOffsetOf(json);
    const QJsonValue user = json.value("website_user_id"_L1);
    // Applies the rule of identifier() but fails with the client page message.
    if (!user.isString() || !isIdentifier(user.toString()))
        fail(kClientPage);
    page.websiteUserId = user.toString();
    return page;
}

std::optional<QString> NativeNotificationTarget::inboxItemId() const
{
    // The other kinds carry an event id as well, but it is not offered as an inbox item.
    if (kind != u"native_inbox"_s)
        return std::nullopt;
    return eventId;
}

// Answers none for each mismatch instead of throwing. The variant types are tested before
// conversion because QVariant would otherwise turn many other types into text.
std::optional<NativeNotificationTarget> NativeNotificationTarget::parse(const QVariant &payload)
{
    static const QStringList kinds {u"native_inbox"_s, u"native_summary"_s, u"native_test"_s};
    if (payload.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = payload.toMap();
    const QVariant kind = map.value(u"kind"_s);
    const QVariant eventId = map.value(u"event_id"_s);
    const QVariant user = map.value(u"website_user_id"_s);
    const QVariant origin = map.value(u"origin"_s);
    if (kind.typeId() != QMetaType::QString || !kinds.contains(kind.toString()))
        return std::nullopt;
    // Required for each kind, since deliveryKey() is built from it.
    if (eventId.typeId() != QMetaType::QString || !isIdentifier(eventId.toString()))
        return std::nullopt;
    // The user id may come as text, an integer or a double that passes the whole number test; a
    // bool is refused.
    const bool userIsNumber = user.typeId() == QMetaType::Int
        || user.typeId() == QMetaType::LongLong || user.typeId() == QMetaType::UInt
        || user.typeId() == QMetaType::ULongLong
        || (user.typeId() == QMetaType::Double && jsoninteger::wholeNumber(user.toDouble()));
    if (user.typeId() != QMetaType::QString && !userIsNumber)
        return std::nullopt;
    const QString userText = user.toString();
    // Numbers go through their text form, so 0 and negative ids fail the same rule as text does.
    if (!isIdentifier(userText) || origin.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString originText = origin.toString();
    const QUrl url(originText, QUrl::StrictMode);
    // The rebuilt origin must equal the text sent, which refuses a trailing slash, a query, a
    // fragment or a host in capitals, since QUrl lowercases the host. User info needs its own test
    // because adjusted() is not told to remove it.
    if (originText.size() > 300 || !url.isValid() || url.host().isEmpty()
        || !url.userInfo().isEmpty() || !CorvessenConfig::isAllowedPlatformOrigin(url)
        || url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()
            != originText
        || !url.path().isEmpty())
        return std::nullopt;
    // The conversion cannot overflow, as isIdentifier() has capped the id at 2147483647.
    return NativeNotificationTarget {.kind = kind.toString(),
                                     .eventId = eventId.toString(),
                                     .websiteUserId = userText.toLongLong(),
                                     .origin = url};
}
