#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

class QWebSocket;

// What the fleet panel's watchlist readings and the native asset-control
// endpoints ("/native-asset-control/", the statistics pages and the change
// socket) remember, and the switches tests flip. Every asset-control reply
// is an envelope ("version", "website_user_id"). Reached as
// DemoState::feature<DemoAssetControl>().
class DemoAssetControl
{
public:
    static inline const QString kWatchlistFacts
        = QStringLiteral("/map-view/native-watchlist-facts/");
    static inline const QString kBootstrap = QStringLiteral("/native-asset-control/bootstrap/");
    static inline const QString kSummary = QStringLiteral("/native-asset-control/summary/");
    static inline const QString kCategories = QStringLiteral("/native-asset-control/categories/");
    static inline const QString kAssets = QStringLiteral("/native-asset-control/assets/");
    static inline const QString kAssetDetail = QStringLiteral("/native-asset-control/assets/<id>/");
    static inline const QString kAssetEditor
        = QStringLiteral("/native-asset-control/assets/<id>/edit/");
    static inline const QString kChanges
        = QStringLiteral("/native-asset-control/assets/<id>/changes/");
    static inline const QString kDeviceLog
        = QStringLiteral("/native-asset-control/assets/<id>/device-log/");
    static inline const QString kCreate = QStringLiteral("/native-asset-control/create/");
    static inline const QString kBulkOptions
        = QStringLiteral("/native-asset-control/bulk-options/");
    static inline const QString kBulk = QStringLiteral("/native-asset-control/bulk/");
    static inline const QString kStats = QStringLiteral("/asset-control-2/assets/stats/");
    static inline const QString kStatsTile = QStringLiteral("/asset-control-2/assets/stats/tile/");
    static inline const QString kDriverEmail
        = QStringLiteral("/asset-control-2/assets/stats/driver-behaviour-email/");
    static inline const QString kSpeedingEmail
        = QStringLiteral("/asset-control-2/assets/stats/speeding-email/");
    static inline const QString kChangeSocket = QStringLiteral("/ws/asset-control-2/nav/");

    DemoAssetControl() = default;
    ~DemoAssetControl();
    DemoAssetControl(const DemoAssetControl &) = delete;
    DemoAssetControl &operator=(const DemoAssetControl &) = delete;

    // --- Switches for tests ---
    // Route path (the pattern) -> the status that route answers instead.
    QHash<QString, int> failures;
    // Route path -> a body that route answers with (status 200) once the
    // request has passed the platform's checks.
    QHash<QString, QByteArray> cannedReplies;
    // Route path -> how long that route waits before it answers.
    QHash<QString, std::chrono::milliseconds> stalls;
    // The envelope's "version", and another "website_user_id" than the
    // session's.
    int envelopeVersion = 1;
    std::optional<QString> envelopeUser;
    // The hierarchy reads refuse the visibility keys with 400, as a platform
    // without the filter does, and announce no filter.
    bool refuseVisibilityKeys = false;
    // Asset and device-log pages name the cursor they were asked with as
    // the next one.
    bool repeatCursor = false;
    // Asset pages after the second name the first page's cursor again.
    bool cycleCursor = false;
    // Each asset page after the first starts with the last asset of the
    // page before.
    bool overlapPages = false;
    // The bootstrap carries no asset counts, so counts need the whole list.
    bool withoutScopeCounts = false;
    // The readings replies' freshness window.
    int freshnessMinutes = 15;
    // Assets whose categories, site and state the account may not change.
    QSet<QString> readOnlyAssets;
    // Assets whose detail offers no settings page.
    QSet<QString> withoutSettings;
    // How many more loads the preparing statistics tile answers "still
    // preparing" before it is ready.
    int preparingTileLoads = 1;

    // --- What the platform saw and holds ---
    // Requests each asset-control route received, by route path.
    QHash<QString, int> requestCounts;
    // The bodies of the readings requests, in order, with the client header
    // each carried ("" without one).
    QList<QPair<QString, QJsonObject>> watchlistRequests;
    // Asset id -> its revision number (1 until written).
    QHash<QString, int> revisions;
    // Asset id -> its lifecycle ("active", "activation_ready",
    // "deactivated") once written; before that the fixture's.
    QHash<QString, QString> lifecycles;
    // Asset id -> fields a write changed ("reference", "installed", ...).
    QHash<QString, QJsonObject> edits;
    // Assets created through asset control, in order, with their record.
    QList<QJsonObject> createdAssets;
    // The bodies of the bulk writes and of the e-mail reports, in order.
    QList<QJsonObject> bulkWrites;
    QList<QJsonObject> reportEmails;
    // Change-log entries the writes added, newest last, by asset id.
    QHash<QString, QList<QJsonObject>> changeEntries;

    // The change socket: every write pushes one structure change.
    void addSocket(QWebSocket *socket);
    void push(const QJsonObject &change);
    // A text frame that is not a JSON object.
    void sendGarbageFrame();
    void dropSockets();
    int openSocketCount() const;

private:
    QList<QPointer<QWebSocket>> m_sockets;
};

// The fleet panel's tests name the same switches.
using DemoFleetPanel = DemoAssetControl;

// An asset-control row of a fixture asset, as the assets, bulk and detail
// replies give it.
class DemoState;
QJsonObject demoAssetControlRow(DemoState &state, const QString &assetId);
// `body` inside the envelope of the account `websiteUserId`.
QJsonObject demoAssetControlEnvelope(qint64 websiteUserId, QJsonObject body);
