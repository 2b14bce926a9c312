#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

class DemoState;
class QWebSocket;
class Router;

// One asset's live pre-start session as the platform keeps it. The ids of
// the last session stay after it ends, as the platform's states name them.
struct DemoOnlineAsset
{
    bool active = false;
    std::optional<qint64> historyId;
    std::optional<QString> clientUuid;
    qint64 operatorId = 0;
    QString operatorName;
    QString status = QStringLiteral("IMMOBILISED_PRE_START_DONE");
    QString preStartStatus = QStringLiteral("3");
    bool signedOut = true;
    bool ignitionOn = false;
    // The capture token a prepare handed out, for whom, until when.
    QString captureToken;
    qint64 capturedFor = 0;
    QDateTime captureExpires;
};

struct DemoOnlineSubmission
{
    qint64 id = 0;
    qint64 assetId = 0;
    QString token;
    QJsonObject receipt;
};

// The platform's online pre-start API under "/api/v1/prestart/online/" and
// its live status socket: a state machine per asset (prepare, submit with a
// capture token, ignition, sign-out, resend), submissions idempotent by
// "client_uuid", the caller's current session. Reached as
// DemoState::feature<DemoOnlinePrestart>().
struct DemoOnlinePrestart
{
    // --- Switches for tests ---
    // Route ("prepare", "submit", "lookup", "signout", "resend", "current",
    // "pin") -> statuses its next requests answer instead, one each.
    QHash<QString, QList<int>> failNext;
    // Routes that hold their reply this long.
    QSet<QString> stalled;
    std::chrono::milliseconds stallFor = std::chrono::seconds(40);
    // Routes that act, then drop the connection instead of replying.
    QSet<QString> dropReply;
    // Routes that answer 200 with a list, not an object.
    QSet<QString> listReply;
    // "current-session/" answers this status (404: an older platform; 401).
    std::optional<int> currentSessionStatus;
    // The socket's upgrade is refused with this status.
    std::optional<int> refuseUpgrade;
    // The socket closes with 4403 once open.
    bool close4403 = false;
    // The socket sends nothing.
    bool silent = false;
    // The socket's states name another session.
    bool otherSession = false;
    // The socket sends one frame that is not JSON first.
    bool nonJsonFrame = false;
    // States say they were observed this long ago.
    std::chrono::seconds statesOffBy {0};
    // The next mobilise fails with COMMAND_FAILED.
    bool commandFails = false;
    // Preparations name the account they were made for (an older platform
    // does not).
    bool preparationsNameAccount = true;
    std::chrono::milliseconds stateInterval = std::chrono::seconds(20);
    // The ignition comes on by itself this long after a session starts
    // (none: only ignitionOn() turns it on).
    std::optional<std::chrono::milliseconds> autoIgnition = std::chrono::seconds(6);

    // --- What happened ---
    QHash<qint64, DemoOnlineAsset> assets;
    QHash<QString, DemoOnlineSubmission> submissions;
    QHash<QString, int> requests;
    QList<QJsonObject> submittedBodies;
    // The same bodies as they arrived.
    QList<QByteArray> submittedTexts;
    // The headers of the last request of each route, names in lower case.
    QHash<QString, QList<QPair<QByteArray, QByteArray>>> lastHeaders;
    int upgrades = 0;
    qint64 nextHistoryId = 8001;
    qint64 nextAnswerId = 95001;
    bool seeded = false;

    struct Stream
    {
        qint64 assetId = 0;
        QPointer<QWebSocket> socket;
    };
    QList<Stream> streams;

    // The asset's state as the platform sends it.
    QJsonObject stateJson(qint64 assetId) const;
    // Sends the asset's state to every socket that follows it.
    void push(qint64 assetId);
    // The asset's tracker reports the ignition on.
    void ignitionOn(qint64 assetId);
    // Another operator signs in to the asset.
    void occupy(qint64 assetId, qint64 operatorId, const QString &operatorName);
};

void registerOnlinePrestartRoutes(Router &router, DemoState &state);
