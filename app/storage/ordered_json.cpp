#include "app/storage/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray compactJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar as the only item of a list, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray orderedJsonObject(const OrderedJsonMembers &members)
{
    QByteArray text("{");
    for (const auto &[key, value] : members) {
        if (text.size() > 1)
            text += ',';
        text += compactJson(key);
        text += ':';
        text += value;
    }
    text += '}';
    return text;
}

QByteArray jsonArrayOf(const QList<QByteArray> &encoded)
{
    qsizetype size = 2;
    for (const QByteArray &item : encoded)
        size += item.size() + 1;
    QByteArray text;
    text.reserve(size);
    text += '[';
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (i > 0)
            text += ',';
        text += encoded[i];
    }
    text += ']';
    return text;
}
