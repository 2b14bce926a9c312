// The readers of the Bluetooth tag endpoints' replies: a tag's sighting
// history and the receivers' fixes that fill it, a receiver's tag pages, a
// receiver's unregistered tags and a tag's location history. No input
// breaks them, and what they accept keeps its promises.

#include "app/bluetooth_tags/beacon_replies.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    // First line: the offset or cursor the page was asked for.
    const QString asked = input.takeTextLine();
    const QJsonDocument document = QJsonDocument::fromJson(input.rest());
    if (!document.isObject())
        return 0;
    const QJsonObject reply = document.object();
    const qint64 offset = asked.toLongLong();
    try {
        const BeaconHistoryLoad load = readBeaconToolHistory(reply);
        const QList<ToolReader> filled = fillBeaconFixes(load.history, readBeaconFixIndex(reply));
        FUZZ_CHECK(filled.size() == load.history.size());
        const QList<BeaconSightingSession> visits = groupBeaconSightings(filled);
        qsizetype sightings = 0;
        for (const BeaconSightingSession &visit : visits) {
            FUZZ_CHECK(!visit.sightings.isEmpty() && visit.bestBars >= 0 && visit.bestBars <= 4);
            sightings += visit.sightings.size();
        }
        FUZZ_CHECK(sightings == filled.size());
    } catch (const LiveMapFormatException &) { }
    try {
        const ReceiverTagPage page = readReceiverTagPage(reply, offset);
        FUZZ_CHECK(!page.nextOffset || *page.nextOffset > offset);
        for (const TaggedTool &tool : page.tools)
            FUZZ_CHECK(tool.assetId().has_value());
    } catch (const LiveMapFormatException &) { }
    try {
        const BeaconDiscoveryPage page = readBeaconDiscoveryPage(reply, asked, offset);
        FUZZ_CHECK(!page.nextOffset || *page.nextOffset > offset);
    } catch (const LiveMapFormatException &) { }
    try {
        const std::optional<QString> cursor = asked.isEmpty() ? std::nullopt : std::optional(asked);
        const BeaconLocationPage page = readBeaconLocationPage(reply, cursor);
        FUZZ_CHECK(!page.nextCursor || (!page.nextCursor->isEmpty() && page.nextCursor != cursor));
        for (const BeaconLocationSighting &sighting : page.sightings)
            FUZZ_CHECK(sighting.observedAt.isValid());
    } catch (const LiveMapFormatException &) { }
    return 0;
}
