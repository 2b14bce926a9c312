#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The platform's one-time sign-in ticket for another website user, as its
// ticket endpoint answers with 200 or 201.
struct WebSessionTicket
{
    static constexpr const char *kExchangePath = "/app-isolated-session/exchange/";

    QString ticket;
    QString exchangePath;
    qint64 websiteUserId = 0;
    std::optional<QString> name;
    std::optional<QString> email;

    // Reads a reply body in the charset its content type names. The ticket
    // is 32 to 256 of [A-Za-z0-9_-], the exchange path exactly
    // kExchangePath, and the target's "website_user_id" the number asked
    // for. Throws WebSessionException.
    static WebSessionTicket fromReply(const QByteArray &body, const QString &contentType,
                                      qint64 requestedUserId);
};
