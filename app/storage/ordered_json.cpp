#include "app/storage/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

void appendJsonString(QStringView text, QByteArray &out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    // Runs that need no escape go in one copy: photos and signatures are
    // megabytes of base64.
    const char *run = utf8.constData();
    const char *const end = run + utf8.size();
    for (const char *at = run; at != end; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(run, at - run);
        run = at + 1;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += char(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    out.append(run, end - run);
    out += '"';
}

QByteArray jsonString(QStringView text)
{
    QByteArray quoted;
    quoted.reserve(text.size() + 2);
    appendJsonString(text, quoted);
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
        appendJsonString(key, text);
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
