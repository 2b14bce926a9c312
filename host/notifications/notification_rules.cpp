/*
 * Turns loosely typed notification data into a small payload of texts and decides whether it
 * belongs to an account. notificationPayload checks the kind, runs both ids through
 * normalizedIdentifier and the origin through isAllowedOrigin, and gives nothing if one of them
 * fails. payloadMatches can then compare plain texts, because the ids have already been brought to
 * one form. cleanDeviceText stands apart from that path and works on a single text.
 */
#include "host/notifications/notification_rules.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

bool isAllowedOrigin(const QString &text, const std::optional<QString> &localDevelopmentOrigin)
{
    if (text.size() > 300)
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // "@" can only stand in the parts an origin must not have (user
    // information, path, query, fragment), so it is refused outright.
    if (text.contains(u'@') || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || !url.path().isEmpty())
        return false;
    if (text.startsWith(u"https://") && url.scheme() == u"https")
        return true;
    // The local origin has to pass the checks above as well, so one that ends in "/" is refused
    // even when the texts are equal.
    return localDevelopmentOrigin && text == *localDevelopmentOrigin;
}

std::optional<QString> normalizedIdentifier(const QVariant &value)
{
    QString text;
    switch (value.typeId()) {
    case QMetaType::QString:
        text = value.toString();
        break;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        text = QString::number(value.toLongLong());
        break;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        text = QString::number(value.toULongLong());
        break;
    // Very large values come out with an exponent, such as "1e+20", which the pattern refuses too.
    case QMetaType::Double:
        // A whole number written as one ("7" for 7.0); fractions keep their
        // point and fail below.
        if (std::isfinite(value.toDouble()))
            text = QString::number(value.toDouble(), 'g', 17);
        break;
    default:
        break;
    }
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // Ten digits can still exceed the range: "4294967295" matches the pattern and is stopped here.
    if (text.toLongLong() > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return text;
}

std::optional<QVariantMap> notificationPayload(const QVariantMap &userInfo,
                                               const std::optional<QString> &localDevelopmentOrigin)
{
    const QVariant kind = userInfo.value(QStringLiteral("kind"));
    static const QStringList kinds {QStringLiteral("native_inbox"),
                                    QStringLiteral("native_summary"),
                                    QStringLiteral("native_test")};
    if (kind.typeId() != QMetaType::QString || !kinds.contains(kind.toString()))
        return std::nullopt;
    const auto eventId = normalizedIdentifier(userInfo.value(QStringLiteral("event_id")));
    const auto userId = normalizedIdentifier(userInfo.value(QStringLiteral("website_user_id")));
    const QVariant origin = userInfo.value(QStringLiteral("origin"));
    if (!eventId || !userId || origin.typeId() != QMetaType::QString
        || !isAllowedOrigin(origin.toString(), localDevelopmentOrigin))
        return std::nullopt;
    // Built anew so that other keys, such as "aps", are left behind; an id sent as the number 7
    // leaves here as "7".
    return QVariantMap {
        {QStringLiteral("kind"), kind.toString()},
        {QStringLiteral("event_id"), *eventId},
        {QStringLiteral("website_user_id"), *userId},
        {QStringLiteral("origin"), origin.toString()},
    };
}

bool payloadMatches(const QVariantMap &payload, const std::optional<NotificationAccount> &account)
{
    // A missing key reads as an empty text, so an account with empty fields would otherwise match
    // a payload that lacks them.
    if (!account || account->websiteUserId.isEmpty() || account->origin.isEmpty())
        return false;
    return payload.value(QStringLiteral("website_user_id")).toString() == account->websiteUserId
        && payload.value(QStringLiteral("origin")).toString() == account->origin;
}

QString cleanDeviceText(const QString &text, int limit)
{
    QList<char32_t> kept;
    for (const uint c : text.toUcs4()) {
        // Counts the characters kept, so removed ones do not use up the limit: with limit 3, "a",
        // a tab and "bcd" give "abc".
        if (kept.size() >= limit)
            break;
        const QChar::Category category = QChar::category(static_cast<char32_t>(c));
        if (category != QChar::Other_Control && category != QChar::Other_Format)
            kept.append(static_cast<char32_t>(c));
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}
