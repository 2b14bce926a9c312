/*
 * Keeps selected members of an asset's JSON in compact slots and moves them between reply text, Qt
 * JSON and live updates. The status and location slots lie in the record itself, while the other
 * slots sit in a part that copies share until one of them writes. Writers go through reset(),
 * which clears the slot and, for a shared one, first gives the record its own part; readers go
 * through value(). Text may be a span of the reply, a span of the latest live update or an own
 * string found by index. Replacing the live buffer therefore has to come after rescuing the spans
 * that stay in use.
 */
#include "app/platform_data/live_map_asset_members.h"

#include "app/platform_data/live_map_live_update.h"
#include "app/platform_data/live_map_record_blocks.h"
#include "app/platform_data/map_json.h"

#include <QAnyStringView>
#include <QHash>
#include <QJsonArray>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

using Slot = LiveMapAssetMembers::Slot;
using MemberKind = LiveMapMemberValue::Kind;

const QLatin1StringView kCategoriesKey("categories");
const QLatin1StringView kCategoryId("id");

// assetSlot() in the header holds the same names for the decoder. A name added to one has to be
// added to the other, or a record read from a reply and one read by of() would keep different
// members. The status is listed so that find() knows it, but its value goes through setStatus()
// because it may be an array.
constexpr std::pair<std::string_view, Slot> kAssetKeys[] = {
    {"status", Slot::status},
    {"name", Slot::name},
    {"asset_name", Slot::assetName},
    {"reference", Slot::reference},
    {"asset_reference", Slot::assetReference},
    {"serial_number", Slot::serialNumber},
    {"model", Slot::model},
    {"client_id", Slot::clientId},
    {"site_id", Slot::siteId},
    {"site_name", Slot::siteName},
    {"client_name", Slot::clientName},
    {"mobility", Slot::mobility},
    {"bluetooth_reader_capable", Slot::readerCapable},
    {"bluetooth_reader_has_history", Slot::readerHasHistory},
};

// Paired with locationSlot() in the same way. A member that is not listed here is dropped by
// takeLocation() and takePatch(), apart from the two flags they read by name.
constexpr std::pair<std::string_view, Slot> kLocationKeys[] = {
    {"latitude", Slot::latitude},
    {"longitude", Slot::longitude},
    {"heading", Slot::heading},
    {"speed", Slot::speed},
    {"receive_time", Slot::receiveTime},
    {"record_time", Slot::recordTime},
    {"record_time_device", Slot::recordTimeDevice},
    {"output_1_status", Slot::output1Status},
    {"external_voltage", Slot::externalVoltage},
    {"battery_voltage", Slot::batteryVoltage},
    {"cellular_quality", Slot::cellularQuality},
    {"satellites", Slot::satellites},
    {"fix_status", Slot::fixStatus},
};

// A linear scan that compares Latin-1 names with a UTF-16 key directly, so that looking up a key
// makes no string.
template<std::size_t N>
std::optional<Slot> find(const std::pair<std::string_view, Slot> (&keys)[N], QStringView key)
{
    for (const auto &[name, slot] : keys) {
        if (QLatin1StringView(name.data(), qsizetype(name.size())) == key)
            return slot;
    }
    return std::nullopt;
}

QLatin1StringView latin1(std::string_view text)
{
    return QLatin1StringView(text.data(), qsizetype(text.size()));
}

// The entry of `slot` among a record's own strings or values, made when
// there is none: one per slot at most, so that updates never pile them up.
// Grown one entry at a time: a record has a few, and room for twice as many
// as it had came to a fifth of what its texts cost it.
template<class Entries, class T> quint32 entryFor(Entries &entries, Slot slot, T value)
{
    // Entries are not removed when a slot changes its kind, so an index held by another slot stays
    // valid. With texts for name at 0 and model at 1, a new model text overwrites entry 1 and
    // returns 1, while a first site name is appended and returns 2.
    for (std::size_t i = 0; i < std::size_t(entries.size()); ++i) {
        // Read through as_const because a QList's plain operator[] would detach it, copying the
        // list on the search alone.
        if (std::as_const(entries)[i].first == slot) {
            entries[i].second = std::move(value);
            return quint32(i);
        }
    }
    entries.reserve(entries.size() + 1);
    entries.emplace_back(slot, std::move(value));
    return quint32(entries.size() - 1);
}

bool isText(MemberKind kind)
{
    return kind == MemberKind::replyText || kind == MemberKind::ownText
        || kind == MemberKind::liveText;
}

// ASCII bytes are the same in UTF-8 and Latin-1 and take one UTF-16 unit each, which the in-place
// write in setLiveValue() relies on. The cast matters where char is signed: byte 0xC3 would read
// as -61 and pass the test.
bool isAsciiText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// A text of a reply as a string, made once for every record that holds the
// same: a fleet's records share a few statuses, clients and sites, and a
// string of each for every record cost a fleet of 100,000 assets some
// 20 MiB. The thread's latest texts are at hand, a few hundred of them.
QString LiveMapAssetMembers::sharedText(std::string_view utf8)
{
    constexpr std::size_t kRecentTexts = 512;
    constexpr std::size_t kMaxSharedSize = 64;
    // Longer texts are less likely to repeat and would keep their memory in the table, so a text
    // of 65 bytes gets a string of its own at each call.
    if (utf8.empty() || utf8.size() > kMaxSharedSize)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // One table per thread needs no lock. The strings handed out may still go to other threads, as
    // QString counts its references atomically.
    thread_local std::array<QString, kRecentTexts> recent;
    const QUtf8StringView text(utf8.data(), qsizetype(utf8.size()));
    QString &entry
        = recent[qHash(QByteArrayView(utf8.data(), qsizetype(utf8.size()))) % kRecentTexts];
    // Two texts may hash to the same place, so the entry is compared before use. On a mismatch the
    // newer text takes the place; records that hold the older string keep it through their own
    // reference.
    if (entry.isNull() || !QAnyStringView::equal(entry, text))
        entry = text.toString();
    return entry;
}

LiveMapAssetMembers::LiveMapAssetMembers(const QByteArray &reply,
                                         detail::asset::RecordBlocks &blocks)
    : m_shared(std::allocate_shared<Shared>(blocks.allocator<Shared>()))
{
    // QByteArray shares its bytes on assignment, so constData() here is the decoder's own pointer.
    // setReplyText() and setBeaconsText() subtract it from pointers into the reply, which a deep
    // copy would break.
    m_shared->reply = reply;
}

// Gives a writable reference even on a const object, but a write through it would reach the other
// copies that share the part. Changes have to go through reset().
LiveMapMemberValue &LiveMapAssetMembers::value(Slot slot) const
{
    if (isReportSlot(slot))
        return m_report[reportIndex(slot)];
    // Never written: members without a shared part have none of its slots.
    static LiveMapMemberValue undefined;
    return m_shared ? m_shared->values[sharedIndex(slot)] : undefined;
}

LiveMapAssetMembers::Shared &LiveMapAssetMembers::copyShared()
{
    // The copy keeps every index and offset valid: the vectors are copied in order and the reply
    // still refers to the same bytes. Other holders of the former part don't see what is written
    // next.
    m_shared = m_shared ? std::make_shared<Shared>(*m_shared) : std::make_shared<Shared>();
    return *m_shared;
}

const QString &LiveMapAssetMembers::ownText(Slot slot, quint32 index) const
{
    return isReportSlot(slot) ? m_reportTexts.at(index).second : m_shared->texts[index].second;
}

// For a slot of the shared part, reset() must have run first: it makes sure that m_shared exists
// and belongs to this record alone. Without it the text would be written into the copies' part
// too.
quint32 LiveMapAssetMembers::addOwnText(Slot slot, QString text) const
{
    return isReportSlot(slot) ? entryFor(m_reportTexts, slot, std::move(text))
                              : entryFor(m_shared->texts, slot, std::move(text));
}

const QList<QJsonValue> &LiveMapAssetMembers::categoryIdValues() const
{
    static const QList<QJsonValue> none;
    return m_shared ? m_shared->categoryIds : none;
}

void LiveMapAssetMembers::setCategoryIdValues(QList<QJsonValue> values)
{
    // Setting nothing where there is nothing would otherwise make a part of its own for this
    // record, or copy one that is still shared.
    if (values.isEmpty() && (!m_shared || m_shared->categoryIds.isEmpty()))
        return;
    ownShared().categoryIds = std::move(values);
}

void LiveMapAssetMembers::setBeaconsText(std::string_view text)
{
    if (text.empty() && (!m_shared || m_shared->beaconsLength == 0))
        return;
    Shared &shared = ownShared();
    // Kept as an offset rather than a pointer, so that it holds in a copied part as well. The text
    // has to lie inside the reply; a length of 0 stands for no beacons text.
    shared.beaconsOffset = text.empty() ? 0 : quint32(text.data() - shared.reply.constData());
    shared.beaconsLength = quint32(text.size());
}

std::optional<QByteArrayView> LiveMapAssetMembers::beaconsText() const
{
    if (!m_shared || m_shared->beaconsLength == 0)
        return std::nullopt;
    // The view points into the reply's bytes and owns nothing, so it must not outlive the part
    // that holds them.
    return QByteArrayView(m_shared->reply).sliced(m_shared->beaconsOffset, m_shared->beaconsLength);
}

bool LiveMapAssetMembers::isAbsent(Slot slot) const
{
    const MemberKind kind = value(slot).kind;
    return kind == MemberKind::undefined || kind == MemberKind::null;
}

std::optional<QString> LiveMapAssetMembers::text(Slot slot) const
{
    // Covers spans of both the reply and the live update; what is left to check below is an own
    // string.
    if (const std::optional<std::string_view> utf8 = replyText(slot))
        return sharedText(*utf8);
    const LiveMapMemberValue &value = this->value(slot);
    if (value.kind != MemberKind::ownText)
        return std::nullopt;
    return ownText(slot, value.index);
}

bool LiveMapAssetMembers::sameValue(Slot slot, const LiveMapAssetMembers &other) const
{
    // The same part means the same value without looking at it, and two records with no part both
    // read as undefined. Report slots lie outside the part, so they are compared in full.
    if (!isReportSlot(slot) && m_shared == other.m_shared)
        return true;
    const LiveMapMemberValue &mine = value(slot);
    const LiveMapMemberValue &theirs = other.value(slot);
    // Texts are compared by content wherever they are stored: "idle" as a span of a reply equals
    // "idle" as an own string, although their kinds differ. For the other values a difference of
    // kind is enough to tell them apart, even integer 5 and real 5.0.
    if (isText(mine.kind) && isText(theirs.kind)) {
        const std::optional<std::string_view> utf8 = replyText(slot);
        const std::optional<std::string_view> otherUtf8 = other.replyText(slot);
        if (utf8 && otherUtf8)
            return *utf8 == *otherUtf8;
        if (!utf8 && !otherUtf8)
            return ownText(slot, mine.index) == other.ownText(slot, theirs.index);
        // A span of one against a string of the other's own.
        const std::string_view span = utf8 ? *utf8 : *otherUtf8;
        const QString &own = utf8 ? other.ownText(slot, theirs.index) : ownText(slot, mine.index);
        return QAnyStringView::equal(own, QUtf8StringView(span.data(), qsizetype(span.size())));
    }
    if (mine.kind != theirs.kind)
        return false;
    switch (mine.kind) {
    case MemberKind::boolean:
        return mine.truth == theirs.truth;
    case MemberKind::integer:
    case MemberKind::real: {
        // Reals as their bits too: 0 and -0 read as two texts.
        const qint64 bits = mine.integer;
        return bits == qint64(theirs.integer);
    }
    // Indexes may differ between the two records, so each is looked up in its own list.
    case MemberKind::ownValue:
        return m_shared->others[mine.index].second == other.m_shared->others[theirs.index].second;
    default:
        // Undefined and null carry nothing beyond their kind.
        return true;
    }
}

// The view stays good until the buffer it lies in is replaced: a liveText span ends with the next
// takeLiveText().
std::optional<std::string_view> LiveMapAssetMembers::replyText(Slot slot) const
{
    const LiveMapMemberValue &value = this->value(slot);
    if (value.kind == MemberKind::replyText)
        return std::string_view(m_shared->reply.constData() + value.offset, value.length);
    if (value.kind == MemberKind::liveText)
        return std::string_view(m_live.constData() + value.offset, value.length);
    return std::nullopt;
}

QJsonValue LiveMapAssetMembers::json(Slot slot) const
{
    const LiveMapMemberValue &value = this->value(slot);
    switch (value.kind) {
    case MemberKind::undefined:
        return QJsonValue(QJsonValue::Undefined);
    case MemberKind::null:
        return QJsonValue(QJsonValue::Null);
    case MemberKind::boolean:
        return value.truth;
    case MemberKind::integer:
        return value.integer;
    case MemberKind::real:
        return value.real;
    case MemberKind::replyText:
    case MemberKind::ownText:
    case MemberKind::liveText:
        // Text kinds are exactly those for which text() returns a value, so the optional is
        // engaged here.
        return *text(slot);
    case MemberKind::ownValue:
        return m_shared->others[value.index].second;
    }
    return {};
}

std::optional<double> LiveMapAssetMembers::number(Slot slot) const
{
    const LiveMapMemberValue &value = this->value(slot);
    switch (value.kind) {
    case MemberKind::integer:
        return double(value.integer);
    case MemberKind::real: {
        // Copied out first: the packed value's number is not aligned.
        const double real = value.real;
        // Infinity and NaN count as no number, so callers can compute with the result unchecked.
        return std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
    }
    case MemberKind::replyText:
    case MemberKind::ownText:
    case MemberKind::liveText:
        return detail::jsonNumber(json(slot));
    default:
        return std::nullopt;
    }
}

std::optional<bool> LiveMapAssetMembers::boolean(Slot slot) const
{
    const LiveMapMemberValue &value = this->value(slot);
    if (value.kind != MemberKind::boolean)
        return std::nullopt;
    return value.truth;
}

void LiveMapAssetMembers::setText(Slot slot, QString text)
{
    // The reset comes before addOwnText(): it may swap in a new shared part, and an index taken
    // from the old one would be written to the wrong list. The reference stays valid afterwards,
    // since the part is then this record's own.
    LiveMapMemberValue &value = reset(slot);
    value.kind = MemberKind::ownText;
    value.index = addOwnText(slot, std::move(text));
}

void LiveMapAssetMembers::set(Slot slot, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        // A missing member overwrites the former value, which lets of() and takeLocation() pass on
        // whatever a lookup by name gives them.
        reset(slot);
        return;
    case QJsonValue::Null:
        return setNull(slot);
    case QJsonValue::Bool:
        return setBoolean(slot, value.toBool());
    case QJsonValue::Double:
        if (detail::isJsonInteger(value))
            return setInteger(slot, value.toInteger());
        return setReal(slot, value.toDouble());
    case QJsonValue::String:
        return setText(slot, value.toString());
    case QJsonValue::Array:
    case QJsonValue::Object: {
        LiveMapMemberValue &own = reset(slot);
        own.kind = MemberKind::ownValue;
        // Objects and arrays of report slots are stored in the shared part too, and reset() does
        // not unshare it for those slots. Hence ownShared() here.
        own.index = entryFor(ownShared().others, slot, value);
        return;
    }
    }
}

void LiveMapAssetMembers::setStatus(const QJsonValue &status)
{
    // Set in both directions, so that a plain status after an array clears the flag. ["moving",
    // "idle"] leaves "moving" in the slot with the flag set; [] leaves the slot undefined, also
    // with the flag set.
    statusIsArray = status.isArray();
    if (!statusIsArray)
        return set(Slot::status, status);
    const QJsonArray array = status.toArray();
    set(Slot::status, array.isEmpty() ? QJsonValue(QJsonValue::Undefined) : array.first());
}

QList<QJsonValue> LiveMapAssetMembers::categoryIdValuesOf(const QJsonValue &categories)
{
    QList<QJsonValue> values;
    if (!categories.isArray())
        return values;
    const QJsonArray array = categories.toArray();
    values.reserve(array.size());
    for (const QJsonValue &element : array)
        values.append(element.isObject() ? element.toObject().value(kCategoryId) : element);
    return values;
}

// The patch tells which members to read again, while the values come from the merged asset: a
// patch of {"speed": 12} inside "location" names the location, and the whole merged location is
// then taken.
void LiveMapAssetMembers::update(const QJsonObject &asset, const QJsonObject &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString key = it.key();
        if (key == kCategoriesKey) {
            setCategoryIdValues(categoryIdValuesOf(asset.value(key)));
        } else if (key == u"location") {
            takeLocation(asset.value(key));
        } else if (key == u"status") {
            setStatus(asset.value(key));
        } else if (key == u"bluetooth_beacons") {
            const QJsonValue beacons = asset.value(key);
            // This sets the flag alone; beaconsText() still gives the range found in the reply.
            mayHaveBeacons = beacons.isArray() && !beacons.toArray().isEmpty();
        } else if (const std::optional<Slot> slot = find(kAssetKeys, QStringView(key))) {
            set(*slot, asset.value(key));
        } else {
            // Keys that are neither a slot nor a status extra end here and change nothing.
            takeStatusExtra(key, asset.value(key));
        }
    }
}

void LiveMapAssetMembers::takeStatusExtra(QStringView key, const QJsonValue &value)
{
    if (key == u"last_prestart")
        prestartIsObject = value.isObject();
    else if (key == u"service_reminders")
        hasServiceReminders = value.isArray();
}

LiveMapAssetMembers LiveMapAssetMembers::of(const QJsonObject &asset)
{
    // There is no reply behind these members, so their texts become own strings.
    LiveMapAssetMembers members;
    for (const auto &[name, slot] : kAssetKeys)
        members.set(slot, asset.value(latin1(name)));
    members.setStatus(asset.value(QLatin1String("status")));
    const QJsonValue beacons = asset.value(QLatin1String("bluetooth_beacons"));
    members.mayHaveBeacons = beacons.isArray() && !beacons.toArray().isEmpty();
    members.prestartIsObject = asset.value(QLatin1String("last_prestart")).isObject();
    members.hasServiceReminders = asset.value(QLatin1String("service_reminders")).isArray();
    members.takeLocation(asset.value(QLatin1String("location")));
    members.setCategoryIdValues(categoryIdValuesOf(asset.value(kCategoriesKey)));
    return members;
}

// Texts of the cleared slots stay in m_reportTexts, where entryFor() finds and overwrites them
// when the slot gets a text again.
void LiveMapAssetMembers::clearLocation()
{
    // Every report slot but the status's, which comes first.
    std::fill(m_report.begin() + 1, m_report.end(), LiveMapMemberValue {});
    locationIsObject = false;
    locationHasIgnition = false;
    locationHasMovement = false;
}

void LiveMapAssetMembers::takeLocation(const QJsonValue &location)
{
    // A value that is no object gives an empty one here, so each location slot is reset and the
    // three flags become false.
    const QJsonObject object = location.toObject();
    for (const auto &[name, slot] : kLocationKeys)
        set(slot, object.value(latin1(name)));
    locationIsObject = location.isObject();
    locationHasIgnition = object.contains(QLatin1String("ignition_input_status"));
    locationHasMovement = object.contains(QLatin1String("movement_trip_status"));
}

bool LiveMapAssetMembers::takePatch(const QJsonObject &patch)
{
    // Read in one pass and taken once the whole patch is known to fit.
    QVarLengthArray<std::pair<Slot, QJsonValue>, 16> taken;
    QVarLengthArray<std::pair<Slot, QJsonValue>, 16> takenFromLocation;
    std::optional<QJsonValue> newLocation;
    std::optional<QJsonValue> newStatus;
    std::optional<bool> newBeacons;
    QVarLengthArray<std::pair<QString, QJsonValue>, 2> statusExtras;
    // Merged into an object or replaced, categories of any kind but a list
    // hold no ids.
    std::optional<QList<QJsonValue>> newCategories;
    bool ignition = false;
    bool movement = false;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == u"location") {
            // Looked up by name: a report has more members than the record
            // keeps, and reading each key would cost a string.
            const QJsonObject location = value.toObject();
            for (const auto &[name, slot] : kLocationKeys) {
                const auto member = location.constFind(latin1(name));
                if (member == location.constEnd())
                    continue;
                // Returning in the middle is allowed because nothing has been written to the
                // record yet; the caller finds it as it was.
                if (member->isObject())
                    return false;
                takenFromLocation.append({slot, *member});
            }
            ignition = location.contains(QLatin1StringView("ignition_input_status"));
            movement = location.contains(QLatin1StringView("movement_trip_status"));
            // A merge can add to an object but has to replace anything else. Given {"speed": 12},
            // a record whose location is an object changes its speed alone; without one,
            // takeLocation() also resets the other twelve location slots.
            if (!value.isObject() || !locationIsObject)
                newLocation = value;
        } else if (key == u"bluetooth_beacons") {
            newBeacons = value.isArray() && !value.toArray().isEmpty();
        } else if (key == kCategoriesKey) {
            newCategories = categoryIdValuesOf(value);
        } else if (key == u"last_prestart" || key == u"service_reminders") {
            statusExtras.append({key, value});
        } else if (const std::optional<Slot> slot = find(kAssetKeys, QStringView(key))) {
            if (value.isObject())
                return false;
            if (*slot == Slot::status)
                newStatus = value;
            else
                taken.append({*slot, value});
        }
    }
    if (newLocation) {
        takeLocation(*newLocation);
    } else {
        for (const auto &[slot, value] : takenFromLocation)
            set(slot, value);
        // A merge keeps the members that the patch does not name, so a flag already set stays set.
        locationHasIgnition |= ignition;
        locationHasMovement |= movement;
    }
    for (const auto &[slot, value] : taken)
        set(slot, value);
    if (newStatus)
        setStatus(*newStatus);
    if (newBeacons)
        mayHaveBeacons = *newBeacons;
    if (newCategories)
        setCategoryIdValues(std::move(*newCategories));
    for (const auto &[key, value] : statusExtras)
        takeStatusExtra(key, value);
    return true;
}

void LiveMapAssetMembers::setLiveValue(Slot slot, const LiveMapLiveValue &value)
{
    switch (value.kind) {
    case LiveMapLiveValue::Kind::null:
        return setNull(slot);
    case LiveMapLiveValue::Kind::boolean:
        return setBoolean(slot, value.truth);
    case LiveMapLiveValue::Kind::integer:
        return setInteger(slot, value.integer);
    case LiveMapLiveValue::Kind::real:
        return setReal(slot, value.real);
    case LiveMapLiveValue::Kind::text:
        break;
    }
    const std::string_view utf8 = value.text;
    const bool ascii = isAsciiText(utf8);
    // The stream sends most texts (a status, say) as they were: kept as
    // they are, they cost nothing, even where a copy shares them.
    const LiveMapMemberValue &current = this->value(slot);
    if (ascii && current.kind == MemberKind::ownText
        && ownText(slot, current.index) == QLatin1StringView(utf8.data(), qsizetype(utf8.size())))
        return;
    // Writing over a string in place is possible only if no other record shares the part. Report
    // texts lie in a list of their own and take the plain way through setText().
    const bool ownsTexts = !isReportSlot(slot) && m_shared && m_shared.use_count() == 1;
    if (!ascii || !ownsTexts)
        return setText(slot, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    std::vector<OwnText> &texts = m_shared->texts;
    // Searched by slot rather than taken from the current index, as the slot may hold a number now
    // while its former string is still in the list.
    const auto held = std::find_if(texts.begin(), texts.end(),
                                   [slot](const auto &entry) { return entry.first == slot; });
    // A string can be shared even when the part is not, for instance with the table of
    // sharedText(); writing over it would change it there too.
    if (held == texts.end() || !held->second.isDetached())
        return setText(slot, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    QString &text = held->second;
    // One byte becomes one UTF-16 unit, so "idle" written over "moving" shrinks the string from 6
    // to 4 and keeps its buffer where Qt can.
    text.resize(qsizetype(utf8.size()));
    QChar *out = text.data();
    for (std::size_t i = 0; i < utf8.size(); ++i)
        out[i] = QLatin1Char(utf8[i]);
    // The part has one owner here, so reset() does not copy it, and `held` still points into the
    // list that the index refers to.
    LiveMapMemberValue &own = reset(slot);
    own.kind = MemberKind::ownText;
    own.index = quint32(held - texts.begin());
}

void LiveMapAssetMembers::setLiveReportValue(Slot slot, const LiveMapLiveValue &value,
                                             QByteArrayView updateText)
{
    const std::string_view utf8 = value.text;
    // A value's text may lie outside the update's text, and an offset would then mean nothing;
    // such a text becomes an own string.
    const bool inText = value.kind == LiveMapLiveValue::Kind::text
        && utf8.data() >= updateText.data()
        && utf8.data() + utf8.size() <= updateText.data() + updateText.size();
    if (!inText || utf8.size() > LiveMapMemberValue::kMaxSpan)
        return setLiveValue(slot, value);
    // As in setLiveValue(): a text as it was stays the record's own string.
    const LiveMapMemberValue &current = this->value(slot);
    if (current.kind == MemberKind::ownText && isAsciiText(utf8)
        && ownText(slot, current.index) == QLatin1StringView(utf8.data(), qsizetype(utf8.size())))
        return;
    LiveMapMemberValue &span = reset(slot);
    span.kind = MemberKind::liveText;
    // The offset is taken in the update's text but used in m_live. That works because
    // takeLiveText() has already copied the text to the start of m_live: a text 120 bytes in is
    // found at byte 120 of both.
    span.offset = quint32(utf8.data() - updateText.data());
    span.length = quint16(utf8.size());
}

void LiveMapAssetMembers::takeLiveText(const LiveMapLiveUpdate &update, quint32 keep)
{
    // Bits follow reportIndex(): bit 0 is the status, bit 1 the latitude, bit 6 the record time.
    // Spans have to become strings before m_live is written below, since they are read from it.
    for (int index = 0; index < kReportSlots; ++index) {
        const Slot slot = index == 0 ? status : Slot(latitude + index - 1);
        if ((keep & (1U << index)) && m_report[std::size_t(index)].kind == MemberKind::liveText) {
            const std::optional<std::string_view> utf8 = replyText(slot);
            setText(slot, QString::fromUtf8(utf8->data(), qsizetype(utf8->size())));
        }
    }
    const qsizetype size = update.text.size() + update.shape.size();
    // A text that an older copy of the record still holds is left to it
    // rather than copied, only to be written over.
    if (m_live.isDetached())
        m_live.resize(size);
    else
        m_live = QByteArray(size, Qt::Uninitialized);
    // Text first, shape right behind it: 300 bytes of text and 40 of shape make a buffer of 340,
    // split again at m_liveTextSize. Text offsets need no adjusting this way.
    std::memcpy(m_live.data(), update.text.data(), std::size_t(update.text.size()));
    if (!update.shape.isEmpty())
        std::memcpy(m_live.data() + update.text.size(), update.shape.data(),
                    std::size_t(update.shape.size()));
    m_liveTextSize = update.text.size();
}

void LiveMapAssetMembers::takeLiveUpdate(const LiveMapLiveUpdate &update, bool withReport,
                                         bool deviceTimeFromRecordTime)
{
    const bool newReport = withReport && update.location == LiveMapLiveUpdate::Location::object;
    // The report slots the update sets; spans of the former text in the
    // others become strings of their own before that text goes.
    quint32 sets = 0;
    // The conditions here have to match those under which the slots are written further down. A
    // bit set for a slot that is not written would leave it a span of the old text, reading
    // whatever the new buffer holds at that place.
    for (const auto &[slot, value] : update.values) {
        if (slot == status || (slot >= latitude && newReport))
            sets |= 1U << reportIndex(slot);
    }
    if (withReport && update.setsStatus)
        sets |= 1U << reportIndex(status);
    if (deviceTimeFromRecordTime)
        sets |= 1U << reportIndex(recordTimeDevice);
    // A location replaced rather than merged keeps none of its former members.
    if (newReport && !locationIsObject)
        sets |= ~(1U << reportIndex(status));
    // Done even when the report is not taken, because the buffer is replaced all the same. From
    // here until they are overwritten, the slots in `sets` may hold offsets into the former text,
    // so they must not be read as text.
    takeLiveText(update, ~sets);
    const QByteArrayView text = update.text;
    if (newReport && !locationIsObject) {
        // Replaced rather than merged: what the former value held goes.
        clearLocation();
        locationIsObject = true;
    }
    if (newReport) {
        locationHasIgnition |= update.locationHasIgnition;
        locationHasMovement |= update.locationHasMovement;
    }
    for (const auto &[slot, value] : update.values) {
        // Location values count only with a new report; the asset's other values are taken either
        // way.
        if (slot >= Slot::latitude && !newReport)
            continue;
        if (isReportSlot(slot))
            setLiveReportValue(slot, value, text);
        else
            setLiveValue(slot, value);
    }
    if (withReport && update.setsStatus) {
        statusIsArray = update.statusIsArray;
        // An update may set the status without giving a value, which leaves the slot undefined.
        if (update.status)
            setLiveReportValue(Slot::status, *update.status, text);
        else
            reset(Slot::status);
    }
    // Comes after the loop so that it wins over a device time in the update itself. The caller has
    // to make sure that the update carries a record time, as the result is dereferenced unchecked.
    if (deviceTimeFromRecordTime)
        setLiveReportValue(Slot::recordTimeDevice, *update.locationValue(Slot::recordTime), text);
    // An empty optional means that the update does not mention the member, and the flag stays as
    // it was.
    if (update.beaconsNonEmpty)
        mayHaveBeacons = *update.beaconsNonEmpty;
    if (update.prestartIsObject)
        prestartIsObject = *update.prestartIsObject;
    if (update.hasServiceReminders)
        hasServiceReminders = *update.hasServiceReminders;
}
