#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

// One statistics bucket: the assets a tile counts under one metric.
class MapFleetBucket
{
public:
    // `knownIds`: the asset ids the bucket may refer to; its ids keep only
    // those, and the reported count never exceeds their number.
    static MapFleetBucket fromJson(const QJsonObject &json, const QSet<QString> &knownIds);
    // The same bucket cut to other known ids.
    MapFleetBucket intersect(const QSet<QString> &knownIds) const;

    const QString &label() const { return m_label; }
    const QString &tile() const { return m_tile; }
    const QString &metric() const { return m_metric; }
    // True when ids() is the whole list of the bucket's assets.
    bool resolved() const { return m_resolved; }
    const QStringList &ids() const { return m_ids; }
    int count() const { return m_resolved ? int(m_ids.size()) : m_reportedCount; }

private:
    QString m_label;
    QString m_tile;
    QString m_metric;
    bool m_resolved = true;
    int m_reportedCount = 0;
    QStringList m_ids;
};
