#pragma once

#include "app/asset_control/records/asset_control_exception.h"
#include "toolkit/foundation/live_stream_rules.h"
#include "toolkit/widgets/notifier.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;
class LiveMapSocket;

// Why a refresh is asked for, in priority order.
enum class AssetControlLiveRefreshReason {
    structureChanged,
    resumed,
    periodic,
};

// Whether a change-stream message reports a change of the hierarchy or of
// an asset: an "entity" and "action" it knows, an id from 1 to 2147483647,
// and "ancestors" of client, customer and site ids.
bool isAssetControlStructureChange(const QJsonObject &message);
// The live updates' clock: the feed, the coalescing of signals and the
// reconnect schedule.
struct AssetControlLiveTiming
{
    std::chrono::milliseconds feed = std::chrono::seconds(30);
    std::chrono::milliseconds coalesce = std::chrono::milliseconds(300);
    // The rule of every live stream (liveStreamReconnectDelay).
    std::function<std::chrono::milliseconds(int failures)> reconnectDelay
        = [](int failures) { return liveStreamReconnectDelay(failures); };
    // A change stream open this long has worked, message or not.
    std::chrono::milliseconds stableStream = std::chrono::seconds(60);
};

// Keeps an open asset-control screen current: a refresh every 30 s, one on
// each change the platform's change stream reports, and one when the
// screen resumes or the stream comes back after a gap. Signals within
// 300 ms make one refresh, with the most urgent reason, and one refresh
// runs at a time. The account is checked around every refresh and
// connection; a session or account failure pauses it and goes to the
// failure callback once. The stream reconnects with the back-off of every
// live stream, which starts again only once a connection has carried a
// message or stayed open a while: each reconnection after a gap refreshes
// the screen. Listeners hear when `connected()` changes.
class AssetControlLiveUpdates : public ChangeNotifier
{
    Q_OBJECT

public:
    using AccountCheck = std::function<QCoro::Task<void>()>;
    using Refresh = std::function<QCoro::Task<void>(AssetControlLiveRefreshReason)>;
    using Failure = std::function<void(const AssetControlException &)>;

    using Timing = AssetControlLiveTiming;

    // The platform client is borrowed; it must outlive this object's use.
    AssetControlLiveUpdates(LiveMapApi *api, AccountCheck verifyAccount, Refresh refresh,
                            Failure onFailure, Timing timing = {}, QObject *parent = nullptr);
    ~AssetControlLiveUpdates() override;

    // Nothing while running or once disposed; completes when the first
    // connection attempt has ended.
    QCoro::Task<void> start(bool resumed = false);
    void pause();
    void dispose();
    bool connected() const { return m_connected; }
    bool running() const { return m_running; }

private:
    static QCoro::Task<void> _open(QPointer<AssetControlLiveUpdates> self, quint64 generation);
    static QCoro::Task<void> _failed(QPointer<AssetControlLiveUpdates> self, quint64 generation,
                                     quint64 attempt, std::exception_ptr error);
    static QCoro::Task<void> _flush(QPointer<AssetControlLiveUpdates> self);
    static QCoro::Task<std::optional<AssetControlException>>
    _verifiedFailure(QPointer<AssetControlLiveUpdates> self, std::exception_ptr error);
    bool _runCurrent(quint64 generation) const;
    void _queueRefresh(AssetControlLiveRefreshReason reason);
    void _startCoalescing();
    void _stopForAccount(const AssetControlException &error);
    void _closeConnection();
    void _setConnected(bool connected);
    void _watch(quint64 generation, quint64 attempt);

    QPointer<LiveMapApi> m_api;
    AccountCheck m_verifyAccount;
    Refresh m_refresh;
    Failure m_onFailure;
    Timing m_timing;

    bool m_running = false;
    bool m_disposed = false;
    bool m_connected = false;
    bool m_refreshing = false;
    bool m_connectedBefore = false;
    quint64 m_generation = 0;
    quint64 m_attempt = 0;
    LiveStreamBackoff m_backoff;
    std::unique_ptr<LiveMapSocket> m_socket;
    QMetaObject::Connection m_messages;
    QMetaObject::Connection m_errors;
    QMetaObject::Connection m_closed;
    std::unique_ptr<QTimer> m_periodic;
    std::unique_ptr<QTimer> m_coalescing;
    std::unique_ptr<QTimer> m_reconnect;
    // Sockets closed so far that may still be closing.
    QList<QPointer<LiveMapSocket>> m_closing;
    std::optional<AssetControlLiveRefreshReason> m_pending;
};
