#pragma once

#include <QByteArray>
#include <QJsonObject>

// A hub reply's body as the object its records read: the object
// LiveMapApi::decodeJson makes of the same bytes (integers that fit 64 bits
// as integers, other numbers as doubles, a repeated key's last value), read
// with simdjson in a fraction of the time Qt's reader takes over the long
// texts of an inbox page. A body the parse does not take whole as an object
// goes the platform client's own way, its check then Qt's reader, so it is
// refused (LiveMapException) or read exactly as before.
QJsonObject readNativeHubReply(const QByteArray &body);
