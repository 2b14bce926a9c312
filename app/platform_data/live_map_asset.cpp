#include "app/platform_data/live_map_asset.h"

#include "app/platform_data/live_map_asset_p.h"
#include "app/platform_data/map_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

using namespace detail::asset;

namespace {

constexpr int kMissingRssi = -130;

using Slot = LiveMapAssetMembers::Slot;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char *skipBlanks(const char *at, const char *end)
{
    while (at < end && isBlank(*at))
        ++at;
    return at;
}

// Past the string that opens at `at`; `end` for one the text leaves open.
const char *skipString(const char *at, const char *end)
{
    for (++at; at < end && *at != '"'; ++at) {
        if (*at == '\\')
            ++at;
    }
    return at < end ? at + 1 : end;
}

// Past the value that starts at `at`.
const char *skipValue(const char *at, const char *end)
{
    if (at < end && *at == '"')
        return skipString(at, end);
    int depth = 0;
    for (; at < end; ++at) {
        const char c = *at;
        if (c == '"') {
            at = skipString(at, end) - 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return at;
            if (--depth == 0)
                return at + 1;
        } else if (depth == 0 && (c == ',' || isBlank(c))) {
            return at;
        }
    }
    return at;
}

// The text of the value of the last member of `object` named `key` (as Qt's
// reader keeps a repeated key's last value), or an empty view without one;
// nullopt where a key holds an escape, which only a parser reads rightly.
// `object` is an object's text that the decoder has checked.
std::optional<QByteArrayView> memberText(QByteArrayView object, QLatin1StringView key)
{
    const char *end = object.data() + object.size();
    const char *at = skipBlanks(object.data(), end);
    if (at == end || *at != '{')
        return QByteArrayView();
    QByteArrayView found;
    for (at = skipBlanks(at + 1, end); at < end && *at == '"';) {
        const char *keyEnd = skipString(at, end);
        if (keyEnd == end)
            return std::nullopt;
        const QByteArrayView name(at + 1, keyEnd - at - 2);
        if (name.contains('\\'))
            return std::nullopt;
        at = skipBlanks(keyEnd, end);
        if (at == end)
            return std::nullopt;
        at = skipBlanks(at + 1, end);
        const char *valueEnd = skipValue(at, end);
        if (name == QByteArrayView(key.data(), key.size()))
            found = QByteArrayView(at, valueEnd - at);
        at = skipBlanks(valueEnd, end);
        if (at < end && *at == ',')
            at = skipBlanks(at + 1, end);
    }
    return found;
}

// A value's text as Qt's reader holds it.
QJsonValue valueOfText(QByteArrayView text)
{
    QByteArray wrapped;
    wrapped.reserve(text.size() + 8);
    wrapped.append("{\"v\":").append(text).append('}');
    return QJsonDocument::fromJson(wrapped).object().value(QLatin1StringView("v"));
}

// liveMapStatusFromCode() of the reply's text, without a string for it: a
// fleet's load reads every record's status. The codes are ASCII.
LiveMapStatus statusOfUtf8(std::string_view code)
{
    static const auto codes = [] {
        std::array<std::string, kLiveMapStatusCount> latin1;
        for (LiveMapStatus status : allLiveMapStatuses())
            latin1[std::size_t(status)] = liveMapStatusCode(status).toStdString();
        return latin1;
    }();
    for (LiveMapStatus status : allLiveMapStatuses()) {
        if (code == codes[std::size_t(status)])
            return status;
    }
    return LiveMapStatus::unknown;
}

} // namespace

namespace detail::asset {

ActivityTimes ownActivity(const LiveMapAssetMembers &members)
{
    ActivityTimes times;
    if (members.locationHasIgnition)
        times.ignition = ActivityTime(ActivityTime::Source::ownReport);
    if (members.locationHasMovement)
        times.movement = ActivityTime(ActivityTime::Source::ownReport);
    return times;
}

} // namespace detail::asset

LiveMapAsset::LiveMapAsset(std::shared_ptr<Data> data)
    : d(std::move(data))
{ }

LiveMapAsset LiveMapAsset::fromJson(QString assetId, QJsonObject json)
{
    LiveMapAssetMembers members = LiveMapAssetMembers::of(json);
    auto data = std::make_shared<Data>(QByteArrayView(), QByteArrayView(), std::move(members));
    data->onUse().id = std::move(assetId);
    data->onUse().json = std::move(json);
    return LiveMapAsset(std::move(data));
}

LiveMapAssetBuilder::LiveMapAssetBuilder(QByteArray reply)
    : m_reply(std::move(reply))
{ }

LiveMapAssetBuilder::~LiveMapAssetBuilder() = default;

LiveMapAssetMembers &LiveMapAssetBuilder::start(QByteArrayView assetId)
{
    // The record's data, the shared part of its members and what
    // allocate_shared() keeps beside each: a record that outgrows it is
    // made on the heap.
    m_blocks.reserve(sizeof(LiveMapAsset::Data) + 1024);
    m_record = std::allocate_shared<LiveMapAsset::Data>(m_blocks.allocator<LiveMapAsset::Data>(),
                                                        assetId, m_reply, m_blocks);
    return m_record->members;
}

LiveMapAssetMembers &LiveMapAssetBuilder::start(QString assetId)
{
    LiveMapAssetMembers &members = start(QByteArrayView());
    m_record->onUse().id = std::move(assetId);
    return members;
}

LiveMapAsset LiveMapAssetBuilder::finish(QByteArrayView text)
{
    m_record->text = text;
    return LiveMapAsset(std::move(m_record));
}

void LiveMapAsset::prefetch() const
{
    // With the use count just before the data.
    const char *first = reinterpret_cast<const char *>(d.get()) - 2 * sizeof(int);
    const char *end = reinterpret_cast<const char *>(d.get()) + sizeof(Data);
    for (const char *line = first; line < end; line += 64)
        __builtin_prefetch(line);
}

void LiveMapAsset::prefetchTexts() const
{
    __builtin_prefetch(d->idText.data());
    for (const Slot slot : {Slot::status, Slot::receiveTime}) {
        if (const std::optional<std::string_view> text = members().replyText(slot))
            __builtin_prefetch(text->data());
    }
}

const QString &LiveMapAsset::id() const
{
    // An empty id may stay null and is made again: it costs nothing.
    QString &id = d->onUse().id;
    if (id.isNull() && !d->idText.isNull())
        id = QString::fromUtf8(d->idText);
    return id;
}

QByteArrayView LiveMapAsset::idUtf8(QByteArray &scratch) const
{
    if (!d->idText.isNull())
        return d->idText;
    scratch = id().toUtf8();
    return scratch;
}

bool LiveMapAsset::hasIdOf(const LiveMapAsset &other) const
{
    // The decoder took only valid UTF-8: equal bytes are equal texts.
    if (!d->idText.isNull() && !other.d->idText.isNull())
        return d->idText == other.d->idText;
    return id() == other.id();
}

QByteArray LiveMapAsset::idKey() const
{
    if (!d->idText.isNull())
        return QByteArray::fromRawData(d->idText.data(), d->idText.size());
    return id().toUtf8();
}

const SortTextPrefix &LiveMapAsset::idSortPrefix() const
{
    return d->onUse().idPrefix.get([this] {
        // A prefix reads one unit past its length at most: where the reply's
        // id starts with as many ASCII bytes, they are its units, and the id
        // need not be made.
        constexpr qsizetype kUnits = SortTextPrefix::kLength + 1;
        const qsizetype size = std::min(d->idText.size(), kUnits);
        std::array<char16_t, kUnits> units {};
        bool ascii = !d->idText.isNull();
        for (qsizetype at = 0; ascii && at < size; ++at) {
            const auto byte = static_cast<unsigned char>(d->idText[at]);
            ascii = byte < 0x80;
            units[std::size_t(at)] = byte;
        }
        return ascii ? SortTextPrefix(QStringView(units.data(), size)) : SortTextPrefix(id());
    });
}

const QJsonObject &LiveMapAsset::json() const
{
    Data::OnUse &made = d->onUse();
    if (!made.json) {
        // The decoder has checked the text already, more strictly than Qt does.
        const QByteArray text = QByteArray::fromRawData(d->text.data(), d->text.size());
        made.json = QJsonDocument::fromJson(text).object();
    }
    if (d->pendingCount() != 0) {
        QJsonObject &json = *made.json;
        for (const PendingPatch &patch : std::as_const(made.pendingPatches))
            mergeInto(json, patch.patch());
        if (d->livePending.held)
            mergeInto(json, d->livePatch().patch());
        made.pendingPatches.clear();
        d->livePending.held = false;
    }
    return *made.json;
}

QMap<QString, std::optional<QDateTime>> LiveMapAsset::activityObservationTimes() const
{
    QMap<QString, std::optional<QDateTime>> times;
    auto add = [&](QLatin1String key, const ActivityTime &time) {
        if (time.source() == ActivityTime::Source::ownReport)
            times.insert(key, recordTime());
        else if (time.source() == ActivityTime::Source::earlierReport)
            times.insert(key, time.earlierTime());
    };
    const ActivityTimes activity = d->activity();
    add(kIgnition, activity.ignition);
    add(kMovement, activity.movement);
    return times;
}

QJsonValue LiveMapAsset::member(QLatin1String key) const
{
    return json().value(key);
}

QJsonValue LiveMapAsset::memberOnce(QLatin1String key) const
{
    if (d->hasJson() || d->pendingCount() != 0 || d->text.isEmpty())
        return member(key);
    const std::optional<QByteArrayView> text = memberText(d->text, key);
    if (!text) {
        const QByteArray whole = QByteArray::fromRawData(d->text.data(), d->text.size());
        return QJsonDocument::fromJson(whole).object().value(key);
    }
    if (text->isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    return valueOfText(*text);
}

LiveMapAsset::ReportDerived &LiveMapAsset::reportCache() const
{
    return d->onUse().reportDerived.get();
}

LiveMapAsset::AssetDerived &LiveMapAsset::assetCache() const
{
    return d->onUse().assetDerived.get();
}

const LiveMapAssetMembers &LiveMapAsset::members() const
{
    return d->members;
}

// The first of the two members that is present and not null.
Slot LiveMapAsset::firstPresent(Slot first, Slot second) const
{
    return members().isAbsent(first) ? second : first;
}

QString LiveMapAsset::slotText(Slot slot) const
{
    if (std::optional<QString> text = members().text(slot))
        return *std::move(text);
    return detail::jsonText(members().json(slot));
}

std::optional<double> LiveMapAsset::slotNumber(Slot slot) const
{
    return members().number(slot);
}

std::optional<QDateTime> LiveMapAsset::slotTime(Slot slot) const
{
    // The platform's times are short ASCII text: read from the reply without
    // a string of their own.
    if (const std::optional<std::string_view> raw = members().replyText(slot);
        raw && raw->size() <= kMaxInlineTime) {
        std::array<char16_t, kMaxInlineTime> utf16 {};
        bool ascii = true;
        for (std::size_t i = 0; i < raw->size(); ++i) {
            const auto byte = static_cast<unsigned char>((*raw)[i]);
            ascii = ascii && byte < 0x80;
            utf16[i] = byte;
        }
        if (ascii)
            return detail::parseIsoDateTime(QStringView(utf16.data(), qsizetype(raw->size())),
                                            true);
    }
    const std::optional<QString> text = members().text(slot);
    return text ? detail::parseIsoDateTime(*text, true) : std::nullopt;
}

const std::optional<QJsonObject> &LiveMapAsset::location() const
{
    return reportCache().location.get([&]() -> std::optional<QJsonObject> {
        if (!d->members.locationIsObject)
            return std::nullopt;
        return member(kLocation).toObject();
    });
}

std::optional<double> LiveMapAsset::latitude() const
{
    return slotNumber(Slot::latitude);
}

std::optional<double> LiveMapAsset::longitude() const
{
    return slotNumber(Slot::longitude);
}

std::optional<double> LiveMapAsset::heading() const
{
    return slotNumber(Slot::heading);
}

std::optional<double> LiveMapAsset::speed() const
{
    return slotNumber(Slot::speed);
}

const std::optional<QDateTime> &LiveMapAsset::receivedAt() const
{
    return d->onUse().receivedAt.get([&] { return slotTime(Slot::receiveTime); });
}

const std::optional<QDateTime> &LiveMapAsset::lastUpdated() const
{
    return d->onUse().lastUpdated.get([&] {
        if (!members().isAbsent(Slot::receiveTime))
            return receivedAt();
        return slotTime(Slot::recordTime);
    });
}

const std::optional<QDateTime> &LiveMapAsset::recordTime() const
{
    return d->onUse().recordTime.get(
        [&] { return slotTime(firstPresent(Slot::recordTimeDevice, Slot::recordTime)); });
}

bool LiveMapAsset::hasPosition() const
{
    return d->hasPosition.get([&] {
        const std::optional<double> lat = slotNumber(Slot::latitude);
        const std::optional<double> lng = slotNumber(Slot::longitude);
        if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180)
            return false;
        return !(std::abs(*lat) < 1e-10 && std::abs(*lng) < 1e-10);
    });
}

// Most of a fleet carries no tag: its records answer without reaching
// their caches, which a map walking every record would otherwise touch.
const QList<TaggedTool> &LiveMapAsset::bluetoothBeacons() const
{
    static const QList<TaggedTool> none;
    if (!d->members.mayHaveBeacons)
        return none;
    return assetCache().beacons.get([&] {
        QList<TaggedTool> beacons;
        // A member of another kind than a list is treated as absent. Read
        // from its own text: a fleet's map reads every tagged asset's
        // beacons, and building each one's whole JSON for them took more
        // than its map the rest.
        const std::optional<QByteArrayView> text = beaconsReplyText();
        const QJsonArray elements = text
            ? QJsonDocument::fromJson(QByteArray::fromRawData(text->data(), text->size())).array()
            : member(kBeacons).toArray();
        for (const QJsonValue &element : elements) {
            if (!element.isObject())
                continue;
            const QJsonObject object = element.toObject();
            const std::optional<QString> assetId
                = beaconObjectId(object.value(QLatin1String("asset_id")));
            if (assetId != id() || !beaconObjectId(object.value(QLatin1String("id"))))
                continue;
            if (std::optional<TaggedTool> tool = TaggedTool::fromJson(object))
                beacons.append(std::move(*tool));
        }
        return beacons;
    });
}

std::optional<QByteArrayView> LiveMapAsset::beaconsReplyText() const
{
    if (d->hasJson() || d->pendingCount() != 0)
        return std::nullopt;
    return members().beaconsText();
}

std::optional<ToolReader> LiveMapAsset::latestBeaconReader() const
{
    // Found among the beacons on each call: held beside them, its copy cost
    // every tagged record another reading, and only a shown row asks.
    const ToolReader *best = nullptr;
    for (const TaggedTool &beacon : bluetoothBeacons()) {
        for (const ToolReader &reader : beacon.readers()) {
            if (!best) {
                best = &reader;
                continue;
            }
            if (!reader.observedAt())
                continue;
            if (!best->observedAt() || *reader.observedAt() > *best->observedAt()) {
                best = &reader;
            } else if (*reader.observedAt() == *best->observedAt()
                       && reader.rssiDbm().value_or(kMissingRssi)
                           > best->rssiDbm().value_or(kMissingRssi)) {
                best = &reader;
            }
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

const TaggedTool *LiveMapAsset::locatedBeacon() const
{
    if (!d->members.mayHaveBeacons)
        return nullptr;
    const QList<TaggedTool> &beacons = bluetoothBeacons();
    const qsizetype place = assetCache().locatedBeacon.get([&] {
        qsizetype located = -1;
        for (qsizetype i = 0; i < beacons.size(); ++i) {
            const TaggedTool &beacon = beacons[i];
            if (!beacon.position())
                continue;
            if (located < 0 || locatesOver(beacon.observedAt(), beacons[located].observedAt()))
                located = i;
        }
        return located;
    });
    return place < 0 ? nullptr : &beacons[place];
}

const std::optional<MapPosition> &LiveMapAsset::mapPosition() const
{
    return d->onUse().mapPosition.get([&]() -> std::optional<MapPosition> {
        if (hasPosition())
            return MapPosition {*slotNumber(Slot::latitude), *slotNumber(Slot::longitude)};
        if (!d->members.mayHaveBeacons)
            return std::nullopt;
        // A fleet's first frame places every tagged asset, and its tags wait
        // for that frame: only where their text does not settle the place
        // are they made for it.
        if (const std::optional<QByteArrayView> text = beaconsReplyText()) {
            if (std::optional<std::optional<MapPosition>> located = locatedTagPosition(
                    std::string_view(text->data(), std::size_t(text->size())), id()))
                return *located;
        }
        if (locatedBeacon())
            return locatedBeacon()->position();
        return std::nullopt;
    });
}

QString LiveMapAsset::statusCode() const
{
    // Read once for the status the record keeps: as a string of its own,
    // it would cost every record a list of its own texts.
    if (const std::optional<std::string_view> utf8 = members().replyText(Slot::status))
        return LiveMapAssetMembers::sharedText(*utf8);
    if (std::optional<QString> text = members().text(Slot::status))
        return *std::move(text);
    // Of a list, the first element in its text form.
    if (members().statusIsArray
        && members().kind(Slot::status) != LiveMapMemberValue::Kind::undefined)
        return detail::jsonText(members().json(Slot::status));
    return QStringLiteral("unknown");
}

LiveMapStatus LiveMapAsset::status() const
{
    return d->onUse().status.get([this] {
        if (const std::optional<std::string_view> utf8 = members().replyText(Slot::status))
            return statusOfUtf8(*utf8);
        return liveMapStatusFromCode(statusCode());
    });
}

std::optional<QString> LiveMapAsset::clientId() const
{
    return detail::jsonScalarText(members().json(Slot::clientId));
}

std::optional<QString> LiveMapAsset::siteId() const
{
    return detail::jsonScalarText(members().json(Slot::siteId));
}

std::optional<QString> LiveMapAsset::siteName() const
{
    if (members().isAbsent(Slot::siteName))
        return std::nullopt;
    return slotText(Slot::siteName);
}

QString LiveMapAsset::clientName() const
{
    return slotText(Slot::clientName);
}

QString LiveMapAsset::serialNumber() const
{
    return slotText(Slot::serialNumber);
}

QString LiveMapAsset::name() const
{
    return slotText(firstPresent(Slot::name, Slot::assetName));
}

QString LiveMapAsset::reference() const
{
    return slotText(firstPresent(Slot::reference, Slot::assetReference));
}

std::optional<QString> LiveMapAsset::address() const
{
    const QLatin1String key("address");
    QJsonValue value = location() ? location()->value(key) : QJsonValue();
    if (isAbsent(value))
        value = member(key);
    return detail::jsonOptionalText(value);
}

std::optional<QString> LiveMapAsset::imageUrl() const
{
    return detail::jsonOptionalText(member(QLatin1String("image_main_url")));
}

bool LiveMapAsset::bluetoothReaderCapable() const
{
    return members().boolean(Slot::readerCapable).value_or(false);
}

bool LiveMapAsset::bluetoothReaderHasHistory() const
{
    return members().boolean(Slot::readerHasHistory).value_or(false);
}

bool LiveMapAsset::bluetoothOnly() const
{
    if (bluetoothBeacons().isEmpty())
        return false;
    const std::optional<QString> model = members().text(Slot::model);
    if (model && *model == u"no_tracker")
        return true;
    return members().isAbsent(Slot::model) && !hasPosition() && serialNumber().isEmpty();
}

bool LiveMapAsset::mayHaveStatusExtras() const
{
    return members().prestartIsObject || members().hasServiceReminders;
}

QJsonValue LiveMapAsset::memberValue(LiveMapAssetMembers::Slot slot) const
{
    return members().json(slot);
}

bool LiveMapAsset::sameMembers(std::span<const LiveMapAssetMembers::Slot> slots,
                               const LiveMapAsset &other) const
{
    return std::all_of(slots.begin(), slots.end(), [&](LiveMapAssetMembers::Slot slot) {
        return members().sameValue(slot, other.members());
    });
}

LiveMapAsset::DerivedPointer &LiveMapAsset::derivedSlot(DerivedSlot which) const
{
    return d->onUse().slots[std::size_t(which)];
}
