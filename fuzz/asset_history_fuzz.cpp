// The history reply of one asset. Any bytes are either refused (as not JSON,
// or with a format error) or give records in time order whose positions keep
// their promise, whose properties are those Qt reads from the features, and
// trips and stops made of them; the fuel levels read with a CAN record are
// those of its objects as Qt reads them.

#include "app/history/records/asset_history.h"
#include "fuzz/fuzz_input.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Every record's properties, and Qt's reading of every feature's, in one
// order: the records are sorted by time.
void checkProperties(const QByteArray &reply, const std::vector<AssetHistoryRecord> &records)
{
    const QJsonValue collection
        = QJsonDocument::fromJson(reply).object().value(u"data").toObject().value(
            u"device_records_geojson");
    std::vector<QByteArray> expected;
    for (const QJsonValue &feature : collection.toObject().value(u"features").toArray())
        expected.push_back(compact(feature.toObject().value(u"properties").toObject()));
    std::vector<QByteArray> read;
    for (const AssetHistoryRecord &record : records)
        read.push_back(compact(record.properties()));
    std::sort(expected.begin(), expected.end());
    std::sort(read.begin(), read.end());
    FUZZ_CHECK(expected == read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    try {
        const QByteArray reply = input.rest();
        const AssetHistory history = AssetHistory::fromJson(reply);
        const std::vector<AssetHistoryRecord> &records = history.records();
        checkProperties(reply, records);
        for (std::size_t i = 1; i < records.size(); ++i)
            FUZZ_CHECK(records[i - 1].time() <= records[i].time());
        for (const AssetHistoryRecord &record : records) {
            if (record.hasPosition())
                FUZZ_CHECK(std::abs(*record.latitude()) <= 90
                           && std::abs(*record.longitude()) <= 180);
        }
        for (const AssetHistoryCanRecord &record : history.canRecords()) {
            const std::optional<AssetHistoryCanRecord> eager
                = AssetHistoryCanRecord::fromJson(record.raw(), record.id());
            FUZZ_CHECK(eager && eager->time() == record.time() && eager->id() == record.id()
                       && eager->fields() == record.fields());
            for (const QStringView name : AssetHistoryCanRecord::kFuelFields)
                FUZZ_CHECK(eager->fieldNumber(name) == record.fieldNumber(name));
        }
        for (const AssetHistoryStop &stop : history.stops())
            FUZZ_CHECK(stop.records().size() >= 2);
        for (const AssetHistoryTrip &trip : history.summaryTrips())
            FUZZ_CHECK(trip.metrics().distanceKm >= 0);
    } catch (const AssetHistoryFormatException &) {
    } catch (const AssetHistoryJsonException &) { }
    return 0;
}
