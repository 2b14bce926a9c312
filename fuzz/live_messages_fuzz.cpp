// The live stream's messages: the first byte says whether the frame came as
// text; the rest is the frame. A message is an object or a format error; the
// updates of one that is an object merge into a record as the stream's do.

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_live_update.h"
#include "app/platform_data/live_map_socket.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const bool isText = input.takeByte() & 1;
    try {
        const LiveMapMessage message = detail::decodeLiveMapMessage(input.rest(), isText);
        LiveMapAsset record = LiveMapAsset::fromJson(
            QStringLiteral("1"),
            QJsonDocument::fromJson(R"({"status": "active", "location": {"latitude": 1,
                "record_time_device": "2024-05-01T10:00:00Z"}})")
                .object());
        detail::readLiveUpdates(message,
                                [&record](std::string_view, const LiveMapLiveUpdate &update) {
                                    record.mergeLiveUpdateInPlace(update);
                                    record.demoteStaleInPlace(QDateTime::currentDateTimeUtc());
                                });
        static_cast<void>(record.json());
        static_cast<void>(record.status());
        static_cast<void>(record.mapPosition());
    } catch (const LiveMapFormatException &) { }
    return 0;
}
