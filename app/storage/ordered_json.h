#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// QJsonObject sorts its keys. Where a file format or a digest fixes the
// order of keys, objects are written from their members in order, each
// member's value already encoded.
using OrderedJsonMembers = QList<QPair<QString, QByteArray>>;

// A JSON string literal of `text`, as QJsonDocument would write it.
QByteArray jsonString(QStringView text);
// jsonString(text) appended to `out`.
void appendJsonString(QStringView text, QByteArray &out);
// The compact JSON text of any value, a bare string or number included.
// Objects inside come out with their keys sorted.
QByteArray compactJson(const QJsonValue &value);
// {"k1":v1,"k2":v2,...} in the given order.
QByteArray orderedJsonObject(const OrderedJsonMembers &members);
// [v1,v2,...] of encoded values.
QByteArray jsonArrayOf(const QList<QByteArray> &encoded);
// `object`, the text of a JSON object, with each of `members` set: the
// value replaced in its place where the object has that key at its top
// level, else the member appended. Every other byte stays as it was, so
// that a stored text keeps its member order and its numbers as written.
// None when `object` is not one JSON object.
std::optional<QByteArray> withJsonMembers(QByteArrayView object, const OrderedJsonMembers &members);
// The top-level members of `object`, the text of one JSON object, in their
// order: each key with its value's text as written. None when `object` is
// not one JSON object.
std::optional<OrderedJsonMembers> orderedJsonMembers(QByteArrayView object);
