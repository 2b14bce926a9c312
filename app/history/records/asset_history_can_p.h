#pragma once

#include "app/history/records/asset_history_items.h"
#include "app/history/records/history_json_p.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

// The loose readings of CAN records that both the reply's walk and a record
// made from a JSON value follow.

// The leading number of a text, as in "45.5 L": [+-]digits[.digits] or
// .digits, with an optional exponent; finite only.
std::optional<double> historyCanNumberPrefix(QByteArrayView text);
// The "fields" of a record's "can_data_decoded".
QJsonObject historyCanDecodedFields(const QJsonObject &raw);
// A decoded field's numeric "value".
std::optional<double> historyCanFieldNumber(const QJsonObject &fields, QStringView name);

// What a CAN record keeps of its JSON: the reply and where the record lies
// in it, and the objects made from that text on first use.
struct AssetHistoryCanRecord::Json
{
    QByteArray reply;
    qsizetype offset = 0;
    qsizetype length = 0;
    mutable std::once_flag once;
    mutable QJsonObject raw;
    mutable QJsonObject fields;

    void build() const
    {
        std::call_once(once, [this] {
            raw = QJsonDocument::fromJson(
                      QByteArray::fromRawData(reply.constData() + offset, length))
                      .object();
            fields = historyCanDecodedFields(raw);
        });
    }
};

// Reads "canbus_records" in the reply's walk: each record's id, time and fuel
// levels, and where its text lies.
struct AssetHistoryCanRecordReader
{
    AssetHistoryCanRecordReader(const QByteArray &reply, simdjson::ondemand::document &document)
        : m_reply(reply)
        , m_document(document)
    { }

    // The section at nesting level `depth`: an object of records by key or
    // an array of them; anything else holds none. A repeated section
    // replaces the one before.
    historyjson::error_code read(simdjson::ondemand::value section, int depth);
    // The records as Qt's reader would list them (an object's keys in
    // order, a repeated key counting as sent last), then in stable time
    // order.
    std::vector<AssetHistoryCanRecord> take();

private:
    struct Entry
    {
        QString key;
        std::optional<AssetHistoryCanRecord> record;
    };
    // What a record's walk found, before it becomes a record.
    struct Found
    {
        QByteArrayView id;
        std::optional<HistoryInstant> time;
        std::optional<double> fuel[AssetHistoryCanRecord::kFuelFieldCount];
        // A decoded text the walk could not vouch for: the fuel levels are
        // read from the record's objects instead.
        bool unsure = false;
    };

    historyjson::error_code readRecord(simdjson::ondemand::value value, int depth, QString key);
    historyjson::error_code readDecoded(simdjson::ondemand::value value, Found &found, int depth);
    void readDecodedText(std::string_view text, Found &found);
    static historyjson::error_code readFields(simdjson::ondemand::value value, Found &found,
                                              int depth);
    static historyjson::error_code readFieldValue(simdjson::ondemand::value value,
                                                  std::optional<double> &out, bool &unsure,
                                                  int depth);
    historyjson::error_code readId(simdjson::ondemand::value value, QByteArrayView &out, int depth);
    historyjson::error_code spanFrom(const char *start, QByteArrayView &out);

    const QByteArray &m_reply;
    simdjson::ondemand::document &m_document;
    std::vector<Entry> m_entries;
    bool m_keyed = false;
};
