// The HTML fragment of one fleet statistics tile. The first line is the tile
// key, the second its title; the rest is the fragment. The reader either
// refuses it with a format error or returns a ready tile document with one
// bucket per metric of a known tile (none for a tile without data).

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/map_stats_tiles.h"
#include "fuzz/fuzz_input.h"

#include <QJsonArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString tile = input.takeTextLine();
    const QString title = input.takeTextLine();
    try {
        const QJsonObject document = parseWebMapStatsTile(tile, title, input.restText());
        const MapStatsTile *known = knownMapStatsTile(tile);
        FUZZ_CHECK(known != nullptr);
        FUZZ_CHECK(document.value(QLatin1String("tile")).toString() == tile);
        const QJsonArray buckets = document.value(QLatin1String("buckets")).toArray();
        const bool hasData = document.value(QLatin1String("context"))
                                 .toObject()
                                 .value(QLatin1String("has_data"))
                                 .toBool(true);
        FUZZ_CHECK(buckets.size() == (hasData ? known->metrics.size() : 0));
        for (const QJsonValue &bucket : buckets)
            FUZZ_CHECK(bucket.toObject().value(QLatin1String("count")).toDouble() >= 0);
    } catch (const LiveMapFormatException &) { }
    return 0;
}
