#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <chrono>
#include <optional>

class DemoState;
class Router;

// "/native-hub/" beside the search: the inbox of asset alerts and its
// updates, the notification summary, the notification-client list and an
// alert's statistics, for the signed-in account.
void registerNativeHubRoutes(Router &router, DemoState &state);

class DemoFleet;
struct DemoAccount;

// A message of the platform's messaging inbox ("/messaging/inbox/").
struct DemoHubMessage
{
    int id = 0;
    QString subject;
    QString sender;
    QString body;
    int minutesAgo = 0;
};

// The messages, newest first, that the summary counts and the messaging
// page lists.
const QList<DemoHubMessage> &demoHubMessages();
// The messaging page opened at one message.
QString demoHubMessagePath(int id);
// What the summary of every client counts for the account: its unread
// alerts, messages and services due. The web bell shows it too.
int demoNotificationCount(DemoState &state, const DemoAccount &account);
// The assets of these clients whose service is due, in fleet order.
QStringList demoServiceDueAssets(const DemoFleet &fleet, const QStringList &clients);

// One asset alert of the demo inbox.
struct DemoHubAlert
{
    int id = 0;
    QString assetId;
    QString assetName;
    QString clientId;
    QString title;
    QString body;
    // Minutes before the fixture's reference time.
    int minutesAgo = 0;
    bool read = false;
    bool acknowledged = false;
    std::optional<QString> snoozedUntil;
};

// Tests reach these through DemoState::feature<DemoNativeHub>().
struct DemoNativeHub
{
    // The request as the route saw it.
    struct Seen
    {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QJsonObject body;
    };

    // Answer with this status (a JSON {"error"}) per endpoint: "inbox",
    // "summary", "notification-clients", "alert-statistics".
    QHash<QString, int> status;
    // Older platforms: 400 for the "all" summary, for any "client_id", for
    // "unacknowledge".
    bool refuseAllSummary = false;
    bool refuseClientIds = false;
    bool refuseUnacknowledge = false;
    // 403 for requests scoped to this client.
    std::optional<QString> forbiddenClient;
    // Every answer waits this long.
    std::chrono::milliseconds delay {0};
    // The next answer of each endpoint named is made at once and sent only
    // once `releaseHeld` is set: a reply that tells of the moment it was
    // asked, arriving late.
    QSet<QString> holdNext;
    bool releaseHeld = false;
    // Replies name this website user instead of the session's.
    std::optional<qint64> replyUserId;
    // Scoped replies echo another client.
    bool wrongScopeEcho = false;
    // Every inbox page gives the cursor it was asked with.
    bool repeatCursor = false;
    // The n-th update (counting from 1) answers 500.
    int failUpdate = 0;
    int updatesSeen = 0;
    // Acknowledging leaves alerts as they were.
    bool ignoreAcknowledge = false;
    // Update replies leave these alerts out.
    QList<int> omitFromUpdates;
    // Statistics whose recorded count disagrees with its days.
    bool inconsistentStatistics = false;
    // Every further statistics page gives back the cursor it was asked with.
    bool repeatStatisticsCursor = false;

    QList<Seen> requests;
    // The alerts, newest first; made on first use.
    QList<DemoHubAlert> alerts;

    // A new unread alert on top, as the platform makes one.
    void addAlert(const QString &title);
    // The requests to one endpoint ("inbox", "summary", ...).
    QList<Seen> requestsTo(const QString &endpoint) const;
};
