#include "app/platform_data/live_map_socket.h"

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_json_walk.h"
#include "app/platform_data/live_map_live_update.h"
#include "toolkit/foundation/live_stream_rules.h"
#include "toolkit/foundation/timed_wait.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QStringEncoder>
#include <QTimer>
#include <QWebSocket>

#include <qcoro/qcorosignal.h>

#include <simdjson.h>

namespace {

constexpr auto kCloseLimit = std::chrono::seconds(5);

const QString kNotUtf8 = QStringLiteral("Live map message is not valid UTF-8.");
const QString kNotJson = QStringLiteral("Live map message is not valid JSON.");
const QString kNotObject = QStringLiteral("Unexpected live map message.");

const QString kStreamLost = QStringLiteral("Live connection lost. Reconnecting…");

class NativeMapSocket final : public LiveMapSocket
{
public:
    // Takes `socket` before it opens: the frames that come with its
    // handshake reach the stream too.
    NativeMapSocket(QWebSocket *socket, const detail::LiveSocketTimings &timings)
        : m_socket(socket)
        , m_messages(new LiveMapMessageStream(this))
    {
        m_socket->setParent(this);
        limitLiveStreamMessages(*m_socket);
        connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            deliver([this, &text] { return m_decoder.decodeText(text); });
        });
        connect(m_socket, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray &bytes) {
                    deliver([this, &bytes] { return m_decoder.decode(bytes, false); });
                });
        connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    m_messages->addError(
                        std::make_exception_ptr(LiveMapSocketException(kStreamLost)));
                });
        connect(m_socket, &QWebSocket::disconnected, m_messages, &LiveMapMessageStream::finish);
        connect(m_socket, &QWebSocket::disconnected, this, [this] {
            m_ping.stop();
            m_silence.stop();
        });
        // A stream that falls behind is cut: what it would have said is
        // loaded again with the next connection.
        connect(m_messages, &LiveMapMessageStream::overflowed, m_socket, &QWebSocket::abort,
                Qt::QueuedConnection);

        // A connection that went half-open (a sleeping laptop, a dropped
        // route) sends nothing and reports nothing: pings ask for an answer,
        // and a silence longer than `timings.silence` ends it.
        m_ping.setInterval(timings.ping);
        connect(&m_ping, &QTimer::timeout, m_socket, [this] { m_socket->ping(); });
        m_silence.setSingleShot(true);
        m_silence.setInterval(timings.silence);
        connect(&m_silence, &QTimer::timeout, this, [this] {
            m_messages->addError(std::make_exception_ptr(LiveMapException(kStreamLost)));
            m_socket->abort();
        });
        connect(m_socket, &QWebSocket::pong, &m_silence, qOverload<>(&QTimer::start));
    }

    QWebSocket &webSocket() const { return *m_socket; }

    // The handshake is done: the stream is watched from now on.
    void opened()
    {
        m_ping.start();
        m_silence.start();
    }

    LiveMapMessageStream &messages() override { return *m_messages; }

    QCoro::Task<void> close() override
    {
        QPointer<QWebSocket> socket = m_socket;
        if (socket->state() == QAbstractSocket::UnconnectedState)
            co_return;
        socket->close();
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            co_await waitForSignal(socket.data(), &QWebSocket::disconnected, kCloseLimit);
        // A peer that never answers the close frame is cut off.
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    }

private:
    template<class Decode> void deliver(Decode &&decode)
    {
        if (m_silence.isActive())
            m_silence.start();
        try {
            m_messages->addMessage(decode());
        } catch (const LiveMapFormatException &) {
            m_messages->addError(std::current_exception());
        }
    }

    QWebSocket *m_socket;
    LiveMapMessageStream *m_messages;
    detail::LiveMessageDecoder m_decoder;
    QTimer m_ping;
    QTimer m_silence;
};

// The outcome of one WebSocket handshake, bounded in time.
class Handshake : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Pending, Connected, TimedOut, SocketError, Refused, OtherError };

    Handshake(QWebSocket *socket, std::chrono::milliseconds limit)
    {
        connect(socket, &QWebSocket::connected, this, [this] { settle(Outcome::Connected); });
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this, socket](QAbstractSocket::SocketError error) {
                    m_errorString = socket->errorString();
                    settle(classify(error, m_errorString));
                });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { settle(Outcome::TimedOut); });
        m_timer.start(limit);
    }

    Outcome outcome() const { return m_outcome; }
    const QString &errorString() const { return m_errorString; }

Q_SIGNALS:
    void settled();

private:
    static Outcome classify(QAbstractSocket::SocketError error, const QString &text)
    {
        // Qt reports a refused or malformed upgrade (an HTTP status other
        // than 101, a wrong accept key) as a refused connection; only the
        // text, which names its handshake routine, tells it apart.
        if (text.contains(QLatin1String("processHandshake")))
            return Outcome::Refused;
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::RemoteHostClosedError:
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::NetworkError:
        case QAbstractSocket::SocketTimeoutError:
            return Outcome::SocketError;
        default:
            return Outcome::OtherError;
        }
    }

    void settle(Outcome outcome)
    {
        if (m_outcome != Outcome::Pending)
            return;
        m_outcome = outcome;
        m_timer.stop();
        Q_EMIT settled();
    }

    QTimer m_timer;
    Outcome m_outcome = Outcome::Pending;
    QString m_errorString;
};

} // namespace

void LiveMapMessageStream::listen(QObject *receiver, MessageHandler onMessage, ErrorHandler onError,
                                  DoneHandler onDone)
{
    if (m_listening)
        throw LiveMapStateException(QStringLiteral("The live stream already has a listener."));
    m_listening = true;
    m_receiver = receiver;
    m_onMessage = std::move(onMessage);
    m_onError = std::move(onError);
    m_onDone = std::move(onDone);
    if (!m_pending.isEmpty() && !m_drainScheduled) {
        m_drainScheduled = true;
        QMetaObject::invokeMethod(this, &LiveMapMessageStream::drain, Qt::QueuedConnection);
    }
}

void LiveMapMessageStream::cancel()
{
    m_cancelled = true;
    m_pending.clear();
    m_pendingBytes = 0;
    m_onMessage = {};
    m_onError = {};
    m_onDone = {};
}

QJsonObject LiveMapMessage::object() const
{
    return QJsonDocument::fromJson(m_text).object();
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
    if (m_cancelled || m_done)
        return;
    if (const auto *message = std::get_if<LiveMapMessage>(&event)) {
        m_pendingBytes += message->text().size();
        if (m_pending.size() >= kMaxPendingEvents || m_pendingBytes > kMaxPendingBytes) {
            overflow();
            return;
        }
    }
    if (std::holds_alternative<std::monostate>(event))
        m_done = true;
    m_pending.append(std::move(event));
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
    Q_EMIT overflowed();
}

void LiveMapMessageStream::drain()
{
    m_drainScheduled = false;
    QPointer<LiveMapMessageStream> self = this;
    while (self && !m_cancelled && !m_pending.isEmpty()) {
        const Event event = m_pending.takeFirst();
        if (const auto *message = std::get_if<LiveMapMessage>(&event))
            m_pendingBytes -= message->text().size();
        deliver(event);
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

QCoro::Task<std::unique_ptr<LiveMapSocket>>
openNativeMapSocket(QNetworkRequest request, QString origin, LiveSocketTimings timings)
{
    // Not parented to the api, which may go away during the handshake. The
    // stream listens before the socket opens: the handshake's end resumes
    // this on a later turn of the event loop, and frames that arrive with it
    // are delivered before then.
    auto stream = std::make_unique<NativeMapSocket>(new QWebSocket(origin), timings);
    QWebSocket &socket = stream->webSocket();
    auto handshake = std::make_shared<Handshake>(&socket, timings.handshake);
    socket.open(request);
    if (handshake->outcome() == Handshake::Outcome::Pending)
        co_await qCoro(handshake.get(), &Handshake::settled);

    switch (handshake->outcome()) {
    case Handshake::Outcome::Connected:
        break;
    case Handshake::Outcome::TimedOut:
        // A late handshake never reaches anyone: the attempt is cut here.
        socket.abort();
        throw LiveMapException(QStringLiteral("Live connection timed out. Reconnecting…"));
    case Handshake::Outcome::SocketError:
        throw LiveMapException(QStringLiteral("Live connection lost. Reconnecting…"));
    case Handshake::Outcome::Refused:
        throw LiveMapException(QStringLiteral("Live connection unavailable. Reconnecting…"));
    case Handshake::Outcome::Pending:
    case Handshake::Outcome::OtherError:
        throw LiveMapSocketException(handshake->errorString());
    }
    socket.disconnect(handshake.get());
    stream->opened();
    co_return stream;
}

QByteArray &LiveMessageDecoder::emptyText(qsizetype size)
{
    // A buffer that a message still holds is left to it.
    if (!m_text.isDetached())
        m_text = QByteArray();
    m_text.truncate(0);
    m_text.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    return m_text;
}

// The entries of the text (padded) once it is known to be a JSON object, read
// in the same pass (throws LiveMapFormatException).
LiveMapMessage LiveMessageDecoder::checked()
{
    if (m_updates && m_updates.use_count() == 1)
        m_updates->clear();
    else
        m_updates = std::make_shared<LiveUpdateEntries>();
    switch (readLiveMessage(m_text, *m_updates)) {
    case LiveMessageCheck::notJson:
        throw LiveMapFormatException(kNotJson);
    case LiveMessageCheck::notObject:
        throw LiveMapFormatException(kNotObject);
    case LiveMessageCheck::object:
        break;
    }
    return LiveMapMessage(m_text, m_updates);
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
