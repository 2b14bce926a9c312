#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The web identity a tab runs under: the signed-in user's own ("primary") or
// an isolated platform user. Profiles compare by id wherever they key a map.
struct WebSessionProfile
{
    QString id;
    bool isPrimary = false;
    std::optional<qint64> websiteUserId;
    QString label;
    std::optional<QString> email;
    QColor accentColor;

    // The signed-in user: id "primary", label "You".
    static const WebSessionProfile &primary();

    bool operator==(const WebSessionProfile &other) const { return id == other.id; }
};

inline const WebSessionProfile &WebSessionProfile::primary()
{
    static const WebSessionProfile profile {
        .id = QStringLiteral("primary"),
        .isPrimary = true,
        .websiteUserId = std::nullopt,
        .label = QStringLiteral("You"),
        .email = std::nullopt,
        .accentColor = QColor::fromRgba(0xFF1976D2),
    };
    return profile;
}
