#include "app/storage/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

QByteArray jsonString(QStringView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray quoted;
    quoted.reserve(utf8.size() + 2);
    quoted += '"';
    // Most texts need no escape: one append instead of one per byte.
    const bool plain = std::none_of(utf8.cbegin(), utf8.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '"' || byte == '\\' || byte < 0x20;
    });
    if (plain) {
        quoted += utf8;
        quoted += '"';
        return quoted;
    }
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte == '\n') {
            quoted += "\\n";
        } else if (byte == '\r') {
            quoted += "\\r";
        } else if (byte == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20) {
            quoted += "\\u00";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xf];
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

QByteArray compactJson(const QJsonValue &value)
{
    if (value.isString())
        return jsonString(value.toString());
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
    qsizetype size = 2;
    for (const auto &[key, value] : members)
        size += key.size() + value.size() + 4;
    QByteArray text;
    text.reserve(size);
    text += '{';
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
