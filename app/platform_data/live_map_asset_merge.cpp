#include "app/platform_data/live_map_asset.h"

#include "app/platform_data/live_map_asset_p.h"
#include "app/platform_data/live_map_live_update.h"
#include "app/platform_data/map_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace detail::asset;

namespace {

using detail::jsonUtcTime;
using Slot = LiveMapAssetMembers::Slot;

constexpr auto kStaleAfter = LiveMapAsset::kStatusFallbackAge;
// Past this many, a record builds its JSON and merges into it.
constexpr qsizetype kMaxPendingPatches = 16;

const QLatin1String kRecordTimeDevice("record_time_device");
const QLatin1String kRecordTime("record_time");
const QLatin1String kReceiveTime("receive_time");

// The first of the two members that is present and not null.
QJsonValue firstPresent(const QJsonObject &object, QLatin1String first, QLatin1String second)
{
    QJsonValue value = object.value(first);
    return isAbsent(value) ? object.value(second) : value;
}

std::optional<QDateTime> deviceTimeOf(const QJsonObject &location)
{
    return jsonUtcTime(firstPresent(location, kRecordTimeDevice, kRecordTime));
}

// Whether a report is older than the record's: by device time, and by the
// platform's receive time where the device times tie or one is missing.
bool reportIsOlder(const std::optional<QDateTime> &device, const std::optional<QDateTime> &received,
                   const std::optional<QDateTime> &currentDevice,
                   const std::optional<QDateTime> &currentReceived)
{
    const bool devicesComparable = device && currentDevice;
    if (devicesComparable && *device < *currentDevice)
        return true;
    const bool devicesTie = !devicesComparable || *device == *currentDevice;
    return devicesTie && received && currentReceived && *received < *currentReceived;
}

// The activity times after `patch`; ownReportTime() gives the device time
// of the record's report before it, patchDeviceTime() that of the patch's.
// The same for a patch whose "location" is an object that holds the
// activity members named.
template<class OwnReportTime, class PatchDeviceTime>
ActivityTimes mergedReportActivity(ActivityTimes times, bool ignition, bool movement,
                                   OwnReportTime ownReportTime, PatchDeviceTime patchDeviceTime)
{
    // What the record's own report said now belongs to an earlier one.
    for (ActivityTime *time : {&times.ignition, &times.movement}) {
        if (time->source() == ActivityTime::Source::ownReport)
            *time = ActivityTime(ActivityTime::Source::earlierReport, ownReportTime());
    }
    if (!ignition && !movement)
        return times;
    const ActivityTime reported(ActivityTime::Source::earlierReport, patchDeviceTime());
    if (ignition)
        times.ignition = reported;
    if (movement)
        times.movement = reported;
    return times;
}

template<class OwnReportTime, class PatchDeviceTime>
ActivityTimes mergedActivity(ActivityTimes times, const QJsonObject &patch,
                             OwnReportTime ownReportTime, PatchDeviceTime patchDeviceTime)
{
    if (!patch.contains(kLocation))
        return times;
    const QJsonValue location = patch.value(kLocation);
    if (!location.isObject())
        return {};
    const QJsonObject object = location.toObject();
    return mergedReportActivity(times, object.contains(kIgnition), object.contains(kMovement),
                                ownReportTime, patchDeviceTime);
}

// Whether merging `older` and then `newer` leaves any object as merging
// `newer` alone does: `newer` sets again every member `older` set, and
// where `older` set an object, `newer` sets one that does the same for it
// or a value of another kind.
bool covers(const QJsonObject &newer, const QJsonObject &older)
{
    if (newer.size() < older.size())
        return false;
    for (auto it = older.begin(); it != older.end(); ++it) {
        const auto found = newer.constFind(it.key());
        if (found == newer.constEnd())
            return false;
        if (!found->isObject())
            continue;
        if (!it.value().isObject() || !covers(found->toObject(), it.value().toObject()))
            return false;
    }
    return true;
}

// Whether holding `newer` alone leaves the JSON as holding both.
bool covers(const PendingPatch &newer, const PendingPatch &older)
{
    if (!newer.fromText && !older.fromText)
        return covers(newer.object, older.object);
    return newer.fromText && older.fromText && newer.withReport == older.withReport
        && newer.deviceTimeFromRecordTime == older.deviceTimeFromRecordTime
        && sameShape(newer.shape(), older.shape());
}

// A live update as it is merged: without "location" and "status" when its
// report is older than the record's.
struct AppliedUpdate
{
    const LiveMapLiveUpdate &update;
    bool withReport;

    bool contains(QLatin1StringView key) const
    {
        if (!withReport && (key == kLocation || key == kStatus))
            return false;
        return update.contains(key);
    }
};

// A time member of a live update, read as jsonUtcTime() reads it.
std::optional<QDateTime> liveTime(const LiveMapLiveValue *value)
{
    if (!value || value->kind != LiveMapLiveValue::Kind::text)
        return std::nullopt;
    return detail::parseUtf8IsoDateTime(value->text, true);
}

} // namespace

namespace detail::asset {

void mergeInto(QJsonObject &current, const QJsonObject &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const auto existing = current.constFind(it.key());
        if (existing == current.constEnd() || !existing->isObject() || !it.value().isObject()) {
            current.insert(it.key(), it.value());
            continue;
        }
        // Taken out, the inner object is this record's alone and changes in place.
        QJsonObject inner = current.take(it.key()).toObject();
        mergeInto(inner, it.value().toObject());
        current.insert(it.key(), inner);
    }
}

QJsonObject PendingPatch::patch() const
{
    if (!fromText)
        return object;
    QJsonObject patch
        = QJsonDocument::fromJson(QByteArray::fromRawData(text.constData(), textSize)).object();
    if (!withReport) {
        patch.remove(kLocation);
        patch.remove(kStatus);
    }
    if (deviceTimeFromRecordTime) {
        QJsonObject location = patch.take(kLocation).toObject();
        location.insert(kRecordTimeDevice, location.value(kRecordTime));
        patch.insert(kLocation, location);
    }
    return patch;
}

} // namespace detail::asset

void LiveMapAsset::Data::holdPending(PendingPatch patch)
{
    if (livePending.held) {
        livePending.held = false;
        PendingPatch live = livePatch();
        if (!covers(patch, live))
            onUse().pendingPatches.append(std::move(live));
    }
    // The stream sends whole reports: the updates held before, the new one
    // mostly makes moot, and holding each would grow the fleet with every
    // update.
    QList<PendingPatch> &pending = onUse().pendingPatches;
    while (!pending.isEmpty() && covers(patch, pending.constLast()))
        pending.removeLast();
    pending.append(std::move(patch));
}

LiveMapAsset::Data &LiveMapAsset::detach()
{
    if (d.use_count() > 1)
        d = std::make_shared<Data>(*d);
    return *d;
}

QJsonObject &LiveMapAsset::ownJson()
{
    json();
    Data &data = detach();
    data.text = QByteArrayView();
    return *data.onUse().json;
}

template<class PatchDeviceTime>
void LiveMapAsset::applyPatch(const QJsonObject &patch, PatchDeviceTime patchDeviceTime)
{
    ActivityTimes activity = mergedActivity(
        d->activity(), patch, [this] { return recordTime(); }, patchDeviceTime);
    if (d->pendingCount() < kMaxPendingPatches && detach().members.takePatch(patch)) {
        PendingPatch pending;
        pending.object = patch;
        d->holdPending(std::move(pending));
    } else {
        QJsonObject &json = ownJson();
        mergeInto(json, patch);
        d->members.update(json, patch);
    }
    d->onUse().activity = std::move(activity);
    d->forgetDerived(patch);
}

LiveMapAsset LiveMapAsset::merge(const QJsonObject &patch) const
{
    LiveMapAsset merged = *this;
    merged.mergeInPlace(patch);
    return merged;
}

void LiveMapAsset::mergeInPlace(const QJsonObject &patch)
{
    applyPatch(patch, [&patch] { return deviceTimeOf(patch.value(kLocation).toObject()); });
}

void LiveMapAsset::mergeLiveUpdateInPlace(const QJsonObject &update)
{
    detail::readLiveUpdate(
        update, [this](const LiveMapLiveUpdate &entry) { mergeLiveUpdateInPlace(entry); });
}

void LiveMapAsset::mergeLiveUpdateInPlace(const LiveMapLiveUpdate &update)
{
    using Location = LiveMapLiveUpdate::Location;
    if (update.irregular || update.location == Location::other)
        return mergeLiveObject(update.object());
    if (update.location == Location::absent)
        return applyLiveUpdate(update, {});
    const LiveMapLiveValue *device = update.locationValue(Slot::recordTimeDevice);
    if (!device || device->kind == LiveMapLiveValue::Kind::null)
        device = update.locationValue(Slot::recordTime);
    const std::optional<QDateTime> updateDevice = liveTime(device);
    const std::optional<QDateTime> updateReceived
        = liveTime(update.locationValue(Slot::receiveTime));
    if (reportIsOlder(updateDevice, updateReceived, recordTime(), receivedAt()))
        return applyLiveUpdate(update, {.withReport = false, .deviceTime = updateDevice});
    // Without a zone of its own the record time stands for the device time.
    const bool stand = !update.locationHasRecordTimeDevice && updateDevice;
    applyLiveUpdate(update, {.deviceTimeFromRecordTime = stand, .deviceTime = updateDevice});
    if (stand || (device && device == update.locationValue(Slot::recordTimeDevice)))
        d->onUse().recordTime.set(updateDevice);
    if (update.locationHasReceiveTime)
        d->onUse().receivedAt.set(updateReceived);
}

void LiveMapAsset::applyLiveUpdate(const LiveMapLiveUpdate &update, const LiveMerge &how)
{
    const bool newReport = how.withReport && update.location == LiveMapLiveUpdate::Location::object;
    ActivityTimes activity = d->activity();
    if (newReport)
        activity = mergedReportActivity(
            activity, update.locationHasIgnition, update.locationHasMovement,
            [this] { return recordTime(); }, [&how] { return how.deviceTime; });
    const bool setsMore = std::any_of(update.keys.begin(), update.keys.end(), [](auto key) {
        return key != "location" && key != "status";
    });
    // Nothing of an older report stays.
    if (!how.withReport && !setsMore)
        return;
    if (d->pendingCount() >= kMaxPendingPatches)
        json();
    const AppliedUpdate applied {update, how.withReport};
    Data &data = detach();
    const LivePending live {true, how.withReport, how.deviceTimeFromRecordTime};
    if (data.livePending.held) {
        // The common case, a report like the one before, makes that one
        // moot: its text is then written over where nothing else holds it.
        const bool sameFlags = data.livePending.withReport == live.withReport
            && data.livePending.deviceTimeFromRecordTime == live.deviceTimeFromRecordTime;
        if (!sameFlags || !sameShape(update.shape, data.members.liveUpdateShape()))
            data.onUse().pendingPatches.append(data.livePatch());
    }
    data.members.takeLiveUpdate(update, how.withReport, how.deviceTimeFromRecordTime);
    data.livePending = live;
    data.onUse().activity = std::move(activity);
    data.forgetDerived(applied);
}

void LiveMapAsset::mergeLiveObject(const QJsonObject &update)
{
    const QJsonValue locationValue = update.value(kLocation);
    if (!locationValue.isObject())
        return mergeInPlace(update);
    QJsonObject newLocation = locationValue.toObject();

    const std::optional<QDateTime> updateDevice = deviceTimeOf(newLocation);
    const std::optional<QDateTime> updateReceived = jsonUtcTime(newLocation.value(kReceiveTime));
    const auto deviceTime = [&updateDevice] { return updateDevice; };
    if (reportIsOlder(updateDevice, updateReceived, recordTime(), receivedAt())) {
        QJsonObject rest = update;
        rest.remove(kLocation);
        rest.remove(kStatus);
        return applyPatch(rest, deviceTime);
    }
    QJsonObject patch = update;
    // Without a zone of its own the record time stands for the device time.
    if (!newLocation.contains(kRecordTimeDevice) && updateDevice) {
        newLocation.insert(kRecordTimeDevice, newLocation.value(kRecordTime));
        patch.insert(kLocation, newLocation);
    }
    applyPatch(patch, deviceTime);
    if (!isAbsent(newLocation.value(kRecordTimeDevice)))
        d->onUse().recordTime.set(updateDevice);
    if (newLocation.contains(kReceiveTime))
        d->onUse().receivedAt.set(updateReceived);
}

LiveMapStatus LiveMapAsset::effectiveStatus(const QDateTime &now) const
{
    const LiveMapStatus current = status();
    const std::optional<QDateTime> &updated = lastUpdated();
    if (!updated || updated->msecsTo(now) < std::chrono::milliseconds(kStaleAfter).count())
        return current;
    switch (current) {
    case LiveMapStatus::active:
    case LiveMapStatus::transporting:
        return LiveMapStatus::normal;
    case LiveMapStatus::preStarted:
        return LiveMapStatus::preStartImbActive;
    case LiveMapStatus::preStartBreach: {
        const bool immobilised = detail::jsonTruth(members().json(Slot::output1Status));
        return immobilised ? LiveMapStatus::preStartImbActive : LiveMapStatus::normal;
    }
    default:
        return current;
    }
}

LiveMapAsset LiveMapAsset::demoteStale(const QDateTime &now) const
{
    LiveMapAsset demoted = *this;
    demoted.demoteStaleInPlace(now);
    return demoted;
}

void LiveMapAsset::demoteStaleInPlace(const QDateTime &now)
{
    const LiveMapStatus effective = effectiveStatus(now);
    if (effective == status())
        return;
    mergeInPlace(QJsonObject {
        {kStatus, QJsonArray {liveMapStatusCode(effective), liveMapStatusColour(effective)}}});
}
