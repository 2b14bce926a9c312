#include "app/history/records/asset_history_record.h"

#include "app/history/records/gauge_time.h"
#include "app/history/records/history_event_reasons.h"
#include "app/history/records/history_json_p.h"

#include <QJsonDocument>

std::optional<QString> AssetHistoryRecord::id() const
{
    return historyText(historyjson::tokenValue(tokenAt(m_idOffset, m_idLength)));
}

QJsonObject AssetHistoryRecord::properties() const
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(m_properties, m_propertiesLength))
        .object();
}

QJsonValue AssetHistoryRecord::property(QStringView key) const
{
    return properties().value(key);
}

HistoryInstant AssetHistoryRecord::deviceTime() const
{
    const QByteArrayView token = tokenAt(m_deviceTimeOffset, m_deviceTimeLength);
    if (token.isEmpty())
        return m_time;
    return gaugeTime(historyjson::tokenValue(token)).value_or(m_time);
}

QString AssetHistoryRecord::eventLabel() const
{
    return m_eventReason ? historyEventReasonLabel(*m_eventReason) : QString();
}

QString AssetHistoryRecord::fixStatusText() const
{
    return m_fixStatus ? *m_fixStatus : QStringLiteral("null");
}
