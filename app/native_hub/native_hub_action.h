#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// What a hub item offers to open: an asset or client on the map, an asset's
// history or pre-start, or a platform page.
class NativeHubAction
{
public:
    enum class Kind { map, history, prestart, web };

    // Throws LiveMapFormatException "Invalid native action." unless the value
    // names a known kind with the ids it needs (an asset for history and
    // pre-start, an asset or client for the map), a web action carries a
    // path under the platform path rule and no other kind carries one.
    static NativeHubAction fromJson(const QJsonValue &value);

    Kind kind() const { return m_kind; }
    const std::optional<QString> &assetId() const { return m_assetId; }
    const std::optional<QString> &clientId() const { return m_clientId; }
    const std::optional<QString> &path() const { return m_path; }

    bool operator==(const NativeHubAction &) const = default;

private:
    Kind m_kind = Kind::map;
    std::optional<QString> m_assetId;
    std::optional<QString> m_clientId;
    std::optional<QString> m_path;
};

// The "actions" of an inbox item or search result: absent means none; each
// must act on its owner's asset (none for an owner without one) and client.
QList<NativeHubAction> nativeScopedActions(const QJsonValue &value,
                                           const std::optional<QString> &assetId,
                                           const std::optional<QString> &clientId);

// A summary section's or preview's action: a web page of the notification
// sources, with no asset or client.
NativeHubAction nativeNotificationAction(const QJsonValue &value);
