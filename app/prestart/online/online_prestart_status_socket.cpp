/*
 * Opens the live pre-start status socket for one asset and returns a wrapper that turns its frames
 * into signals. connectOf gathers the headers, wraps the QWebSocket in a LiveStatusSocket before
 * opening it, and waits on an Opening, which settles once as connected or failed. Frames are
 * queued and emitted from the event loop, and the stream's end is told after them. The wrapper
 * owns the socket, so deleting it, or a throw during the opening, drops the connection.
 */
#include "app/prestart/online/online_prestart_api_p.h"
#include "toolkit/foundation/live_stream_rules.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include <qcoro/qcorosignal.h>

using namespace online_prestart_api;

namespace {

// The live status socket over one QWebSocket. Frames become messages
// through the event loop, so that a listener may delete the socket.
class LiveStatusSocket : public OnlinePrestartSocket
{
    Q_OBJECT

public:
    LiveStatusSocket(std::unique_ptr<QWebSocket> socket, std::chrono::milliseconds ping)
        : m_socket(std::move(socket))
    {
        limitLiveStreamMessages(*m_socket);
        QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, this,
                         [this](const QString &text) { deliver(text.toUtf8()); });
        QObject::connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this,
                         [this](const QByteArray &bytes) { deliver(bytes); });
        QObject::connect(m_socket.get(), &QWebSocket::disconnected, this, [this] { finish(); });
        m_ping.setInterval(ping);
        QObject::connect(&m_ping, &QTimer::timeout, this, [this] { m_socket->ping(); });
    }

    QWebSocket *webSocket() const { return m_socket.get(); }
    void opened() { m_ping.start(); }

    ~LiveStatusSocket() override
    {
        // abort() can emit disconnected at once, which would run finish() on an object being
        // destroyed, so the connections are cut first.
        m_socket->disconnect(this);
        m_socket->abort();
    }

    void close() override
    {
        m_ping.stop();
        // Frames that still arrive during the closing handshake are dropped by deliver(); finish()
        // reports the end once the socket has disconnected.
        m_done = true;
        m_socket->close();
    }

    std::optional<int> closeCode() const override
    {
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            return std::nullopt;
        return int(m_socket->closeCode());
    }

private:
    void deliver(const QByteArray &utf8)
    {

        if (m_done)
            return;
        const std::optional<QJsonObject> object = objectOf(utf8);
        if (!object) {
            // One unreadable frame ends the stream: later frames are ignored, while messages
            // already pending still go out before failed.
            m_done = true;
            m_ping.stop();
            m_last = Last::failed;
            flushSoon();
            return;
        }
        m_pending.append(*object);
        flushSoon();
    }

    // Messages wait for their first listener, so that none is lost between
    // the opening and the subscription.
    void connectNotify(const QMetaMethod &signal) override
    {
        if (signal == QMetaMethod::fromSignal(&OnlinePrestartSocket::message))
            flushSoon();
    }

    void flushSoon()
    {
        // With this as the context, Qt drops the queued call if the object is deleted first.
        // Several calls may be queued; the first drains the list and the others find nothing left
        // to send.
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
    }

    void flush()
    {
        // Without a message listener even the end is held back; connectNotify() queues another
        // flush when one subscribes.
        if (!isSignalConnected(QMetaMethod::fromSignal(&OnlinePrestartSocket::message)))
            return;
        // A slot may delete this object during an emit, so self is tested before members are read
        // again.
        QPointer<LiveStatusSocket> self(this);
        while (self && !m_pending.isEmpty())
            Q_EMIT message(m_pending.takeFirst());
        if (!self || m_last == Last::none || m_lastSent)
            return;
        // Set before the emit, since the slot may delete this object, and a later flush must not
        // tell the end twice.
        m_lastSent = true;
        if (m_last == Last::failed)
            Q_EMIT failed(QStringLiteral("Unreadable live status frame."));
        else
            Q_EMIT ended();
    }

    void finish()
    {
        m_ping.stop();
        m_done = true;
        // A failure already noted wins over the disconnect that follows it.
        if (m_last == Last::none)
            m_last = Last::ended;
        flushSoon();
    }

    std::unique_ptr<QWebSocket> m_socket;
    QList<QJsonObject> m_pending;
    QTimer m_ping;
    bool m_done = false;
    // How the stream ended, told once after its messages.
    enum class Last { none, failed, ended };
    Last m_last = Last::none;
    bool m_lastSent = false;
};

// One opening of the socket, bounded in time.
class Opening : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { pending, connected, failed };

    Opening(QWebSocket *socket, std::chrono::milliseconds limit)
    {
        QObject::connect(socket, &QWebSocket::connected, this,
                         [this] { settle(Outcome::connected); });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this, socket] {
                             // Stored before settling, because settling wakes connectOf, whose
                             // refusedStatus() call reads this text.
                             m_error = socket->errorString();
                             settle(Outcome::failed);
                         });
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { settle(Outcome::failed); });
        // The limit runs from construction, before open() is called, so it covers the whole
        // handshake.
        m_timer.start(limit);
    }

    Outcome outcome() const { return m_outcome; }
    // The HTTP status of a refused upgrade, which Qt only names in its text.
    std::optional<int> refusedStatus() const
    {
        static const QRegularExpression status(QStringLiteral("status code: (\\d{3})"));
        const QRegularExpressionMatch match = status.match(m_error);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).toInt();
    }

Q_SIGNALS:
    void settled();

private:
    void settle(Outcome outcome)
    {
        // The first outcome stands: an error after the timeout neither changes it nor emits
        // settled again.
        if (m_outcome != Outcome::pending)
            return;
        m_outcome = outcome;
        m_timer.stop();
        Q_EMIT settled();
    }

    QTimer m_timer;
    Outcome m_outcome = Outcome::pending;
    QString m_error;
};

QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> connectOf(std::shared_ptr<Core> core,
                                                             qint64 assetId, QJsonObject identity)
{
    checkAsset(assetId);
    checkIdentity(identity, false);
    Headers headers = co_await authenticating(core);
    headers = merged(headers, co_await personHeaders(core, identity));
    if (!userMode(identity))
        headers = merged(headers, {{"X-Prestart-Operator", operatorId(identity).toLatin1()}});
    // The absolute path replaces any path of the origin but keeps its host and port; asset 42
    // gives /ws/prestart/online/asset/42/.
    QUrl url
        = core->origin.resolved(QUrl(QStringLiteral("/ws/prestart/online/asset/%1/").arg(assetId)));
    url.setScheme(QStringLiteral("wss"));
    // Wrapped before it opens: a frame sent at once is kept, not lost.
    auto live = std::make_unique<LiveStatusSocket>(
        std::make_unique<QWebSocket>(QString::fromLatin1(core->originHeader)),
        core->timeouts.socketPing);
    QWebSocket *socket = live->webSocket();
    auto opening = std::make_shared<Opening>(socket, core->timeouts.socketOpen);
    socket->open(networkRequest(url, headers));
    // open() may already have settled it, and awaiting a signal that has passed would never
    // resume.
    if (opening->outcome() == Opening::Outcome::pending)
        co_await qCoro(opening.get(), &Opening::settled);
    // The core may have been closed during the wait, so even a good connection is given up.
    if (core->closed) {
        socket->abort();
        fail(kClosed);
    }
    if (opening->outcome() != Opening::Outcome::connected) {
        socket->abort();
        const std::optional<int> status = opening->refusedStatus();
        // An empty status, as after a timeout, equals neither number and takes the general error
        // below.
        if (status == 401 || status == 403)
            throw OnlinePrestartException(
                QStringLiteral("The platform refused the live pre-start status."), status);
        throw OnlinePrestartException(QStringLiteral("Could not connect to live pre-start status."),
                                      std::nullopt, std::nullopt, false, true);
    }
    socket->disconnect(opening.get());
    live->opened();
    co_return live;
}

} // namespace

QCoro::Task<std::unique_ptr<OnlinePrestartSocket>>
OnlinePrestartApi::connect(qint64 assetId, QJsonObject identity) const
{
    return connectOf(m_core, assetId, std::move(identity));
}

#include "online_prestart_status_socket.moc"
