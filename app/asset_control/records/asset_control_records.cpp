/*
 * Reads the platform's replies on scopes, assets, categories, counts and actions into value types,
 * and refuses a reply whose parts are malformed or contradict one another. The fromJson()
 * functions hand single values to the AssetControlJson checks and add the rules that span several
 * members, such as totals that have to add up and ids that can't repeat. Scope and asset members
 * are first sorted into a values struct by slot(), which takes UTF-16 or UTF-8 keys, so
 * differently read input meets the same rules. Long lists come in through callbacks and
 * collectors, and a snapshot kept as text is parsed on the first call of object().
 */
#include "app/asset_control/records/asset_control_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <mutex>

using namespace AssetControlJson;

namespace {

bool isScopeType(QStringView type)
{
    return type == u"all" || type == u"client" || type == u"customer" || type == u"site";
}

// A scope value holds either a text or a QJsonValue, and the text wins. A JSON value that is no
// string gives an empty text here, so the callers test isString() as well.
QString textOf(const AssetControlScopeValue &value)
{
    return value.text ? *value.text : value.json.toString();
}

// A text that is set counts as present even when it is empty, so an empty id is refused by
// optionalId() below instead of being read as no id.
bool absent(const AssetControlScopeValue &value)
{
    return !value.text && AssetControlJson::absent(value.json);
}

std::optional<QString> optionalId(const AssetControlScopeValue &value)
{
    if (value.text)
        return assetControlId(*value.text);
    return AssetControlJson::optionalId(value.json);
}

QString optionalText(const AssetControlScopeValue &value, qsizetype max)
{
    if (value.text)
        return AssetControlJson::text(*value.text, max);
    return AssetControlJson::optionalText(value.json, max);
}

QString scopeType(const AssetControlScopeValue &value)
{
    QString type = textOf(value);
    if (!value.isString() || !isScopeType(type))
        fail("Invalid asset scope type.");
    return type;
}

// A parent type, which is never the whole fleet.
std::optional<QString> parentTypeOf(const AssetControlScopeValue &value)
{
    if (absent(value))
        return std::nullopt;
    QString type = textOf(value);
    if (!value.isString() || type == u"all" || !isScopeType(type))
        fail("Invalid asset scope type.");
    return type;
}

// Missing: the default; present: a boolean (null is no boolean).
bool activation(const QJsonValue &value, bool missing)
{
    if (value.isUndefined())
        return missing;
    if (!value.isBool())
        fail("Invalid hierarchy activation.");
    return value.toBool();
}

// What the bootstrap asks of a scope's own members beyond the scope's
// rules: a bootstrap holds thousands of scopes, read once each.
struct ScopeMembers
{
    bool accountStatusText = false;
    bool accountStatusKnownFlag = false;
    bool isActiveFlag = false;
};

// Reads one scope and then tests it as a whole. When members is given, it receives how the raw
// values were written, which the finished scope no longer shows: a missing is_active and a true
// one both end as true.
AssetControlScope readScope(const AssetControlScopeValues &values, ScopeMembers *members)
{
    AssetControlScope scope;
    scope.type = scopeType(values.type);
    // The whole fleet has no id and the other types need one. For "all" without an id both sides
    // are true, for "client" with an id both are false; any mix is refused.
    if (absent(values.id) != (scope.type == u"all"))
        fail("Invalid asset scope identity.");
    scope.id = optionalId(values.id);
    scope.name = optionalText(values.name, 600);
    scope.parentType = parentTypeOf(values.parentType);
    scope.parentId = optionalId(values.parentId);
    scope.assetCount = optionalCount(values.assetCount.value());
    const QJsonValue isActive = values.isActive.value();
    scope.isActive = activation(isActive, true);
    scope.accountStatus = optionalText(values.accountStatus, 40);
    const QJsonValue known = values.accountStatusKnown.value();
    // Assigned just when the member was sent, so the default handed to activation() has no effect
    // here.
    if (!known.isUndefined())
        scope.accountStatusKnown = activation(known, true);
    const QJsonValue counts = values.assetCounts.value();
    if (!AssetControlJson::absent(counts))
        scope.assetCounts = AssetControlCounts::fromJson(counts);

    const bool parented = scope.parentType.has_value();
    // Parent type and parent id come together or not at all. A customer may then sit under a
    // client, and a site under a client or a customer; a client and the fleet take no parent.
    // parentTypeOf() has already refused "all" as a parent.
    bool parentFits = parented == scope.parentId.has_value();
    if (scope.type == u"customer")
        parentFits = parentFits && (!parented || *scope.parentType == u"client");
    else if (scope.type == u"site")
        parentFits = parentFits && (!parented || *scope.parentType != u"site");
    else
        parentFits = parentFits && !parented;
    if (!parentFits)
        fail("Invalid asset scope parent.");
    // Compared just when both were sent: a scope with asset_count 12 needs detailed counts whose
    // total is 12 too.
    if (scope.assetCount && scope.assetCounts
        && *scope.assetCount != scope.assetCounts->of(AssetControlStatus::all))
        fail("Inconsistent scope asset counts.");
    // Written last, so a refused scope leaves the caller's struct untouched.
    if (members)
        *members = {values.accountStatus.isString(), known.isBool(), isActive.isBool()};
    return scope;
}

QString label(const QJsonValue &value, qsizetype max)
{
    return text(value, max);
}

// Walks a snapshot depth first, with one counter for the whole tree. The limits bound both the
// work and the recursion: 5000 values in all, 12 levels below the root, 1000 items in a list and
// 256 members in an object. Use a fresh walk for each snapshot, since the counter is not set back.
struct SnapshotWalk
{
    int visits = 0;

    void visit(const QJsonValue &value, int depth)
    {
        // The counter rises before the value is looked at, so containers count as well as what
        // they hold, and the 5001st value ends the walk.
        if (++visits > 5000 || depth > 12)
            fail("The asset snapshot is too large.");
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Bool:
            return;
        case QJsonValue::Double:
            if (!std::isfinite(value.toDouble()))
                fail("Invalid asset snapshot value.");
            return;
        case QJsonValue::String: {
            const QString text = value.toString();
            // Text may hold tabs and line breaks, with just the NUL character refused. The keys
            // below are held to more: no control character at all.
            if (text.size() > 16000 || text.contains(QChar(0)))
                fail("Invalid asset snapshot text.");
            return;
        }
        case QJsonValue::Array: {
            const QJsonArray items = value.toArray();
            if (items.size() > 1000)
                fail("Invalid asset snapshot value.");
            for (const QJsonValue &item : items)
                visit(item, depth + 1);
            return;
        }
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            if (object.size() > 256)
                fail("Invalid asset snapshot value.");
            for (auto entry = object.begin(); entry != object.end(); ++entry) {
                if (entry.key().size() > 200 || assetControlHasControl(entry.key()))
                    fail("Invalid asset control response text.");
                visit(entry.value(), depth + 1);
            }
            return;
        }
        case QJsonValue::Undefined:
            break;
        }
        fail("Invalid asset snapshot value.");
    }
};

// Whether the snapshot's value of an identity key, written as text (null
// as absent), names `expected`.
bool sameIdentity(const QJsonValue &held, const std::optional<QString> &expected)
{
    // A null in the snapshot fits just when the asset has no such id.
    if (held.isNull())
        return !expected;
    if (held.isString())
        return expected == held.toString();
    // The snapshot may hold an id as a number, so 42 matches "42". Below 1e15 a double holds whole
    // numbers exactly, which makes the cast and the text made from it reliable. An asset id that
    // is absent equals no text, so it does not match a number.
    const double number = held.toDouble();
    return held.isDouble() && std::floor(number) == number && std::abs(number) < 1e15
        && expected == QString::number(qint64(number));
}

// Uses the same reader as a live reading but refuses one that carries an observation time. The
// value itself may be absent, which gives nullopt.
std::optional<double> storedMeter(const QJsonObject &readings, const char *key, const char *unit)
{
    const AssetControlReading reading = AssetControlReading::fromJson(
        object(readings.value(QLatin1StringView(key))), QString::fromLatin1(unit));
    if (reading.observedAt)
        fail("Stored asset meter has an invalid timestamp.");
    return reading.value;
}

[[noreturn]] void wrongPath()
{
    fail("Invalid asset action path.");
}

// Accepts a single spelling, the page followed by "?asset_id=" and the id. The address is taken
// apart and checked, then built again from the checked id and compared with the input, so an
// escaped form such as "%34%32" for 42 is refused although it decodes to the same id.
QString actionPath(const QJsonValue &value, const QString &page)
{
    if (!value.isString())
        wrongPath();
    const QString path = value.toString();
    // A path that starts with "//" would be read as naming a host, so the second character matters
    // as much as the first.
    if (path.size() > 2048 || assetControlHasControl(path) || !path.startsWith(u'/')
        || path.startsWith(QLatin1StringView("//")) || path.contains(u'\\'))
        wrongPath();
    const QUrl url(path, QUrl::StrictMode);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty() || url.hasFragment()
        || !url.hasQuery())
        wrongPath();
    const QStringList segments = url.path().split(u'/');
    if (segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."))
        || url.path() != page)
        wrongPath();
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    // A repeated asset_id counts as a second item and is refused, so there is no question of which
    // one applies.
    if (items.size() != 1 || items.first().first != u"asset_id")
        wrongPath();
    const QString id = assetControlId(items.first().second);
    if (path != page + QStringLiteral("?asset_id=") + id)
        wrongPath();
    return path;
}

} // namespace

// Needs an object of exactly four members with an entry for each listed status. kind picks the
// wording of two errors and changes no rule.
AssetControlCounts AssetControlCounts::fromJson(const QJsonValue &value, Kind kind)
{
    const bool page = kind == Kind::page;
    const char *shape = page ? "Invalid asset counts." : "Invalid lifecycle asset counts.";
    if (!value.isObject() || value.toObject().size() != 4)
        fail(shape);
    const QJsonObject json = value.toObject();
    AssetControlCounts counts;
    for (AssetControlStatus status : assetControlStatuses()) {
        const QJsonValue entry = json.value(assetControlStatusWire(status));
        if (entry.isUndefined())
            fail(shape);
        // The enum's number is the index into the array, so a new status needs a slot there, and
        // the size test above has to follow.
        counts.m_counts[std::size_t(status)] = count(entry);
    }
    // A total of 10 fits 7 active, 2 ready and 1 deactivated. count() caps each figure at
    // 2147483647, so the 64-bit sum can't overflow.
    if (counts.of(AssetControlStatus::all)
        != counts.of(AssetControlStatus::active) + counts.of(AssetControlStatus::activationReady)
            + counts.of(AssetControlStatus::deactivated))
        fail(page ? "Inconsistent asset lifecycle counts."
                  : "Inconsistent lifecycle asset counts.");
    return counts;
}

AssetControlScope AssetControlScope::all()
{
    AssetControlScope scope;
    scope.name = QStringLiteral("All assets");
    return scope;
}

// Goes through fromJson(), so a scope made by the program meets the same rules as one from a
// reply: "client" without an id throws, and so does "all" with one. The JSON built here has no
// name, which is why the fleet's is filled in afterwards.
AssetControlScope AssetControlScope::of(const QString &type, const std::optional<QString> &id)
{
    QJsonObject json {{QStringLiteral("type"), type}};
    if (id)
        json.insert(QStringLiteral("id"), *id);
    AssetControlScope scope = fromJson(json);
    if (scope.type == u"all")
        scope.name = QStringLiteral("All assets");
    return scope;
}

AssetControlScopeValues::AssetControlScopeValues(const QJsonObject &json)
{
    // One pass over the object: looking each member up costs more than the
    // scope's whole reading.
    for (auto entry = json.begin(); entry != json.end(); ++entry) {
        // A key without a slot is ignored, so members added to the reply later do not break the
        // reading.
        if (AssetControlScopeValue *value = slot(entry.key()))
            value->set(entry.value());
    }
}

// Finds the member for a key in either encoding. The size counts UTF-16 units or UTF-8 bytes,
// which agree because the names are ASCII. A new name has to go under the case of its own length;
// under another it would not be found.
template<class Key> AssetControlScopeValue *AssetControlScopeValues::slotOf(Key key)
{
    // By length first: a bootstrap asks this for every member of thousands
    // of scopes.
    const auto is = [&key](QLatin1StringView name) {
        if constexpr (std::is_same_v<Key, QByteArrayView>)
            return key == QByteArrayView(name.data(), name.size());
        else
            return key == name;
    };
    switch (key.size()) {
    case 2:
        return is(QLatin1StringView("id")) ? &id : nullptr;
    case 4:
        return is(QLatin1StringView("type")) ? &type
            : is(QLatin1StringView("name"))  ? &name
                                             : nullptr;
    case 9:
        return is(QLatin1StringView("parent_id")) ? &parentId
            : is(QLatin1StringView("is_active"))  ? &isActive
                                                  : nullptr;
    case 11:
        return is(QLatin1StringView("parent_type")) ? &parentType
            : is(QLatin1StringView("asset_count"))  ? &assetCount
                                                    : nullptr;
    case 12:
        return is(QLatin1StringView("asset_counts")) ? &assetCounts : nullptr;
    case 14:
        return is(QLatin1StringView("account_status")) ? &accountStatus : nullptr;
    case 20:
        return is(QLatin1StringView("account_status_known")) ? &accountStatusKnown : nullptr;
    default:
        return nullptr;
    }
}

AssetControlScopeValue *AssetControlScopeValues::slot(QStringView key)
{
    return slotOf(key);
}

AssetControlScopeValue *AssetControlScopeValues::slot(QByteArrayView utf8)
{
    return slotOf(utf8);
}

AssetControlScope AssetControlScope::fromJson(const QJsonObject &json)
{
    return readScope(AssetControlScopeValues(json), nullptr);
}

// Gives "client:42", or the bare type when there is no id, as with "all". The type is part of the
// key because a client and a site may have the same number.
QString AssetControlScope::key() const
{
    return id ? type + u':' + *id : type;
}

// Falls back to the bare type word when a scope other than the fleet came without a name.
QString AssetControlScope::label() const
{
    if (!name.isEmpty())
        return name;
    if (type == u"all")
        return QStringLiteral("All assets");
    return type;
}

// A false flag decides at once, even when the code is in the list. Otherwise the status has to be
// one of the codes in assetControlClientStatuses(), compared exactly.
bool AssetControlScope::isKnownClientStatus() const
{
    if (accountStatusKnown == false)
        return false;
    for (const auto &[code, label] : assetControlClientStatuses()) {
        if (code == accountStatus)
            return true;
    }
    return false;
}

// A feature that the reply does not mention is off. A missing bulk limit becomes 0, and one above
// 100 is refused, not lowered to 100.
AssetControlFeatures AssetControlFeatures::fromJson(const QJsonObject &json)
{
    AssetControlFeatures features;
    features.bulkLimit = optionalCount(json.value(u"bulk_limit")).value_or(0);
    if (features.bulkLimit > 100)
        fail("Invalid asset bulk limit.");
    features.management = flag(json.value(u"management_v1"));
    features.sorting = flag(json.value(u"sorting"));
    features.categories = flag(json.value(u"categories"));
    features.summary = flag(json.value(u"summary"));
    features.createUntracked = flag(json.value(u"create_untracked"));
    features.history = flag(json.value(u"history_v1"));
    features.bluetoothEnrollment = flag(json.value(u"bluetooth_enrollment"));
    features.hierarchyVisibility = flag(json.value(u"hierarchy_visibility_v1"));
    return features;
}

// The count is a hint for reserving memory and limits nothing: add() accepts more scopes than were
// announced.
AssetControlBootstrapScopes::AssetControlBootstrapScopes(const AssetControlFeatures &features,
                                                         qsizetype count)
    : m_hierarchyVisibility(features.hierarchyVisibility)
{
    m_scopes.reserve(count);
    m_keys.reserve(count);
}

// Checks one scope and appends it, keeping the order of the calls. The key is recorded before the
// metadata is tested, so after a throw the set can hold a scope that the list lacks; give the
// collector up then instead of adding more.
void AssetControlBootstrapScopes::add(const AssetControlScopeValues &values)
{
    ScopeMembers members;
    AssetControlScope scope = readScope(values, &members);
    // The fleet has no place in the list, and it has no id, which the key below dereferences.
    if (scope.type == u"all")
        fail("Duplicate or invalid asset scopes.");
    // Ids are at most 2147483647, so a type and an id fit one number.
    const qint64 type = scope.type == u"client" ? 1 : scope.type == u"customer" ? 2 : 3;
    const qsizetype known = m_keys.size();
    m_keys.insert(type << 32 | scope.id->toLongLong());
    // A set that did not grow held the key already. Comparing sizes takes one lookup, where
    // contains() followed by insert() would take two.
    if (m_keys.size() == known)
        fail("Duplicate or invalid asset scopes.");
    // The defaults that readScope() fills in do not count here. A client has to send
    // account_status as text and account_status_known as a boolean; a customer or a site has to
    // send is_active as a boolean.
    if (m_hierarchyVisibility) {
        const bool described = scope.type == u"client"
            ? members.accountStatusText && members.accountStatusKnownFlag
            : members.isActiveFlag;
        if (!described)
            fail("Missing hierarchy activation metadata.");
    }
    m_scopes.append(std::move(scope));
}

AssetControlBootstrap AssetControlBootstrap::fromJson(const QJsonObject &json)
{
    // The callback holds json by reference, which works because the overload below calls it before
    // returning. The limit of 10000 scopes belongs to this callback, so another source of scopes
    // has to bring its own.
    return fromJson(json, [&json](const AssetControlFeatures &features) {
        const QJsonArray scopes = list(json.value(u"scopes"), 10000);
        AssetControlBootstrapScopes read(features, scopes.size());
        for (const QJsonValue &entry : scopes)
            read.add(AssetControlScopeValues(object(entry)));
        return read.take();
    });
}

AssetControlBootstrap AssetControlBootstrap::fromJson(
    const QJsonObject &json,
    const std::function<QList<AssetControlScope>(const AssetControlFeatures &)> &readScopes)
{
    AssetControlBootstrap bootstrap;
    const QJsonValue capabilities = json.value(u"capabilities");
    if (!absent(capabilities))
        bootstrap.features = AssetControlFeatures::fromJson(object(capabilities));
    // Comes after the capabilities, since the callback is handed the features: hierarchy
    // visibility decides what a scope has to contain. Without a capabilities member the features
    // keep their defaults.
    bootstrap.scopes = readScopes(bootstrap.features);
    bootstrap.websiteUserId = AssetControlJson::id(json.value(u"website_user_id"));
    if (!absent(json.value(u"asset_counts")))
        bootstrap.assetCounts = AssetControlCounts::fromJson(json.value(u"asset_counts"));
    return bootstrap;
}

AssetControlSummary AssetControlSummary::fromJson(const QJsonObject &json)
{
    const QJsonObject counts = object(json.value(u"summary"));
    AssetControlSummary summary;
    summary.scope = AssetControlScope::fromJson(object(json.value(u"scope")));
    summary.query = text(json.value(u"query"), 120);
    summary.status = assetControlStatusFromJson(json.value(u"status"));
    // Required here, whereas AssetControlPage accepts a reply without a category.
    const QJsonValue category = json.value(u"category");
    if (!category.isString())
        fail("Invalid asset control identifier.");
    summary.category = assetControlCategoryFilter(category.toString());
    // Pairs each key with the field it fills, so a missing or malformed count fails before the
    // totals are compared.
    for (auto [key, field] :
         {std::pair {"total", &summary.total}, std::pair {"active", &summary.active},
          std::pair {"activation_ready", &summary.activationReady},
          std::pair {"deactivated", &summary.deactivated},
          std::pair {"installed", &summary.installed},
          std::pair {"not_installed", &summary.notInstalled},
          std::pair {"tracked", &summary.tracked}, std::pair {"not_tracked", &summary.notTracked}})
        *field = count(counts.value(QLatin1StringView(key)));
    // Three ways to split the same total, and each has to add up. Ten assets may be 8, 1 and 1 by
    // lifecycle, 6 and 4 by installation, and 9 and 1 by tracking.
    if (summary.total != summary.active + summary.activationReady + summary.deactivated
        || summary.total != summary.installed + summary.notInstalled
        || summary.total != summary.tracked + summary.notTracked)
        fail("Inconsistent asset summary counts.");
    return summary;
}

AssetControlCategory AssetControlCategory::fromJson(const QJsonObject &json)
{
    return {AssetControlJson::id(json.value(u"id")), label(json.value(u"name"), 600),
            optionalCount(json.value(u"count"))};
}

// Ids can't repeat within the list. countsRequired makes the otherwise optional count mandatory,
// which AssetControlCategories relies on when it dereferences the counts.
QList<AssetControlCategory> readAssetControlCategoryList(const QJsonValue &value,
                                                         bool countsRequired)
{
    if (!value.isArray() || value.toArray().size() > 10000)
        fail("Invalid or duplicate asset categories.");
    QList<AssetControlCategory> categories;
    QSet<QString> ids;
    for (const QJsonValue &entry : value.toArray()) {
        AssetControlCategory category = AssetControlCategory::fromJson(object(entry));
        if (ids.contains(category.id) || (countsRequired && !category.count))
            fail("Invalid or duplicate asset categories.");
        ids.insert(category.id);
        categories.append(std::move(category));
    }
    return categories;
}

AssetControlCategories AssetControlCategories::fromJson(const QJsonObject &json)
{
    AssetControlCategories categories;
    categories.allCount = count(json.value(u"all_count"));
    categories.uncategorisedCount = count(json.value(u"uncategorised_count"));
    categories.items = readAssetControlCategoryList(json.value(u"items"), true);
    bool consistent = categories.allCount >= categories.uncategorisedCount;
    // The list was read with countsRequired, so the count is present. The counts are held against
    // the total one by one and not added up, because an asset may belong to several categories.
    for (const AssetControlCategory &category : categories.items)
        consistent = consistent && categories.allCount >= *category.count;
    if (!consistent)
        fail("Invalid asset category counts.");
    categories.scope = AssetControlScope::fromJson(object(json.value(u"scope")));
    categories.query = text(json.value(u"query"), 120);
    categories.status = assetControlStatusFromJson(json.value(u"status"));
    return categories;
}

const QStringList &assetControlEditableFieldNames()
{
    static const QStringList names {
        QStringLiteral("reference"),       QStringLiteral("name"),
        QStringLiteral("site_id"),         QStringLiteral("category_ids"),
        QStringLiteral("installed"),       QStringLiteral("mobility"),
        QStringLiteral("api_hour_meter"),  QStringLiteral("meter_source"),
        QStringLiteral("hour_source"),     QStringLiteral("driver_id_peripheral"),
        QStringLiteral("use_server_time"), QStringLiteral("pre_start_system_status"),
    };
    return names;
}

QStringList readAssetControlEditableFields(const QJsonValue &value)
{
    QStringList fields;
    // The limit equals the number of names in the table above, so a name added there needs a
    // higher limit here.
    for (const QJsonValue &entry : list(value, 12)) {
        const QString name = text(entry, 100);
        if (!assetControlEditableFieldNames().contains(name) || fields.contains(name))
            fail("Invalid editable asset fields.");
        fields.append(name);
    }
    return fields;
}

// What the reply does not mention is not granted: a missing list leaves no editable fields, and a
// missing flag reads as false.
AssetControlCapabilities AssetControlCapabilities::fromJson(const QJsonObject &json)
{
    AssetControlCapabilities capabilities;
    const QJsonValue editable = json.value(u"editable_fields");
    if (!absent(editable))
        capabilities.editableFields = readAssetControlEditableFields(editable);
    capabilities.move = flag(json.value(u"move"));
    capabilities.activate = flag(json.value(u"activate"));
    capabilities.deactivate = flag(json.value(u"deactivate"));
    capabilities.activationReady = flag(json.value(u"activation_ready"));
    return capabilities;
}

// The value may be absent, but the unit has to be sent and to equal expectedUnit. Nothing is
// converted: a distance in "mi" is refused where "km" is expected.
AssetControlReading AssetControlReading::fromJson(const QJsonObject &json,
                                                  const QString &expectedUnit)
{
    AssetControlReading reading;
    const QJsonValue value = json.value(u"value");
    if (!absent(value)) {
        if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
            fail("Invalid asset reading.");
        reading.value = value.toDouble();
    }
    const QJsonValue unit = json.value(u"unit");
    if (!unit.isString() || unit.toString() != expectedUnit)
        fail("Invalid asset reading.");
    reading.unit = expectedUnit;
    // A percentage has an upper bound besides the common lower one: 100 passes and 100.5 is
    // refused.
    if (expectedUnit == u"%" && reading.value && *reading.value > 100)
        fail("Invalid asset reading.");
    const QJsonValue observed = json.value(u"observed_at");
    if (!absent(observed)) {
        // A value that is no text and a text that does not read as a zoned time both end as
        // nullopt, so the one test below covers the two.
        const std::optional<qint64> time
            = observed.isString() ? zonedTime(observed.toString()) : std::nullopt;
        if (!time)
            fail("Invalid asset reading observation time.");
        // Stored in UTC: the instant is kept, the offset in which the reply wrote it is not.
        reading.observedAt = QDateTime::fromMSecsSinceEpoch(*time, Qt::UTC);
    }
    return reading;
}

void checkAssetControlSnapshot(const QJsonObject &snapshot)
{
    SnapshotWalk walk;
    walk.visit(snapshot, 0);
}

// The state that copies of a snapshot share: either a range of the reply's bytes that is still to
// be parsed, or an object that is ready. The flag lets several threads ask for the object while it
// is filled once, and the two mutable members allow that through a const reference.
struct AssetControlSnapshot::Json
{
    // Holds the whole reply, not just the snapshot's part. QByteArray shares its bytes, so storing
    // it copies nothing, but the reply stays in memory for as long as a snapshot made from it.
    QByteArray reply;
    qsizetype offset = 0;
    qsizetype length = 0;
    mutable std::once_flag once;
    mutable QJsonObject object;
};

AssetControlSnapshot::AssetControlSnapshot(const QJsonObject &object)
{
    auto json = std::make_shared<Json>();
    // Uses up the flag, so that object() does not parse the empty reply and overwrite the object
    // given here.
    std::call_once(json->once, [&json, &object] { json->object = object; });
    m_json = std::move(json);
}

// Takes the range as it is: offset and length have to lie within reply and to cover just the
// snapshot's text. Parsing waits for the first call of object(), which costs nothing for assets
// whose snapshot is not looked at.
AssetControlSnapshot::AssetControlSnapshot(const QByteArray &reply, qsizetype offset,
                                           qsizetype length)
{
    auto json = std::make_shared<Json>();
    json->reply = reply;
    json->offset = offset;
    json->length = length;
    m_json = std::move(json);
}

// The reference points into the shared state, so it holds while some snapshot with that state
// exists. A snapshot without state gives one empty object common to all such snapshots.
const QJsonObject &AssetControlSnapshot::object() const
{
    static const QJsonObject none;
    if (!m_json)
        return none;
    const Json &json = *m_json;
    std::call_once(json.once, [&json] {
        // fromRawData() wraps the bytes without copying them, which works because json.reply
        // outlives the parse. A text that does not parse gives an empty object and no error, so it
        // has to be checked before it gets here.
        json.object
            = QJsonDocument::fromJson(
                  QByteArray::fromRawData(json.reply.constData() + json.offset, json.length))
                  .object();
    });
    return json.object;
}

AssetControlAssetValues::AssetControlAssetValues(const QJsonObject &json)
{
    for (auto entry = json.begin(); entry != json.end(); ++entry) {
        if (QJsonValue *value = slot(entry.key()))
            *value = entry.value();
    }
}

// The table is built on each call because it points at the members of this very object. Comparing
// the sizes first drops a name of another length without looking at its characters.
template<class Key> QJsonValue *AssetControlAssetValues::slotOf(Key key)
{
    const std::pair<QLatin1StringView, QJsonValue *> slots[] = {
        {QLatin1StringView("id"), &id},
        {QLatin1StringView("client_id"), &clientId},
        {QLatin1StringView("customer_id"), &customerId},
        {QLatin1StringView("site_id"), &siteId},
        {QLatin1StringView("subscription_status"), &subscriptionStatus},
        {QLatin1StringView("snapshot"), &snapshot},
        {QLatin1StringView("reference"), &reference},
        {QLatin1StringView("name"), &name},
        {QLatin1StringView("client_name"), &clientName},
        {QLatin1StringView("customer_name"), &customerName},
        {QLatin1StringView("site_name"), &siteName},
        {QLatin1StringView("serial_number"), &serialNumber},
        {QLatin1StringView("imei"), &imei},
        {QLatin1StringView("tracker_label"), &trackerLabel},
        {QLatin1StringView("revision"), &revision},
        {QLatin1StringView("capabilities"), &capabilities},
        {QLatin1StringView("categories"), &categories},
        {QLatin1StringView("readings"), &readings},
    };
    for (const auto &[name, value] : slots) {
        if (key.size() != name.size())
            continue;
        if constexpr (std::is_same_v<Key, QByteArrayView>) {
            if (key == QByteArrayView(name.data(), name.size()))
                return value;
        } else if (key == name) {
            return value;
        }
    }
    return nullptr;
}

QJsonValue *AssetControlAssetValues::slot(QStringView key)
{
    return slotOf(key);
}

QJsonValue *AssetControlAssetValues::slot(QByteArrayView utf8)
{
    return slotOf(utf8);
}

AssetControlAsset AssetControlAsset::fromJson(const QJsonObject &json)
{
    // The null pointer says that there is no separate text and that values.snapshot holds the
    // snapshot as JSON.
    return fromJson(AssetControlAssetValues(json), nullptr);
}

// Reads the asset's ids before the snapshot, because the ids inside the snapshot are then compared
// with them. When found is marked checked, its byte range is kept for later and the identity
// values picked out beforehand are used. Otherwise the snapshot is read and walked here.
AssetControlAsset AssetControlAsset::fromJson(const AssetControlAssetValues &values,
                                              const AssetControlSnapshotText *found)
{
    AssetControlAsset asset;
    asset.id = AssetControlJson::id(values.id);
    asset.clientId = optionalId(values.clientId);
    asset.customerId = optionalId(values.customerId);
    asset.siteId = optionalId(values.siteId);
    const QJsonObject subscription = object(values.subscriptionStatus);
    const QJsonValue code = subscription.value(u"code");
    // "all" is a filter word, not a state that a single asset can be in.
    if (!code.isString() || code.toString() == u"all")
        fail("Invalid asset subscription status.");
    asset.status = assetControlStatusFromJson(code);

    // The order is asset, client, customer, site. keys and ids below use the same index, as does
    // found->identity, so the four have to change together.
    std::array<QJsonValue, 4> identity;
    if (found && found->checked) {
        asset.m_snapshot = AssetControlSnapshot(found->reply, found->offset, found->length);
        identity = found->identity;
    } else {
        // A text the reader could not vouch for is read as Qt's object, so
        // that it is refused, or read, as from JSON.
        const QJsonObject snapshot = found
            ? QJsonDocument::fromJson(
                  QByteArray::fromRawData(found->reply.constData() + found->offset, found->length))
                  .object()
            : object(values.snapshot);
        checkAssetControlSnapshot(snapshot);
        const char *const keys[] = {"id", "client_id", "customer_id", "site_id"};
        for (std::size_t index = 0; index < 4; ++index)
            identity[index] = snapshot.value(QLatin1StringView(keys[index]));
        asset.m_snapshot = AssetControlSnapshot(snapshot);
    }
    // The first entry is null because the asset's own id is no optional; the loop wraps it in one
    // instead.
    const std::optional<QString> *const ids[]
        = {nullptr, &asset.clientId, &asset.customerId, &asset.siteId};
    for (std::size_t index = 0; index < 4; ++index) {
        const QJsonValue &held = identity[index];
        // A key that the snapshot lacks contradicts nothing. A null is different: it is compared,
        // and says that the asset has no such id.
        if (held.isUndefined())
            continue;
        const std::optional<QString> expected
            = ids[index] ? *ids[index] : std::optional<QString>(asset.id);
        if (!sameIdentity(held, expected))
            fail("The asset snapshot identity differs.");
    }

    asset.reference = text(values.reference, 600);
    asset.name = text(values.name, 2000);
    asset.clientName = optionalText(values.clientName, 600);
    asset.customerName = optionalText(values.customerName, 600);
    asset.siteName = optionalText(values.siteName, 600);
    asset.subscriptionLabel = text(subscription.value(u"label"), 100);
    asset.serialNumber = optionalText(values.serialNumber, 600);
    asset.imei = optionalText(values.imei, 128);
    asset.trackerLabel = optionalText(values.trackerLabel, 600);
    const QJsonValue revision = values.revision;
    if (!absent(revision)) {
        if (!revision.isString())
            fail("Invalid asset revision.");
        asset.revision = assetControlRevision(revision.toString());
    }
    const QJsonValue capabilities = values.capabilities;
    if (!absent(capabilities))
        asset.capabilities = AssetControlCapabilities::fromJson(object(capabilities));
    const QJsonValue categories = values.categories;
    if (!absent(categories))
        asset.categories = readAssetControlCategoryList(categories);
    const QJsonValue readings = values.readings;
    // Readings may be left out as a whole, but once sent they need both meters, as storedMeter()
    // refuses a missing one.
    if (!absent(readings)) {
        const QJsonObject stored = object(readings);
        asset.engineHours = storedMeter(stored, "engine_hours", "h");
        asset.odometer = storedMeter(stored, "odometer_km", "km");
    }
    return asset;
}

// The platform's own label wins, and the words below serve when it is empty. The default branch
// stands for the active state, as fromJson() refuses "all".
QString AssetControlAsset::statusLabel() const
{
    if (!subscriptionLabel.isEmpty())
        return subscriptionLabel;
    switch (status) {
    case AssetControlStatus::activationReady:
        return QStringLiteral("Activation ready");
    case AssetControlStatus::deactivated:
        return QStringLiteral("Deactivated");
    default:
        return QStringLiteral("Active");
    }
}

// Reads from the snapshot, so the first call may have to parse it. Unlike the readers, it leaves
// out a row that does not fit and does not throw, so one odd detail can't hide the others.
QList<QPair<QString, QString>> AssetControlAsset::specifications() const
{
    const QJsonValue details = snapshot().value(u"manufacturer_details");
    if (!details.isObject())
        return {};
    QList<QPair<QString, QString>> rows;
    for (auto [key, label] : {std::pair {"make", "Make"}, std::pair {"model", "Model"},
                              std::pair {"manufacture_date", "Manufactured"},
                              std::pair {"serial_number", "Serial / VIN"}}) {
        const QJsonValue value = details.toObject().value(QLatin1StringView(key));
        if (!value.isString() || value.toString().size() > 600)
            continue;
        // Trimming comes before the test for control characters: a line break at the end is
        // dropped, while one inside the text removes the row.
        const QString trimmed = value.toString().trimmed();
        if (trimmed.isEmpty() || assetControlHasControl(trimmed))
            continue;
        rows.append({QString::fromLatin1(label), trimmed});
    }
    return rows;
}

QStringList AssetControlAsset::categoryIds() const
{
    QStringList ids;
    for (const AssetControlCategory &category : categories)
        ids.append(category.id);
    return ids;
}

// Ties an action key to the one page it may open. fromJson() refuses a key that gives nullopt
// here, so a new action has to be entered in this list first.
std::optional<QString> AssetControlAction::pagePath(const QString &key)
{
    if (key == u"web")
        return QStringLiteral("/asset-control-2/");
    if (key == u"map")
        return QStringLiteral("/map/");
    if (key == u"settings")
        return QStringLiteral("/asset_settings/");
    if (key == u"prestart")
        return QStringLiteral("/pre-start/");
    return std::nullopt;
}

AssetControlAction AssetControlAction::fromJson(const QJsonObject &json)
{
    const QJsonValue key = json.value(u"key");
    // The key is read before the path, since it decides which page the path has to name.
    const std::optional<QString> page
        = key.isString() && key.toString().size() <= 64 ? pagePath(key.toString()) : std::nullopt;
    if (!page)
        fail("Invalid asset action key.");
    AssetControlAction action;
    action.key = key.toString();
    action.path = actionPath(json.value(u"path"), *page);
    action.label = text(json.value(u"label"), 200);
    return action;
}

// Writes the three members that fromJson() reads, so the result can be read back.
QJsonObject AssetControlAction::toJson() const
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("path"), path}};
}

// Takes what follows the first "=": "/map/?asset_id=42" gives "42". That is the id because
// actionPath() accepts no other form; a path without "=" gives an empty text.
QString AssetControlAction::assetId() const
{
    return path.section(u'=', 1);
}

AssetControlDetail AssetControlDetail::fromJson(const QJsonObject &json)
{
    AssetControlDetail detail;
    // Comes first because the actions below are checked against this asset's id and status.
    detail.asset = AssetControlAsset::fromJson(object(json.value(u"item")));
    const QJsonValue readings = json.value(u"readings");
    // Exactly four members, and the loop below asks for four names, so there is no room for an
    // unknown one.
    if (!readings.isObject() || readings.toObject().size() != 4)
        fail("Invalid asset readings.");
    // The order of this list becomes the order of detail.readings, whatever order the reply used.
    for (auto [key, unit] : {std::pair {"engine_hours", "h"}, std::pair {"odometer_km", "km"},
                             std::pair {"fuel_percent", "%"}, std::pair {"supply_voltage", "V"}}) {
        const QJsonValue entry = readings.toObject().value(QLatin1StringView(key));
        if (entry.isUndefined())
            fail("Invalid asset readings.");
        detail.readings.append(
            {QString::fromLatin1(key),
             AssetControlReading::fromJson(object(entry), QString::fromLatin1(unit))});
    }
    QSet<QString> keys;
    for (const QJsonValue &entry : list(json.value(u"actions"), 32)) {
        AssetControlAction action = AssetControlAction::fromJson(object(entry));
        // An action key may appear once, its path has to name this very asset, and the map is
        // accepted for an active asset alone. One action that breaks a rule refuses the whole
        // detail.
        if (keys.contains(action.key) || action.assetId() != detail.asset.id
            || (action.key == u"map" && detail.asset.status != AssetControlStatus::active))
            fail("Invalid or duplicate asset actions.");
        keys.insert(action.key);
        detail.actions.append(std::move(action));
    }
    return detail;
}

// nullopt means that the key is unknown. A known key without a measurement gives a reading whose
// value is absent.
std::optional<AssetControlReading> AssetControlDetail::reading(const QString &key) const
{
    for (const auto &[name, reading] : readings) {
        if (name == key)
            return reading;
    }
    return std::nullopt;
}

AssetControlPageItems::AssetControlPageItems(qsizetype count)
{
    m_items.reserve(count);
    m_ids.reserve(count);
}

// Refuses a repeated asset instead of dropping it. The id goes into the set before the asset is
// moved into the list, since the move may empty it.
void AssetControlPageItems::add(AssetControlAsset asset)
{
    const qsizetype known = m_ids.size();
    m_ids.insert(asset.id);
    if (m_ids.size() == known)
        fail("Duplicate assets.");
    m_items.append(std::move(asset));
}

AssetControlPage AssetControlPage::fromJson(const QJsonObject &json)
{
    return fromJson(json, [&json] {
        const QJsonArray items = list(json.value(u"items"), 100);
        AssetControlPageItems read(items.size());
        for (const QJsonValue &entry : items)
            read.add(AssetControlAsset::fromJson(object(entry)));
        return read.take();
    });
}

// Reads the counts before calling readItems, so a reply with bad counts fails before its assets
// are read. The limit of 100 items sits in the callback above and not here, so a caller that
// passes its own readItems has to limit the list itself.
AssetControlPage
AssetControlPage::fromJson(const QJsonObject &json,
                           const std::function<QList<AssetControlAsset>()> &readItems)
{
    AssetControlPage page;
    page.counts
        = AssetControlCounts::fromJson(json.value(u"counts"), AssetControlCounts::Kind::page);
    page.items = readItems();
    const QJsonValue cursor = json.value(u"next_cursor");
    if (!absent(cursor)) {
        if (!cursor.isString())
            fail("Invalid asset control cursor.");
        page.nextCursor = assetControlCursor(cursor.toString());
    }
    page.scope = AssetControlScope::fromJson(object(json.value(u"scope")));
    page.query = text(json.value(u"query"), 120);
    page.status = assetControlStatusFromJson(json.value(u"status"));
    // Sort, category and total_matching may be missing or null and then keep their defaults,
    // whereas scope, query and status above are required.
    const QJsonValue sort = json.value(u"sort");
    if (!absent(sort)) {
        if (!sort.isString())
            fail("Invalid asset sort.");
        page.sort = assetControlSort(sort.toString());
    }
    const QJsonValue category = json.value(u"category");
    if (!absent(category)) {
        if (!category.isString())
            fail("Invalid asset control identifier.");
        page.category = assetControlCategoryFilter(category.toString());
    }
    page.totalMatching = optionalCount(json.value(u"total_matching"));
    return page;
}
