/*
 * Picks the character set for a reply body from its Content-Type and decodes the bytes with it,
 * giving no text when either step fails.
 */
#include "app/platform_request/platform_reply_text.h"

#include <QList>
#include <QStringDecoder>

std::optional<QByteArray> platformReplyCharset(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type, so the search starts at 1. In `text/html; Charset="utf-8"` part 1
    // matches whatever its case, and the quotes are stripped to give utf-8.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // An empty value still counts as named, so platformReplyText does not fall back to its
        // defaults.
        return value;
    }
    return std::nullopt;
}

std::optional<QString> platformReplyText(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    QByteArray charset = "ISO-8859-1";
    if (const auto named = platformReplyCharset(contentType))
        charset = *named;
    else if (mediaType == "application/json")
        charset = "UTF-8";
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
