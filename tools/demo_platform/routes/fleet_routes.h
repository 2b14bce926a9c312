#pragma once

#include "tools/demo_platform/routes/benchmark_fleet.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class DemoState;
class QWebSocket;
struct DemoAccount;

// A reply a test wants a route to give, whatever the fixture holds.
struct DemoCannedReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

// A client of the fixture fleet.
struct DemoFleetClient
{
    QString id;
    QString name;
};

// The fixture fleet's clients in fleet order; the asset at `index` belongs
// to the client at `index` % 3.
const QList<DemoFleetClient> &demoFleetClients();
// The id and the name of the fixture fleet's asset at `index` (its id less
// DemoFleet::kFirstAssetId), whatever the fleet's size.
QString demoFleetAssetId(int index);
QString demoFleetAssetName(int index);

// Maintenance serves the fleet's first kDemoMaintainedClients clients, each
// with its first kDemoMaintainedAssets assets.
inline constexpr int kDemoMaintainedClients = 2;
inline constexpr int kDemoMaintainedAssets = 12;
// Whether the service of the asset at `index` is overdue: three maintained
// assets of each maintained client, which the fleet reports as
// "service_due" and maintenance gives an overdue rule, so that the
// dashboard, the bell and maintenance count the same assets.
bool demoFleetServiceOverdue(int index);

// An asset's meters as they read now, the same on every page and endpoint
// that shows one: engine hours for a machine whose engine reports them, the
// odometer for an asset with a tracker.
struct DemoFleetMeters
{
    std::optional<double> engineHours;
    std::optional<double> odometerKm;
};
DemoFleetMeters demoFleetMeters(int index);

// The demo platform's fleet: a few hundred assets over three clients, made
// from code (the same fleet on every run, timed relative to when it was
// made), the live stream's connections, and the switches tests flip.
// Reached as DemoState::feature<DemoFleet>().
class DemoFleet
{
public:
    static constexpr int kAssetCount = 300;
    static constexpr int kFirstAssetId = 1001;
    // The ordinary fixture user sees this client and may search for
    // kSearchableClientId; the superuser sees every client.
    static inline const QString kManagerClientId = QStringLiteral("11");
    static inline const QString kSearchableClientId = QStringLiteral("12");

    // Starts automatic stream updates every second.
    DemoFleet();
    ~DemoFleet();
    DemoFleet(const DemoFleet &) = delete;
    DemoFleet &operator=(const DemoFleet &) = delete;

    // Makes the fleet anew with `assetCount` assets (benchmarks take
    // thousands), the first kAssetCount of them as before unless `spread`
    // moves them.
    void regenerate(int assetCount, DemoFleetSpread spread = DemoFleetSpread::Depots);

    const QList<DemoFleetClient> &clients() const { return m_clients; }
    // When the fleet was made: the moment its reports and meters read as
    // they stand.
    QDateTime madeAt() const { return m_madeAt; }
    std::optional<DemoFleetClient> client(const QString &id) const;
    // Asset ids in fleet order.
    const QStringList &assetIds() const { return m_order; }
    // The asset's platform JSON, or an empty object.
    QJsonObject asset(const QString &id) const { return m_assets.value(id); }
    QString clientOf(const QString &assetId) const;
    // Replaces members of one asset, as a platform-side change would.
    void updateAsset(const QString &id, const QJsonObject &members);
    // The assets of these clients, in fleet order.
    QStringList assetsOf(const QStringList &clientIds) const;

    // The clients an account sees without asking and the ones it may open.
    QStringList homeClients(const DemoAccount &account) const;
    bool mayView(const DemoAccount &account, const QString &clientId) const;
    // Every client the account may open, in fleet order.
    QStringList visibleClients(const DemoAccount &account) const;

    // A superuser's client choice per session key, for the stream and for
    // requests without a client header.
    QHash<QString, QString> chosenClients;

    // --- Switches for tests ---
    // Route path -> status that route answers instead (429 with
    // "Retry-After: 7"; 401 as the platform's session expiry).
    QHash<QString, int> failures;
    // Route path -> how long that route waits before it answers.
    QHash<QString, std::chrono::milliseconds> delays;
    // Route path -> the reply that route gives once the request has passed
    // the platform's checks.
    QHash<QString, DemoCannedReply> cannedReplies;
    // The stream's upgrade is refused with this status.
    std::optional<int> streamRefusal;
    // The stream's upgrade is accepted and the connection cut at once, as a
    // balancer in front of a platform that is down does.
    bool dropStreamsOnUpgrade = false;
    // Beacon pages hold at most this many tools, whatever the limit asked.
    int beaconPageSize = 100;
    // Beacon pages name their own offset as the next one.
    bool repeatBeaconOffset = false;
    // Favourites replies carry this "refresh_interval_seconds".
    std::optional<int> favouritesRefreshSeconds;

    // Automatic stream updates: every `interval`, `assetsPerPush` assets of
    // each stream's scope move on. Zero stops them (tests push by hand).
    void setPushInterval(std::chrono::milliseconds interval, int assetsPerPush = 5);
    // Sends one message (an object of asset id -> partial asset) to every
    // open stream, and applies it to the fleet.
    void pushToStreams(const QJsonObject &message);
    // Sends a text frame as it is (for frames that are not JSON objects).
    void sendRawToStreams(const QByteArray &frame);
    // Cuts every open stream without a closing handshake.
    void dropStreams();
    int openStreamCount() const;

    // Requests each route has received, and answered after its checks, by
    // route path.
    QHash<QString, int> requestArrivals;
    QHash<QString, int> requestCounts;
    // The bodies of the favourites requests, in order.
    QList<QJsonObject> favouritesRequests;

    // For the routes.
    struct Stream
    {
        QPointer<QWebSocket> socket;
        QStringList scope;
    };
    void addStream(QWebSocket *socket, QStringList scopeClients);

private:
    QJsonObject movedLocation(const QString &id) const;
    void pushTick();
    void generate(int assetCount);
    // Keeps m_moving in step with the asset's last report.
    void noteMovement(const QString &id);

    QList<DemoFleetClient> m_clients;
    QStringList m_order;
    QHash<QString, QJsonObject> m_assets;
    // The assets whose last report is on the move: what the stream moves on.
    QStringList m_moving;
    QSet<QString> m_movingIds;
    QList<Stream> m_streams;
    QDateTime m_madeAt;
    int m_assetsPerPush = 5;
    int m_pushCursor = 0;
    int m_tick = 0;
    std::unique_ptr<QTimer> m_pushTimer;
    DemoFleetSpread m_spread = DemoFleetSpread::Depots;
};
