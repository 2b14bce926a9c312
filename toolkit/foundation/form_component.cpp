/*
 * Converts one form name or value to and from percent-encoded text, refusing malformed input when
 * decoding.
 */
#include "toolkit/foundation/form_component.h"

#include <QStringDecoder>
#include <QUrl>

#include <cctype>

QString encodeFormComponent(const QString &text)
{
    // A literal plus is already %2B here, so each "+" in the result stands for a space.
    return QString::fromLatin1(QUrl::toPercentEncoding(text))
        .replace(QLatin1String("%20"), QLatin1String("+"));
}

std::optional<QString> decodeFormComponent(const QString &encoded)
{
    // Done before the escapes are decoded, so that %2B still yields a plus.
    const QByteArray bytes = encoded.toUtf8().replace('+', ' ');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%')
            continue;
        if (i + 2 >= bytes.size() || !std::isxdigit(uchar(bytes[i + 1]))
            || !std::isxdigit(uchar(bytes[i + 2])))
            return std::nullopt;
    }
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(QByteArray::fromPercentEncoding(bytes));
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}
