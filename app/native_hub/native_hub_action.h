#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// An action's members as sent, each Undefined when missing (a repeated
// member counts as sent last), for the reply reader to fill without making
// a Qt object of the action first.
struct NativeHubActionValues
{
    QJsonValue kind {QJsonValue::Undefined};
    QJsonValue assetId {QJsonValue::Undefined};
    QJsonValue clientId {QJsonValue::Undefined};
    QJsonValue path {QJsonValue::Undefined};

    // Where a member of that key goes; none for a key no reader reads.
    QJsonValue *slot(QByteArrayView key);
};

// A list of actions as read from a reply's text: the list itself when it is
// no list, else each action's values, or the action as sent when it is no
// object.
struct NativeHubActionRows
{
    QJsonValue other {QJsonValue::Undefined};
    bool list = false;
    QList<std::variant<NativeHubActionValues, QJsonValue>> rows;
};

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
    static NativeHubAction fromValues(const NativeHubActionValues &values);
    // Its "kind", "asset_id", "client_id" and "path", as fromJson reads them.
    QJsonObject toJson() const;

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
// As above, for actions the reply reader read (and none when it read none).
QList<NativeHubAction> nativeScopedActions(const NativeHubActionRows &actions,
                                           const std::optional<QString> &assetId,
                                           const std::optional<QString> &clientId);

// A summary section's or preview's action: a web page of the notification
// sources, with no asset or client.
NativeHubAction nativeNotificationAction(const QJsonValue &value);
