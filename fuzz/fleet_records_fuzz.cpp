// Fleet replies and the merges that follow them: the reply decodes or fails
// with the platform's error, every record answers every question, and
// merging one record's JSON into another (as a patch or as a live update)
// keeps the record's identity.

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "fuzz/fuzz_input.h"

namespace {

void readRecord(const LiveMapAsset &asset)
{
    asset.activityObservationTimes();
    asset.mapPosition();
    asset.heading();
    asset.speed();
    asset.recordTime();
    asset.categoryIds();
    asset.latestBeaconReader();
    asset.status();
    asset.clientId();
    asset.address();
    asset.imageUrl();
    asset.bluetoothOnly();
    asset.searchText();
    asset.effectiveStatus(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    asset.matchesSearchTerms(LiveMapAsset::searchTerms(asset.name()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LiveMapResponse response;
    response.status = 200;
    response.body = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<LiveMapAsset> assets;
    try {
        assets = detail::decodeFleetReply(response);
    } catch (const LiveMapException &) {
        return 0;
    }
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const LiveMapAsset &asset = assets.at(i);
        // Read first, while the record reads its tags' place from their
        // text: the place of the tags it makes, and of Qt's objects.
        const std::optional<MapPosition> placed = asset.mapPosition();
        // Members read on their own, before the record builds its JSON, are
        // the JSON's.
        const QLatin1String keys[] {QLatin1String("last_prestart"),
                                    QLatin1String("canbus_counters"), QLatin1String("name"),
                                    QLatin1String("location")};
        QList<QJsonValue> alone;
        for (const QLatin1String key : keys)
            alone.append(asset.memberOnce(key));
        for (qsizetype k = 0; k < alone.size(); ++k)
            FUZZ_CHECK(alone.at(k) == asset.json().value(keys[k]));
        readRecord(asset);
        const TaggedTool *located = asset.locatedBeacon();
        FUZZ_CHECK(asset.hasPosition() || placed == (located ? located->position() : std::nullopt));
        FUZZ_CHECK(placed == LiveMapAsset::fromJson(asset.id(), asset.json()).mapPosition());
        const QJsonObject &patch = assets.at((i + 1) % assets.size()).json();
        const LiveMapAsset merged = asset.merge(patch);
        LiveMapAsset updated = asset;
        updated.mergeLiveUpdateInPlace(patch);
        FUZZ_CHECK(merged.id() == asset.id() && updated.id() == asset.id());
        readRecord(merged);
        readRecord(updated);
        normalizeMapCategoryId(patch.value(QLatin1String("category")));
    }
    return 0;
}
