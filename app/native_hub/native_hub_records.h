#pragma once

#include "app/native_hub/native_hub_action.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>
#include <variant>

// The records the hub client reads from the platform's replies. Each
// fromJson() validates every field it reads and throws
// LiveMapFormatException with the first broken rule's message; no record is
// half-built.

enum class NativeInboxMutation { read, unread, acknowledge, unacknowledge, snooze };

QString nativeInboxMutationName(NativeInboxMutation mutation);
std::optional<NativeInboxMutation> nativeInboxMutationNamed(const QString &name);

// An inbox item's link to its alert's statistics.
struct NativeNotificationStatisticsAction
{
    QString eventId;
    QString notificationId;
    QString assetId;
    std::optional<QString> clientId;

    static NativeNotificationStatisticsAction fromJson(const QJsonValue &value);
};

// An inbox item's members as sent, each Undefined when missing (a
// repeated member counts as sent last), for the reply reader to fill
// without making a Qt object of the item first.
struct NativeInboxItemValues
{
    QJsonValue id {QJsonValue::Undefined};
    QJsonValue assetId {QJsonValue::Undefined};
    QJsonValue clientId {QJsonValue::Undefined};
    QJsonValue statsAction {QJsonValue::Undefined};
    QJsonValue title {QJsonValue::Undefined};
    QJsonValue body {QJsonValue::Undefined};
    QJsonValue occurredAt {QJsonValue::Undefined};
    QJsonValue assetName {QJsonValue::Undefined};
    QJsonValue read {QJsonValue::Undefined};
    QJsonValue acknowledged {QJsonValue::Undefined};
    QJsonValue snoozedUntil {QJsonValue::Undefined};
    QJsonValue actions {QJsonValue::Undefined};
    QJsonValue editAction {QJsonValue::Undefined};
    // A statistics timeline's item also has these.
    QJsonValue recordedAt {QJsonValue::Undefined};
    QJsonValue submittedAt {QJsonValue::Undefined};
    // What the reply reader read of "actions" and of an "edit_action"
    // object, in place of the values above.
    std::optional<NativeHubActionRows> actionRows;
    std::optional<NativeHubActionValues> editValues;

    // Where a member of that key goes; none for a key no reader reads.
    QJsonValue *slot(QByteArrayView key);
    static NativeInboxItemValues of(const QJsonObject &json);
};

// A reply's list of inbox items as read from its text: "items" itself when
// it is no list, else each item's values, or the item as sent when it is
// no object.
struct NativeInboxItemRows
{
    QJsonValue other {QJsonValue::Undefined};
    bool list = false;
    QList<std::variant<NativeInboxItemValues, QJsonValue>> rows;
};

// One asset alert of the inbox; its id is the alert event's.
struct NativeInboxItem
{
    QString id;
    QString assetId;
    std::optional<QString> clientId;
    std::optional<NativeNotificationStatisticsAction> statsAction;
    QString title;
    QString body;
    QDateTime occurredAt;
    QString assetName;
    bool read = false;
    bool acknowledged = false;
    std::optional<QDateTime> snoozedUntil;
    QList<NativeHubAction> actions;
    std::optional<NativeHubAction> editAction;

    static NativeInboxItem fromJson(const QJsonValue &value);
    static NativeInboxItem fromValues(const NativeInboxItemValues &values);
};

struct NativeInboxPage
{
    static constexpr qsizetype kMaxItems = 100;

    int unreadCount = 0;
    QString websiteUserId;
    // The cursor of the next older page.
    std::optional<QString> nextBefore;
    QList<NativeInboxItem> items;
    // In the enumeration's order, each once.
    QList<NativeInboxMutation> supportedActions;

    bool supports(NativeInboxMutation mutation) const
    {
        return supportedActions.contains(mutation);
    }

    static NativeInboxPage fromJson(const QJsonObject &json);
    // As above, with "items" read from `items` and not from `json`.
    static NativeInboxPage fromJson(const QJsonObject &json, const NativeInboxItemRows &items);
};

struct NativeNotificationPreview
{
    QString id;
    QString title;
    QString subtitle;
    std::optional<QDateTime> occurredAt;
    std::optional<QString> status;
    NativeHubAction action;

    static NativeNotificationPreview fromJson(const QJsonValue &value);
};

// One source of the summary: messages, service, inductions or issues.
struct NativeNotificationSection
{
    QString kind;
    int count = 0;
    NativeHubAction action;
    QList<NativeNotificationPreview> items;
    QString title;
    QString actionLabel;

    static NativeNotificationSection fromJson(const QJsonValue &value);
};

struct NativeNotificationSummary
{
    QString websiteUserId;
    int totalCount = 0;
    int unreadAlertCount = 0;
    QList<NativeNotificationSection> sections;

    int sectionCount() const;

    static NativeNotificationSummary fromJson(const QJsonObject &json);
};

struct NativeNotificationClient
{
    QString id;
    QString name;

    static NativeNotificationClient fromJson(const QJsonValue &value);
};

struct NativeNotificationClientsPage
{
    static constexpr qsizetype kMaxClients = 50;

    QList<NativeNotificationClient> clients;
    // None on the last page.
    std::optional<int> nextOffset;
    QString websiteUserId;

    static NativeNotificationClientsPage fromJson(const QJsonObject &json);
};

// A notification the host delivered or the user opened.
struct NativeNotificationTarget
{
    QString kind;
    QString eventId;
    qint64 websiteUserId = 0;
    QUrl origin;

    // The inbox item to focus, for an inbox notification.
    std::optional<QString> inboxItemId() const;
    // The kind and the event id: one notification however often delivered.
    QString deliveryKey() const { return kind + u':' + eventId; }

    // None unless the payload is a map of a known kind, an event id, a
    // website user id (text or number) and exactly an allowed platform origin.
    static std::optional<NativeNotificationTarget> parse(const QVariant &payload);
};
