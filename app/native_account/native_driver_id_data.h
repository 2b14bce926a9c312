#pragma once

#include <QMap>
#include <QString>

// The raw values the platform stores beside a typed driver-ID code: a map
// with exactly the keys "data" and "data_2", in standard Base64. Type "2"
// is an iButton (hexadecimal digit pairs), type "7" a keypad code (its low
// 24 bits as a 26-bit Wiegand frame, and all its digits in BCD); other
// types store neither. Throws NativeAccountException for a code its type
// cannot take.
QMap<QString, QString> nativeDriverIdData(const QString &dataType, const QString &code);
