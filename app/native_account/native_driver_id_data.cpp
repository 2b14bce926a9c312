#include "app/native_account/native_driver_id_data.h"

#include "app/native_account/native_account_exception.h"

#include <QByteArray>
#include <QRegularExpression>

#include <bit>

namespace {

const QString kData = QStringLiteral("data");
const QString kData2 = QStringLiteral("data_2");

QMap<QString, QString> values(const QByteArray &data, const QByteArray &data2)
{
    return {{kData, QString::fromLatin1(data.toBase64())},
            {kData2, QString::fromLatin1(data2.toBase64())}};
}

QMap<QString, QString> iButton(const QString &code)
{
    QString digits = code;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    if (!hex.match(digits).hasMatch())
        throw NativeAccountException(QStringLiteral("Enter a valid hexadecimal iButton code."));
    return values(QByteArray::fromHex(digits.toLatin1()), {});
}

// The 26-bit Wiegand frame of the keypad code's low 24 bits, left-aligned
// in 32 bits behind its bit count, and every digit in BCD behind the digits'
// bit count. The reader matches either, so a code beyond 24 bits still
// finds its user through its digits.
QMap<QString, QString> keypad(const QString &code)
{
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]{1,10}$"));
    if (!digitsOnly.match(code).hasMatch())
        throw NativeAccountException(
            QStringLiteral("Enter a keypad code containing 1 to 10 digits."));
    const quint32 low = quint32(code.toULongLong() & 0xFFFFFF);
    const quint32 high12 = low >> 12;
    const quint32 low12 = low & 0xFFF;
    const quint32 leadingParity = std::popcount(high12) % 2 == 1 ? 1 : 0;
    const quint32 trailingParity = std::popcount(low12) % 2 == 0 ? 1 : 0;
    const quint32 word = leadingParity << 31 | high12 << 19 | low12 << 7 | trailingParity << 6;
    QByteArray frame;
    frame.append(char(26));
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.append(char((word >> shift) & 0xFF));

    QByteArray bcd;
    bcd.append(char(4 * code.size()));
    for (qsizetype i = 0; i < code.size(); i += 2) {
        const int first = code.at(i).unicode() - u'0';
        const int second = i + 1 < code.size() ? code.at(i + 1).unicode() - u'0' : 0;
        bcd.append(char(first << 4 | second));
    }
    return values(frame, bcd);
}

} // namespace

QMap<QString, QString> nativeDriverIdData(const QString &dataType, const QString &code)
{
    if (dataType == u"2")
        return iButton(code);
    if (dataType == u"7")
        return keypad(code);
    return {{kData, QString()}, {kData2, QString()}};
}
