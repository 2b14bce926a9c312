/*
 * Turns the body of a maintenance reply into typed values, refusing what breaks the expected
 * shape. MaintenanceReply parses the body once and owns the tree; the read functions then walk
 * from its root, and the helpers check each part and copy it into Qt types. Elements and string
 * views point into that tree, so they must not outlive the reply, whereas the returned values may.
 * Broken required parts end in fail, which the code relies on not to return. A few extras are
 * treated more gently: guide questions that do not fit are skipped, and overlong upcoming lists
 * are cut.
 */
#include "app/maintenance/data/maintenance_readers.h"

#include "app/maintenance/data/maintenance_json_p.h"
#include "toolkit/foundation/simdjson_text.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace maintenance_json;

// Keeps the parsed document at a fixed address behind the reply's pointer, so references from
// root() hold for as long as the reply lives.
struct MaintenanceReply::Tree
{
    explicit Tree(const QByteArray &body)
        : document(body)
    { }

    Document document;
    const Element &root() const { return document.root(); }
};

namespace {

using simdjson::dom::element_type;

// Passed to list() as the cap for a single choice list, so each list of a bootstrap may reach it
// separately.
constexpr std::size_t kChoiceLimit = 20'000;
// Shared by upcoming entries and guide questions. Going past it stops the reading but does not
// fail the reply.
constexpr std::size_t kUpcomingLimit = 5'000;

MaintenanceSection section(const std::optional<Element> &value)
{
    std::optional<MaintenanceSection> read;
    // value_unsafe skips simdjson's own type check, so the test for STRING has to come first. A
    // missing value, another type and an unknown name all end in the same failure.
    if (value && value->type() == element_type::STRING) {
        const std::string_view name = value->get_string().value_unsafe();
        read = maintenanceSectionFromName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    if (!read)
        fail("Invalid maintenance section.");
    return *read;
}

MaintenanceRecord record(const Element &value)
{
    object(value);
    MaintenanceRecord read;
    read.id = identifier(member(value, "id"));
    read.section = section(member(value, "section"));
    read.title = text(member(value, "title"), 2000, true);
    read.subtitle = text(member(value, "subtitle"), 4000, true);
    read.status = text(member(value, "status"), 100, false);
    read.priority = text(member(value, "priority"), 100, false);
    // The asset is optional, so assetId keeps its default when the record carries none.
    if (const std::optional<Element> asset = present(value, "asset_id"))
        read.assetId = identifier(asset);
    read.revision = token(member(value, "revision"));
    read.canEdit = flag(member(value, "can_edit"));
    const std::optional<Element> actions = member(value, "actions");
    if (!actions)
        fail(kList);
    for (const Element item : list(*actions, 50))
        read.actions.append(action(item));
    const std::optional<Element> payload = member(value, "data");
    if (!payload)
        fail(kObject);
    read.data = data(*payload);
    return read;
}

// A missing list and a null one are treated alike: an error if required, otherwise empty. An empty
// array is accepted even for a required list.
QList<MaintenanceChoice> choices(const std::optional<Element> &value, bool required)
{
    QList<MaintenanceChoice> read;
    if (!value || isNull(*value)) {
        if (required)
            fail(kList);
        return read;
    }
    const simdjson::dom::array array = list(*value, kChoiceLimit);
    read.reserve(qsizetype(array.size()));
    std::vector<quint32> ids;
    ids.reserve(array.size());
    for (const Element item : array) {
        object(item);
        const std::optional<Element> id = member(item, "id");
        ids.push_back(identifierValue(id));
        read.append({identifier(id), text(member(item, "label"), 600, false)});
    }
    // Sorting a separate vector of numbers brings equal ids together while the choices keep the
    // order of the reply. Ids 7, 3, 7 become 3, 7, 7, and the neighbouring pair is found; equal
    // labels are no problem.
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        fail("Duplicate maintenance choices.");
    return read;
}

QStringList actionList(const std::optional<Element> &value)
{
    QStringList read;
    if (!value || isNull(*value))
        return read;
    for (const Element item : list(*value, 30))
        read.append(action(item));
    return read;
}

// Lenient: what does not fit is skipped.
QHash<QString, qint64> guideQuestions(const std::optional<Element> &value)
{
    QHash<QString, qint64> read;
    if (!value || value->type() != element_type::OBJECT)
        return read;
    std::size_t looked = 0;
    const simdjson::dom::object map = value->get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair pair : map) {
        // Counts entries looked at, not entries kept, so a long map of unusable keys ends the loop
        // as well.
        if (++looked > kUpcomingLimit)
            break;
        const std::string_view key = pair.key;
        // The first character must be 1 to 9, so "12" is kept and "0" or "012" is skipped. As only
        // ASCII digits get through, the Latin-1 conversion below loses nothing.
        const bool digits = !key.empty() && key.size() <= 19 && key.front() >= '1'
            && key.front() <= '9'
            && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits)
            continue;
        const std::optional<qint64> count = simdjsontext::heldInteger(pair.value);
        // Zero is a valid count. If a key occurs twice, the later usable value replaces the
        // earlier one.
        if (count && *count >= 0)
            read.insert(QString::fromLatin1(key.data(), qsizetype(key.size())), *count);
    }
    return read;
}

bool csrfShape(std::string_view token)
{
    if (token.size() != 32 && token.size() != 64)
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// Takes any JSON number and gives it as a double; null, booleans and numbers in quotes fail.
// simdjson reports whole numbers above the signed 64-bit range as UINT64, hence the separate case.
double meterReading(const std::optional<Element> &value)
{
    const char *invalid = "Invalid meter reading.";
    if (!value)
        fail(invalid);
    double reading = 0;
    switch (value->type()) {
    case element_type::INT64:
        reading = double(value->get_int64().value_unsafe());
        break;
    case element_type::UINT64:
        reading = double(value->get_uint64().value_unsafe());
        break;
    case element_type::DOUBLE:
        reading = value->get_double().value_unsafe();
        break;
    default:
        fail(invalid);
    }
    // Zero passes, so a meter that has not started yet is valid.
    if (!std::isfinite(reading) || reading < 0)
        fail(invalid);
    return reading;
}

// A number, finite and not below 0, with `message` otherwise.
double timelineNumber(const Element &value, const char *message)
{
    double number = 0;
    switch (value.type()) {
    case element_type::INT64:
        number = double(value.get_int64().value_unsafe());
        break;
    case element_type::UINT64:
        number = double(value.get_uint64().value_unsafe());
        break;
    case element_type::DOUBLE:
        number = value.get_double().value_unsafe();
        break;
    default:
        fail(message);
    }
    if (!std::isfinite(number) || number < 0)
        fail(message);
    return number;
}

// Status and reading are required, interval and guides are not. The status must match one of the
// four words exactly, including case.
MaintenanceRuleTimelinePoint timelinePoint(const Element &value)
{
    object(value);
    MaintenanceRuleTimelinePoint point;
    point.status = text(member(value, "status"), 20, false);
    static const QStringList statuses {QStringLiteral("completed"), QStringLiteral("overdue"),
                                       QStringLiteral("active"), QStringLiteral("future")};
    if (!statuses.contains(point.status))
        fail("Invalid timeline status.");
    const std::optional<Element> reading = member(value, "reading");
    if (!reading)
        fail("Invalid timeline reading.");
    point.reading = timelineNumber(*reading, "Invalid timeline reading.");
    if (const std::optional<Element> interval = present(value, "interval"))
        point.interval = timelineNumber(*interval, "Invalid timeline reading.");
    if (const std::optional<Element> guides = present(value, "guides")) {
        // Guides are plain texts here, not id and label pairs, and repeated ones are kept in the
        // order received.
        for (const Element guide : list(*guides, 50))
            point.guides.append(text(guide, 200, false));
    }
    return point;
}

} // namespace

MaintenanceReply::MaintenanceReply(const QByteArray &body)
    : m_tree(std::make_unique<Tree>(body))
{
    // Refuses a body whose root is not an object, so the member lookups in the readers can start
    // from the root without testing it again.
    object(m_tree->root());
}

// Defined here because unique_ptr needs the complete Tree type to delete it.
MaintenanceReply::~MaintenanceReply() = default;

// Answers false for a missing or odd version instead of failing, so a caller can ask before
// reading the rest. Both 1 and 1.0 count, the text "1" does not.
bool MaintenanceReply::isVersion1() const
{
    const std::optional<Element> version = member(m_tree->root(), "version");
    if (!version)
        return false;
    switch (version->type()) {
    case element_type::INT64:
        return version->get_int64().value_unsafe() == 1;
    case element_type::UINT64:
        return version->get_uint64().value_unsafe() == 1;
    case element_type::DOUBLE:
        return version->get_double().value_unsafe() == 1.0;
    default:
        return false;
    }
}

// None covers both a missing member and one that is not a string; an empty string is returned as
// such.
std::optional<QString> MaintenanceReply::text(const char *key) const
{
    const std::optional<Element> value = member(m_tree->root(), key);
    if (!value || value->type() != element_type::STRING)
        return std::nullopt;
    const std::string_view utf8 = value->get_string().value_unsafe();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

MaintenanceBootstrap readMaintenanceBootstrap(const MaintenanceReply &reply)
{
    const Element &root = reply.tree().root();
    const std::optional<Element> canCreate = member(root, "can_create");
    if (!canCreate)
        fail(kObject);
    object(*canCreate);
    MaintenanceBootstrap read;
    read.clients = choices(member(root, "clients"), true);
    read.selectedClientId = identifier(member(root, "selected_client_id"));
    // Both ids come from identifier(), so comparing them as text is enough. An empty client list
    // always fails here, since no entry can match.
    const bool listed = std::any_of(
        read.clients.cbegin(), read.clients.cend(),
        [&](const MaintenanceChoice &client) { return client.id == read.selectedClientId; });
    if (!listed)
        fail("The selected maintenance client is missing.");
    read.assets = choices(member(root, "assets"), true);
    read.customers = choices(member(root, "customers"), false);
    read.sites = choices(member(root, "sites"), false);
    read.technicians = choices(member(root, "technicians"), true);
    read.recipients = choices(member(root, "recipients"), false);
    read.guides = choices(member(root, "guides"), true);
    read.locations = choices(member(root, "locations"), false);
    read.parts = choices(member(root, "parts"), false);
    read.suppliers = choices(member(root, "suppliers"), false);
    read.kits = choices(member(root, "kits"), false);
    read.rules = choices(member(root, "rules"), false);
    read.resources = actionList(member(root, "resources"));
    read.features = actionList(member(root, "features"));
    read.guideQuestions = guideQuestions(member(root, "guide_questions"));
    for (const MaintenanceSection section : kMaintenanceSections) {
        // The byte array must be a named local: the string_view passed to member() only points at
        // its bytes and would dangle with a temporary.
        const QByteArray name = maintenanceSectionName(section).toLatin1();
        // The section's enum value is the index, while the reply is keyed by name, so the order of
        // members in can_create does not matter. at() throws if a section lies outside the array.
        read.canCreate.at(std::size_t(section)) = flag(
            member(*canCreate, std::string_view(name.constData(), std::size_t(name.size()))));
    }
    return read;
}

QString readMaintenanceCsrfToken(const MaintenanceReply &reply)
{
    const std::optional<Element> token = member(reply.tree().root(), "csrf_token");
    // The order matters: the value must exist and be a string before its text is taken. The shape
    // check allows only ASCII letters and digits, which makes the Latin-1 conversion below exact.
    if (!token || token->type() != element_type::STRING
        || !csrfShape(token->get_string().value_unsafe()))
        fail("Invalid maintenance CSRF token.");
    const std::string_view text = token->get_string().value_unsafe();
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

MaintenancePage readMaintenancePage(const MaintenanceReply &reply)
{
    const Element &root = reply.tree().root();
    const std::optional<Element> counts = member(root, "counts");
    if (!counts)
        fail(kObject);
    const simdjson::dom::object countMap = object(*counts);
    // The size is tested before the items are read, so a reply with too many counts is refused
    // before that work is done.
    if (countMap.size() > 100)
        fail("Too many maintenance counts.");
    MaintenancePage read;
    const std::optional<Element> items = member(root, "items");
    if (!items)
        fail(kList);
    const simdjson::dom::array itemList = list(*items, 200);
    read.items.reserve(qsizetype(itemList.size()));
    for (const Element item : itemList)
        read.items.append(record(item));
    if (const std::optional<Element> cursor = present(root, "next_cursor"))
        read.nextCursor = token(cursor);
    for (const simdjson::dom::key_value_pair pair : countMap) {
        const TextShape shape = shapeOf(pair.key, false);
        // The key is measured on the raw UTF-8 before it is converted, and a single bad key fails
        // the whole page, unlike in guideQuestions.
        if (shape.units > 100 || shape.control)
            fail(kText);
        const std::optional<qint64> count = simdjsontext::heldInteger(pair.value);
        // The upper bound is the largest signed 32-bit value, although the count is held in 64
        // bits.
        if (!count || *count < 0 || *count > 2147483647)
            fail("Invalid maintenance count.");
        read.counts.append(
            {QString::fromUtf8(pair.key.data(), qsizetype(pair.key.size())), *count});
    }
    if (const std::optional<Element> upcoming = present(root, "upcoming")) {
        // Passing SIZE_MAX leaves the length unlimited at this point, because the loop below cuts
        // a long list instead of failing the page.
        const simdjson::dom::array entries = list(*upcoming, SIZE_MAX);
        std::size_t kept = 0;
        for (const Element entry : entries) {
            // Compares before it increments: entries 0 to 4999 are appended, and at the next one
            // kept equals 5000 and the loop ends.
            if (kept++ == kUpcomingLimit)
                break;
            read.upcoming.append(data(entry));
        }
    }
    return read;
}

MaintenanceRecord readMaintenanceItem(const MaintenanceReply &reply)
{
    const std::optional<Element> item = member(reply.tree().root(), "item");
    if (!item)
        fail(kObject);
    return record(*item);
}

MaintenanceMutationResult readMaintenanceMutationResult(const MaintenanceReply &reply)
{
    MaintenanceMutationResult read;
    read.item = readMaintenanceItem(reply);
    // The record to open is optional, but once open is there, its section and id are read
    // together, so a result is not returned with only one of them.
    if (const std::optional<Element> open = present(reply.tree().root(), "open")) {
        object(*open);
        read.openSection = section(member(*open, "section"));
        read.openId = identifier(member(*open, "id"));
    }
    return read;
}

MaintenanceRuleMeters readMaintenanceRuleMeters(const MaintenanceReply &reply)
{
    const Element &root = reply.tree().root();
    MaintenanceRuleMeters read;
    const std::optional<Element> meters = member(root, "meters");
    if (!meters)
        fail(kList);
    QSet<QString> ids;
    for (const Element item : list(*meters, 10)) {
        object(item);
        MaintenanceRuleMeter meter;
        meter.id = text(member(item, "id"), 2, false, "Invalid meter input.");
        // The limit of 2 above still lets "12" through, which is refused here with the same
        // message. isDigit also accepts digits of other scripts; the comparison with '9' leaves
        // only 0 to 9.
        if (meter.id.size() != 1 || !meter.id.front().isDigit() || meter.id.front() > u'9')
            fail("Invalid meter input.");
        meter.label = text(member(item, "label"), 100, false);
        meter.hours = meterReading(member(item, "hours"));
        meter.km = meterReading(member(item, "km"));
        // With one-digit ids there are ten possible values, the same number as the list limit, so
        // a full list must use each digit once.
        if (ids.contains(meter.id))
            fail("Duplicate meter inputs.");
        ids.insert(meter.id);
        // Comes after the id was put in the set, because the move leaves the meter's texts
        // unspecified.
        read.meters.append(std::move(meter));
    }
    read.assetId = identifier(member(root, "asset_id"));
    read.meterKinds = flag(member(root, "meter_kinds"));
    return read;
}

MaintenanceRuleTimelines readMaintenanceRuleTimelines(const MaintenanceReply &reply)
{
    const std::optional<Element> timelines = member(reply.tree().root(), "timelines");
    if (!timelines || timelines->type() != element_type::OBJECT)
        fail("Invalid timeline.");
    MaintenanceRuleTimelines read;
    const simdjson::dom::object kinds = timelines->get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair pair : kinds) {
        // Other kinds are passed over without a look at their value, so they cannot fail the
        // reply. Neither known kind is required, and a reply without both gives an empty result.
        if (pair.key != "hours" && pair.key != "km")
            continue;
        QList<MaintenanceRuleTimelinePoint> points;
        for (const Element item : list(pair.value, 50))
            points.append(timelinePoint(item));
        read.append({QString::fromLatin1(pair.key.data(), qsizetype(pair.key.size())), points});
    }
    return read;
}

MaintenanceValue readMaintenanceResource(const MaintenanceReply &reply)
{
    return resourceData(reply.tree().root());
}

bool isMaintenanceId(QStringView text)
{
    return isMaintenanceIdText(text);
}

// An empty text passes, as does one of exactly 512 units; any character below 32, such as a tab or
// line break, fails.
bool isMaintenanceToken(QStringView text)
{
    if (text.size() > 512)
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 32; });
}

bool isMaintenanceAction(QStringView text)
{
    return isMaintenanceActionText(text);
}

// Searches in reply order and returns the first match. None means that the key was not sent, which
// differs from a count of 0.
std::optional<qint64> MaintenancePage::count(QStringView key) const
{
    for (const auto &[name, value] : counts) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}
