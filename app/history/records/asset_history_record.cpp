/*
 * Answers questions about a record by looking into the table it points to, through its run of
 * properties or the offsets of two tokens. Those tokens are read again on each call, and nothing
 * is cached.
 */
#include "app/history/records/asset_history_record.h"

#include "app/history/records/asset_history_properties_p.h"
#include "app/history/records/gauge_time.h"
#include "app/history/records/history_event_reasons.h"
#include "app/history/records/history_json_p.h"

std::optional<QString> AssetHistoryRecord::id() const
{
    return historyText(historyjson::tokenValue(tokenAt(m_idOffset, m_idLength)));
}

QByteArrayView AssetHistoryRecord::tokenAt(quint32 offset, quint16 length) const
{
    // A length of 0 stands for no token and is tested first, so m_table may be null then.
    return length ? QByteArrayView(m_table->base + offset, length) : QByteArrayView();
}

QJsonObject AssetHistoryRecord::properties() const
{
    return m_table ? m_table->object(m_firstProperty, m_propertyCount) : QJsonObject();
}

QJsonValue AssetHistoryRecord::property(QStringView key) const
{
    const AssetHistoryPropertyValue *value
        = m_table ? m_table->find(m_firstProperty, m_propertyCount, key) : nullptr;
    // A JSON null that was sent comes back as null, and undefined means the key is absent.
    return value ? m_table->json(*value) : QJsonValue(QJsonValue::Undefined);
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
