/*
 * Builds the JSON objects, instants and CAN messages that the gauge tests feed to the code under
 * test. Bad input is reported as a test failure where it is parsed, and a fallback value is then
 * returned so the test can go on.
 */
#pragma once

#include "app/gauges/model/gauge_value.h"
#include "app/history/records/gauge_time.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline QJsonObject jsonObject(const char *json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    // EXPECT is needed here because ASSERT can only be used in functions that return void.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

inline HistoryInstant at(const char *iso)
{
    const std::optional<HistoryInstant> instant = gaugeTime(QJsonValue(QString::fromUtf8(iso)));
    EXPECT_TRUE(instant.has_value()) << iso;
    return instant.value_or(HistoryInstant());
}

// One CAN message of the live stream for one field.
inline QJsonObject canMessage(const QString &field, const QJsonValue &value, const char *recorded,
                              const char *received = nullptr, bool fault = false)
{
    QJsonObject reading {{QStringLiteral("value"), value}};
    // The fault flag is left out when false, and receive_time likewise when null, so tests also
    // cover messages without these keys.
    if (fault)
        reading.insert(QStringLiteral("is_fault"), true);
    QJsonObject message {
        {QStringLiteral("record_time"), QString::fromUtf8(recorded)},
        {QStringLiteral("can_data_decoded"),
         QJsonObject {{QStringLiteral("fields"), QJsonObject {{field, reading}}}}},
    };
    if (received)
        message.insert(QStringLiteral("receive_time"), QString::fromUtf8(received));
    return {{QStringLiteral("1"), message}};
}
