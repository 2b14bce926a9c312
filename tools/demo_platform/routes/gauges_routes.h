#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWebSocket>

#include <chrono>

class DemoState;
class Router;

// Switches and stored layouts of the gauge layout endpoints and the live
// CAN stream, reached as DemoState::feature<DemoGauges>().
//
// Layouts are kept per tier: a user's own per asset (as the delta the
// client sends), a user's default, an asset's shared layout and a client's
// default. The manager may write an asset's shared layout, only the admin a
// client's default; a write the account may not make answers 403.
struct DemoGauges
{
    // Every layout route answers 500.
    bool fail = false;
    // The document's resolved "order" is not a list.
    bool badOrder = false;
    // Saves and resets answer {"ok": false}.
    bool refuseWrites = false;
    QSet<qint64> sharedWriters {101, 1};
    QSet<qint64> clientWriters {1};
    // Stored tiers by key: "user:<uid>:asset:<id>", "user:<uid>",
    // "asset:<id>", "client:<id>".
    QHash<QString, QJsonObject> tiers;
    // The write bodies received, in order.
    QList<QJsonObject> writes;

    // The stream's upgrade is refused with 403, or with 401 as for a
    // signed-out session.
    bool refuseStream = false;
    bool expireStream = false;
    // An opened stream closes after its first message, or sends nothing.
    bool dropStream = false;
    bool stallStream = false;
    // Between the messages of an open stream; zero sends only what tests
    // push.
    std::chrono::milliseconds streamInterval {3000};
    int streamUpgrades = 0;

    // Sends `message` to every open stream of `assetId`.
    void push(const QString &assetId, const QJsonObject &message);
    int openStreams(const QString &assetId) const;

    struct Stream
    {
        QString assetId;
        QPointer<QWebSocket> socket;
    };
    QList<Stream> streams;
};

// "/gauges/layout/", "/gauges/layout/save/", "/gauges/layout/reset/" and
// the live CAN stream "/ws/asset-view/canbus-stream/<id>/".
void registerGaugesRoutes(Router &router, DemoState &state);
