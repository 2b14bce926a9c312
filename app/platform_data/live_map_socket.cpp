#include "app/platform_data/live_map_socket.h"

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_live_update.h"
#include "toolkit/foundation/live_stream_rules.h"
#include "toolkit/foundation/timed_wait.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMutex>
#include <QNetworkRequest>
#include <QStringEncoder>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <qcoro/qcorosignal.h>

#include <simdjson.h>

#include <utility>
#include <vector>

namespace {

constexpr auto kCloseLimit = std::chrono::seconds(5);

const QString kNotUtf8 = QStringLiteral("Live map message is not valid UTF-8.");
const QString kNotJson = QStringLiteral("Live map message is not valid JSON.");
const QString kNotObject = QStringLiteral("Unexpected live map message.");

const QString kStreamLost = QStringLiteral("Live connection lost. Reconnecting…");

enum class HandshakeOutcome { Pending, Connected, TimedOut, SocketError, Refused, OtherError };

class SocketWorker;

// The threads of every socket that has not ended. A socket whose close is
// still under way when the application ends is never let go (no event loop
// is left to finish its close), and its thread, running on into the
// process's exit, would use the TLS library while the exit tears it down.
// The application's end stops them all first.
class SocketThreads
{
public:
    // Never destroyed: a socket still waited for at the exit lives on in its
    // coroutine to the end, and a socket let go from another static's
    // destructor still finds the list.
    static SocketThreads &instance()
    {
        static auto *threads = new SocketThreads;
        return *threads;
    }

    void add(QThread *thread)
    {
        const QMutexLocker locked(&m_mutex);
        m_threads.push_back(thread);
        if (std::exchange(m_stopsAtTheEnd, true))
            return;
        qAddPostRoutine(detail::stopLiveMapSocketThreads);
    }

    void remove(QThread *thread)
    {
        const QMutexLocker locked(&m_mutex);
        std::erase(m_threads, thread);
    }

    void stopAll()
    {
        const QMutexLocker locked(&m_mutex);
        // The application runs its end routines once: a later one must
        // register again.
        m_stopsAtTheEnd = false;
        for (QThread *thread : m_threads)
            thread->quit();
        for (QThread *thread : m_threads)
            thread->wait();
    }

private:
    QMutex m_mutex;
    std::vector<QThread *> m_threads;
    bool m_stopsAtTheEnd = false;
};

// A platform stream's socket as its owner holds it. The WebSocket, its TLS,
// its watch and the decode of its messages run on a thread of the socket's
// own, which feeds the stream; the stream's listener runs on the owner's. A
// window that follows a busy stream keeps its own thread for itself.
class NativeMapSocket final : public LiveMapSocket
{
    Q_OBJECT

public:
    NativeMapSocket(QString origin, detail::LiveSocketTimings timings);
    ~NativeMapSocket() override;

    // Starts the handshake; settled() tells when outcome() is known.
    void open(QNetworkRequest request);
    HandshakeOutcome outcome() const { return m_outcome; }
    const QString &errorString() const { return m_errorString; }

    LiveMapMessageStream &messages() override { return *m_messages; }
    QCoro::Task<void> close() override;

    // What the worker reports, delivered on the owner's thread.
    void settle(HandshakeOutcome outcome, const QString &errorString);
    void reportClosed() { Q_EMIT closed(); }

Q_SIGNALS:
    void settled();
    // The WebSocket is closed (for a close() in progress).
    void closed();

private:
    LiveMapMessageStream *m_messages;
    QThread m_thread;
    // Lives on m_thread and ends with it.
    SocketWorker *m_worker;
    HandshakeOutcome m_outcome = HandshakeOutcome::Pending;
    QString m_errorString;
};

// The outcome of one WebSocket handshake, bounded in time.
class Handshake : public QObject
{
    Q_OBJECT

public:
    Handshake(QWebSocket *socket, std::chrono::milliseconds limit)
    {
        connect(socket, &QWebSocket::connected, this,
                [this] { settle(HandshakeOutcome::Connected); });
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this, socket](QAbstractSocket::SocketError error) {
                    m_errorString = socket->errorString();
                    settle(classify(error, m_errorString));
                });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { settle(HandshakeOutcome::TimedOut); });
        m_timer.start(limit);
    }

    HandshakeOutcome outcome() const { return m_outcome; }
    const QString &errorString() const { return m_errorString; }

Q_SIGNALS:
    void settled();

private:
    static HandshakeOutcome classify(QAbstractSocket::SocketError error, const QString &text)
    {
        // Qt reports a refused or malformed upgrade (an HTTP status other
        // than 101, a wrong accept key) as a refused connection; only the
        // text, which names its handshake routine, tells it apart.
        if (text.contains(QLatin1String("processHandshake")))
            return HandshakeOutcome::Refused;
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::RemoteHostClosedError:
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::NetworkError:
        case QAbstractSocket::SocketTimeoutError:
            return HandshakeOutcome::SocketError;
        default:
            return HandshakeOutcome::OtherError;
        }
    }

    void settle(HandshakeOutcome outcome)
    {
        if (m_outcome != HandshakeOutcome::Pending)
            return;
        m_outcome = outcome;
        m_timer.stop();
        Q_EMIT settled();
    }

    QTimer m_timer;
    HandshakeOutcome m_outcome = HandshakeOutcome::Pending;
    QString m_errorString;
};

// The socket's thread's side. Made on the owner's thread and moved to the
// socket's; whatever it makes, it makes there, and all of it ends there
// with the thread. The owner and its stream outlive the thread.
class SocketWorker final : public QObject
{
public:
    SocketWorker(NativeMapSocket *owner, QString origin, const detail::LiveSocketTimings &timings,
                 LiveMapMessageStream *messages)
        : m_owner(owner)
        , m_messages(messages)
        , m_origin(std::move(origin))
        , m_timings(timings)
    { }

    void open(const QNetworkRequest &request)
    {
        m_socket = new QWebSocket(m_origin, QWebSocketProtocol::VersionLatest, this);
        limitLiveStreamMessages(*m_socket);
        // Watched before it opens: the frames that come with its handshake
        // reach the stream too.
        watchMessages();
        watchConnection();
        m_handshake = std::make_unique<Handshake>(m_socket, m_timings.handshake);
        connect(m_handshake.get(), &Handshake::settled, this, &SocketWorker::handshakeSettled);
        m_socket->open(request);
    }

    void close()
    {
        if (!m_socket || m_socket->state() == QAbstractSocket::UnconnectedState) {
            reportClosed();
            return;
        }
        // Reported once the socket is disconnected.
        m_socket->close();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            return;
        // A peer that never answers the close frame is cut off.
        QTimer::singleShot(kCloseLimit, m_socket, [this] {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                return;
            m_socket->abort();
            reportClosed();
        });
    }

private:
    void watchMessages()
    {
        connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            deliver([this, &text] { return m_decoder.decodeText(text); });
        });
        connect(m_socket, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray &bytes) {
                    deliver([this, &bytes] { return m_decoder.decode(bytes, false); });
                });
        // A stream that falls behind is cut: what it would have said is
        // loaded again with the next connection. It says so from inside the
        // socket's own signal, which the abort waits for.
        connect(m_messages, &LiveMapMessageStream::overflowed, m_socket, &QWebSocket::abort,
                Qt::QueuedConnection);
    }

    void watchConnection()
    {
        connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    m_messages->addError(
                        std::make_exception_ptr(LiveMapSocketException(kStreamLost)));
                });
        // A connection that went half-open (a sleeping laptop, a dropped
        // route) sends nothing and reports nothing: pings ask for an answer,
        // and a silence longer than `timings.silence` ends it.
        m_ping = new QTimer(this);
        m_ping->setInterval(m_timings.ping);
        connect(m_ping, &QTimer::timeout, m_socket, [this] { m_socket->ping(); });
        m_silence = new QTimer(this);
        m_silence->setSingleShot(true);
        m_silence->setInterval(m_timings.silence);
        connect(m_silence, &QTimer::timeout, this, [this] {
            m_messages->addError(std::make_exception_ptr(LiveMapException(kStreamLost)));
            m_socket->abort();
        });
        connect(m_socket, &QWebSocket::pong, m_silence, qOverload<>(&QTimer::start));
        connect(m_socket, &QWebSocket::disconnected, this, [this] {
            m_messages->finish();
            m_ping->stop();
            m_silence->stop();
            reportClosed();
        });
    }

    void handshakeSettled()
    {
        const HandshakeOutcome outcome = m_handshake->outcome();
        m_socket->disconnect(m_handshake.get());
        if (outcome == HandshakeOutcome::Connected) {
            // The stream is watched from now on.
            m_ping->start();
            m_silence->start();
        } else if (outcome == HandshakeOutcome::TimedOut) {
            // A late handshake never reaches anyone: the attempt is cut here.
            m_socket->abort();
        }
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner, outcome, text = m_handshake->errorString()] {
                owner->settle(outcome, text);
            },
            Qt::QueuedConnection);
    }

    void reportClosed()
    {
        QMetaObject::invokeMethod(m_owner, &NativeMapSocket::reportClosed, Qt::QueuedConnection);
    }

    template<class Decode> void deliver(Decode &&decode)
    {
        if (m_silence->isActive())
            m_silence->start();
        try {
            m_messages->addMessage(decode());
        } catch (const LiveMapFormatException &) {
            m_messages->addError(std::current_exception());
        }
    }

    NativeMapSocket *m_owner;
    LiveMapMessageStream *m_messages;
    QString m_origin;
    detail::LiveSocketTimings m_timings;
    QWebSocket *m_socket = nullptr;
    std::unique_ptr<Handshake> m_handshake;
    QTimer *m_ping = nullptr;
    QTimer *m_silence = nullptr;
    detail::LiveMessageDecoder m_decoder;
};

NativeMapSocket::NativeMapSocket(QString origin, detail::LiveSocketTimings timings)
    : m_messages(new LiveMapMessageStream(this))
    , m_worker(new SocketWorker(this, std::move(origin), timings, m_messages))
{
    m_thread.setObjectName(QStringLiteral("Live stream"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    SocketThreads::instance().add(&m_thread);
}

// The worker and its WebSocket end on their thread, before the stream they
// feed: nothing reaches this socket once it is gone.
NativeMapSocket::~NativeMapSocket()
{
    SocketThreads::instance().remove(&m_thread);
    m_thread.quit();
    m_thread.wait();
}

void NativeMapSocket::open(QNetworkRequest request)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, request = std::move(request)] { worker->open(request); },
        Qt::QueuedConnection);
}

void NativeMapSocket::settle(HandshakeOutcome outcome, const QString &errorString)
{
    m_outcome = outcome;
    m_errorString = errorString;
    Q_EMIT settled();
}

QCoro::Task<void> NativeMapSocket::close()
{
    QMetaObject::invokeMethod(m_worker, &SocketWorker::close, Qt::QueuedConnection);
    // The worker answers within kCloseLimit; the rest is for its queue.
    [[maybe_unused]] const auto closed
        = co_await waitForSignal(this, &NativeMapSocket::closed, kCloseLimit + kCloseLimit);
}

} // namespace

void LiveMapMessageStream::listen(QObject *receiver, MessageHandler onMessage, ErrorHandler onError,
                                  DoneHandler onDone)
{
    const QMutexLocker locked(&m_mutex);
    if (m_listening)
        throw LiveMapStateException(QStringLiteral("The live stream already has a listener."));
    m_listening = true;
    m_receiver = receiver;
    m_onMessage = std::move(onMessage);
    m_onError = std::move(onError);
    m_onDone = std::move(onDone);
    if (!m_pending.isEmpty())
        scheduleDrain();
}

void LiveMapMessageStream::cancel()
{
    QList<Event> dropped;
    {
        const QMutexLocker locked(&m_mutex);
        m_cancelled = true;
        dropped.swap(m_pending);
        m_pendingBytes = 0;
    }
    m_onMessage = {};
    m_onError = {};
    m_onDone = {};
}

void LiveMapMessageStream::hold()
{
    const QMutexLocker locked(&m_mutex);
    m_held = true;
}

void LiveMapMessageStream::release()
{
    {
        const QMutexLocker locked(&m_mutex);
        m_held = false;
        if (!m_listening || m_pending.isEmpty())
            return;
    }
    drain();
}

bool LiveMapMessageStream::isDone() const
{
    const QMutexLocker locked(&m_mutex);
    return m_done;
}

const QByteArray &LiveMapMessage::text() const
{
    static const QByteArray none;
    return m_buffers ? m_buffers->text : none;
}

QJsonObject LiveMapMessage::object() const
{
    return QJsonDocument::fromJson(text()).object();
}

const detail::LiveUpdateEntries *LiveMapMessage::updates() const
{
    return m_buffers ? &m_buffers->updates : nullptr;
}

void LiveMapMessageStream::addMessage(LiveMapMessage message)
{
    push(std::move(message));
}

void LiveMapMessageStream::addError(std::exception_ptr error)
{
    push(std::move(error));
}

void LiveMapMessageStream::finish()
{
    push(std::monostate());
}

void LiveMapMessageStream::push(Event event)
{
    QMutexLocker locked(&m_mutex);
    if (m_cancelled || m_done)
        return;
    if (const auto *message = std::get_if<LiveMapMessage>(&event)) {
        m_pendingBytes += message->text().size();
        if (m_pending.size() >= kMaxPendingEvents || m_pendingBytes > kMaxPendingBytes) {
            overflow();
            locked.unlock();
            Q_EMIT overflowed();
            return;
        }
    }
    const bool waits = m_held && std::holds_alternative<LiveMapMessage>(event);
    if (std::holds_alternative<std::monostate>(event))
        m_done = true;
    m_pending.append(std::move(event));
    if (!waits)
        scheduleDrain();
}

// Handlers run from the event loop, never inside the socket's own signal, so
// that a handler may delete the socket.
void LiveMapMessageStream::scheduleDrain()
{
    if (m_listening && !m_drainScheduled) {
        m_drainScheduled = true;
        QMetaObject::invokeMethod(this, &LiveMapMessageStream::drain, Qt::QueuedConnection);
    }
}

// What waits is dropped for a lost connection, which its owner reconnects.
void LiveMapMessageStream::overflow()
{
    m_pending.clear();
    m_pendingBytes = 0;
    m_pending.append(std::make_exception_ptr(LiveMapException(kStreamLost)));
    m_pending.append(std::monostate());
    m_done = true;
    scheduleDrain();
}

std::optional<LiveMapMessageStream::Event> LiveMapMessageStream::takeNext()
{
    const QMutexLocker locked(&m_mutex);
    if (m_cancelled || m_pending.isEmpty())
        return std::nullopt;
    Event event = m_pending.takeFirst();
    if (const auto *message = std::get_if<LiveMapMessage>(&event))
        m_pendingBytes -= message->text().size();
    return event;
}

// Delivers what arrived by now, and what arrives meanwhile, in one turn.
void LiveMapMessageStream::drain()
{
    {
        const QMutexLocker locked(&m_mutex);
        m_drainScheduled = false;
    }
    QPointer<LiveMapMessageStream> self = this;
    while (self) {
        const std::optional<Event> event = takeNext();
        if (!event)
            return;
        deliver(*event);
    }
}

void LiveMapMessageStream::deliver(const Event &event)
{
    if (!m_receiver)
        return;
    // Handlers are copied: one may destroy the stream while it runs.
    if (const auto *message = std::get_if<LiveMapMessage>(&event)) {
        if (const MessageHandler onMessage = m_onMessage)
            onMessage(*message);
    } else if (const auto *error = std::get_if<std::exception_ptr>(&event)) {
        if (const ErrorHandler onError = m_onError)
            onError(*error);
    } else if (const DoneHandler onDone = m_onDone) {
        onDone();
    }
}

namespace detail {

void stopLiveMapSocketThreads()
{
    SocketThreads::instance().stopAll();
}

QCoro::Task<std::unique_ptr<LiveMapSocket>>
openNativeMapSocket(QNetworkRequest request, QString origin, LiveSocketTimings timings)
{
    // Not parented to the api, which may go away during the handshake. The
    // stream is there before the socket opens: frames that arrive with the
    // handshake's end wait in it for the listener.
    auto stream = std::make_unique<NativeMapSocket>(std::move(origin), timings);
    stream->open(std::move(request));
    if (stream->outcome() == HandshakeOutcome::Pending)
        co_await qCoro(stream.get(), &NativeMapSocket::settled);

    switch (stream->outcome()) {
    case HandshakeOutcome::Connected:
        break;
    case HandshakeOutcome::TimedOut:
        throw LiveMapException(QStringLiteral("Live connection timed out. Reconnecting…"));
    case HandshakeOutcome::SocketError:
        throw LiveMapException(QStringLiteral("Live connection lost. Reconnecting…"));
    case HandshakeOutcome::Refused:
        throw LiveMapException(QStringLiteral("Live connection unavailable. Reconnecting…"));
    case HandshakeOutcome::Pending:
    case HandshakeOutcome::OtherError:
        throw LiveMapSocketException(stream->errorString());
    }
    co_return stream;
}

// Where a decoder's buffers wait once their message is let go. Its lock
// also hands what the listener's thread did with them to the decoder's.
class LiveMessageBufferPool
{
public:
    std::unique_ptr<LiveMessageBuffers> take()
    {
        const QMutexLocker locked(&m_mutex);
        if (m_spare.empty())
            return std::make_unique<LiveMessageBuffers>();
        std::unique_ptr<LiveMessageBuffers> buffers = std::move(m_spare.back());
        m_spare.pop_back();
        return buffers;
    }

    void giveBack(std::unique_ptr<LiveMessageBuffers> buffers)
    {
        const QMutexLocker locked(&m_mutex);
        if (m_spare.size() < kSpares)
            m_spare.push_back(std::move(buffers));
    }

private:
    // A listener that holds its messages lets a notify interval's go
    // together (a dozen at a hundred a second); more would only keep the
    // largest messages' room.
    static constexpr std::size_t kSpares = 16;

    QMutex m_mutex;
    std::vector<std::unique_ptr<LiveMessageBuffers>> m_spare;
};

LiveMessageDecoder::LiveMessageDecoder()
    : m_pool(std::make_shared<LiveMessageBufferPool>())
{ }

LiveMessageDecoder::~LiveMessageDecoder() = default;

QByteArray &LiveMessageDecoder::emptyText(qsizetype size)
{
    if (!m_next)
        m_next = m_pool->take();
    QByteArray &text = m_next->text;
    text.truncate(0);
    text.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    return text;
}

// The entries of the text (padded) once it is known to be a JSON object, read
// in the same pass (throws LiveMapFormatException).
LiveMapMessage LiveMessageDecoder::checked()
{
    LiveUpdateEntries &updates = m_next->updates;
    updates.clear();
    switch (readLiveMessage(m_next->text, updates)) {
    case LiveMessageCheck::notJson:
        throw LiveMapFormatException(kNotJson);
    case LiveMessageCheck::notObject:
        throw LiveMapFormatException(kNotObject);
    case LiveMessageCheck::object:
        break;
    }
    // The last copy of the message, on whichever thread, hands them back.
    std::shared_ptr<LiveMessageBuffers> buffers(
        m_next.release(), [pool = m_pool](LiveMessageBuffers *done) {
            pool->giveBack(std::unique_ptr<LiveMessageBuffers>(done));
        });
    return LiveMapMessage(std::move(buffers));
}

LiveMapMessage LiveMessageDecoder::decode(QByteArrayView utf8, bool isText)
{
    if (!isText && !simdjson::validate_utf8(utf8.data(), std::size_t(utf8.size())))
        throw LiveMapFormatException(kNotUtf8);
    emptyText(utf8.size()).append(utf8);
    return checked();
}

LiveMapMessage LiveMessageDecoder::decodeText(QStringView text)
{
    // Encoded straight into the buffer that the message keeps.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype room = encoder.requiredSpace(text.size());
    QByteArray &utf8 = emptyText(room);
    utf8.resize(room);
    const char *end = encoder.appendToBuffer(utf8.data(), text);
    utf8.truncate(end - utf8.constData());
    return checked();
}

LiveMapMessage decodeLiveMapMessage(QByteArrayView utf8, bool isText)
{
    return LiveMessageDecoder().decode(utf8, isText);
}

LiveMapMessage decodeLiveMapText(QStringView text)
{
    return LiveMessageDecoder().decodeText(text);
}

} // namespace detail

#include "live_map_socket.moc"
