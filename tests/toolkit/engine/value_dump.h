#pragma once

#include <QStringList>
#include <QVariant>

// A QVariant spelled out with the kind of every value in it. QVariant's own
// == treats 5 and 5LL as equal; comparing dumps tells them apart.
inline QString dumpValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("null");
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << dumpValue(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        QStringList items;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items << it.key() + QStringLiteral(": ") + dumpValue(it.value());
        return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case QMetaType::QByteArray:
        return QStringLiteral("QByteArray(%1)")
            .arg(QString::fromLatin1(value.toByteArray().toHex()));
    default:
        return QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()),
                                            value.toString());
    }
}
