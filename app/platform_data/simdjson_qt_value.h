#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <simdjson.h>

// A value of a simdjson document as Qt's reader holds it: integers that fit
// 64 bits as integers, other numbers as doubles, a repeated key's last
// value. ASCII texts and keys, nearly every one of a platform reply, go in
// as they stand, without the round trip through UTF-16.
QJsonValue qtJsonValue(const simdjson::dom::element &value);
QJsonObject qtJsonObject(const simdjson::dom::object &object);
