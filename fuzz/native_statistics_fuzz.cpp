// The reader of an alert's statistics: no input breaks it, what it
// accepts keeps the shape and sums the report's charts rely on, and the
// reply read from its text breaks the same rule as its Qt object, or none.

#include "app/native_hub/native_hub_reply.h"
#include "app/native_hub/native_statistics.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_reply_json.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

#include <functional>
#include <optional>

namespace {

std::optional<QString> failureOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const AppException &error) {
        return error.message();
    }
    return std::nullopt;
}

// The platform client's road takes only strict JSON; where it does, the
// text road must agree with Qt's object.
void compareRoads(const QByteArray &body)
{
    try {
        detail::requireJsonObjectText(body);
    } catch (const LiveMapException &) {
        return;
    }
    const QJsonObject whole = QJsonDocument::fromJson(body).object();
    const NativeStatisticsReply reply = readNativeStatisticsReply(body);
    FUZZ_CHECK(failureOf([&] {
                   reply.values
                       ? NativeNotificationStatistics::fromJson(reply.object, *reply.values)
                       : NativeNotificationStatistics::fromJson(reply.object);
               })
               == failureOf([&] { NativeNotificationStatistics::fromJson(whole); }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    compareRoads(input.rest());
    const QJsonDocument document = QJsonDocument::fromJson(input.rest());
    if (!document.isObject())
        return 0;
    try {
        const NativeNotificationStatistics stats
            = NativeNotificationStatistics::fromJson(document.object());
        FUZZ_CHECK(stats.weekdays.size() == 7 && stats.hours.size() == 24
                   && stats.heatmap.size() == 168);
        qint64 daily = 0;
        for (const NativeStatisticsDay &day : stats.daily)
            daily += day.count;
        FUZZ_CHECK(daily == stats.recordedEvents);
        for (const NativeStatisticsCell &cell : stats.heatmap)
            FUZZ_CHECK(cell.weekday >= 0 && cell.weekday < 7 && cell.hour >= 0 && cell.hour < 24);
        for (const NativeStatisticsWeekday &weekday : stats.weekdays)
            FUZZ_CHECK(weekday.weekday >= 0 && weekday.weekday < 7);
        FUZZ_CHECK(stats.timeline.size() <= stats.timelineLimit && stats.end > stats.start);
        NativeStatisticsQuery query;
        try {
            stats.verify({stats.context.eventId, stats.context.notificationId,
                          stats.context.assetId, stats.context.clientId},
                         query);
        } catch (const LiveMapFormatException &) { }
    } catch (const LiveMapFormatException &) { }
    return 0;
}
