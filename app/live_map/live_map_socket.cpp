#include "app/live_map/live_map_socket.h"

#include "app/live_map/live_map_exception.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QTimer>
#include <QWebSocket>

#include <qcoro/qcorosignal.h>

namespace {

constexpr auto kCloseLimit = std::chrono::seconds(5);

bool isStrictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

class NativeMapSocket final : public LiveMapSocket
{
public:
    explicit NativeMapSocket(QWebSocket *socket)
        : m_socket(socket)
        , m_messages(new LiveMapMessageStream(this))
    {
        m_socket->setParent(this);
        connect(m_socket, &QWebSocket::textMessageReceived, this,
                [this](const QString &text) { receive(text.toUtf8(), true); });
        connect(m_socket, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray &bytes) { receive(bytes, false); });
        connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    m_messages->addError(std::make_exception_ptr(LiveMapSocketException(
                        QStringLiteral("Live connection lost. Reconnecting…"))));
                });
        connect(m_socket, &QWebSocket::disconnected, m_messages, &LiveMapMessageStream::finish);
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            m_messages->finish();
    }

    LiveMapMessageStream &messages() override { return *m_messages; }

    QCoro::Task<void> close() override
    {
        QPointer<QWebSocket> socket = m_socket;
        if (socket->state() == QAbstractSocket::UnconnectedState)
            co_return;
        socket->close();
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            co_await qCoro(socket.data(), &QWebSocket::disconnected, kCloseLimit);
        // A peer that never answers the close frame is cut off.
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    }

private:
    void receive(const QByteArray &bytes, bool isText)
    {
        try {
            m_messages->addMessage(detail::decodeLiveMapMessage(bytes, isText));
        } catch (const LiveMapFormatException &) {
            m_messages->addError(std::current_exception());
        }
    }

    QWebSocket *m_socket;
    LiveMapMessageStream *m_messages;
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
    m_onMessage = {};
    m_onError = {};
    m_onDone = {};
}

void LiveMapMessageStream::addMessage(const QJsonObject &message)
{
    push(message);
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
    if (std::holds_alternative<std::monostate>(event))
        m_done = true;
    m_pending.append(std::move(event));
    // Handlers run from the event loop, never inside the socket's own
    // signal, so that a handler may delete the socket.
    if (m_listening && !m_drainScheduled) {
        m_drainScheduled = true;
        QMetaObject::invokeMethod(this, &LiveMapMessageStream::drain, Qt::QueuedConnection);
    }
}

void LiveMapMessageStream::drain()
{
    m_drainScheduled = false;
    QPointer<LiveMapMessageStream> self = this;
    while (self && !m_cancelled && !m_pending.isEmpty()) {
        const Event event = m_pending.takeFirst();
        deliver(event);
    }
}

void LiveMapMessageStream::deliver(const Event &event)
{
    if (!m_receiver)
        return;
    // Handlers are copied: one may destroy the stream while it runs.
    if (const auto *message = std::get_if<QJsonObject>(&event)) {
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

std::unique_ptr<LiveMapSocket> wrapNativeMapSocket(QWebSocket *socket)
{
    return std::make_unique<NativeMapSocket>(socket);
}

QJsonObject decodeLiveMapMessage(const QByteArray &utf8, bool isText)
{
    if (!isText && !isStrictUtf8(utf8))
        throw LiveMapFormatException(QStringLiteral("Live map message is not valid UTF-8."));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        throw LiveMapFormatException(QStringLiteral("Live map message is not valid JSON."));
    if (!document.isObject())
        throw LiveMapFormatException(QStringLiteral("Unexpected live map message."));
    return document.object();
}

} // namespace detail
