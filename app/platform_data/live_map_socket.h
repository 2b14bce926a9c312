#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// The transport of a live stream failed after it had opened.
class LiveMapSocketException : public AppException
{
public:
    using AppException::AppException;
};

class LiveMapMessage;

namespace detail {
struct LiveUpdateEntries;
struct LiveMessageBuffers;
class LiveMessageBufferPool;
class LiveMessageDecoder;
} // namespace detail

// One message of a live stream: a JSON object whose UTF-8 text was checked
// when it arrived. The text is kept as it came, with the room behind it that
// simdjson reads past the end, so that a listener that reads only part of it
// builds no Qt JSON; object() makes that on demand. The check reads the
// stream's entries in the same pass (see detail::readLiveUpdates). Copies
// share the text and the entries, and may be read and let go on any thread.
class LiveMapMessage
{
public:
    LiveMapMessage() = default;

    // Checked text, padded for simdjson (see decodeLiveMapMessage).
    const QByteArray &text() const;
    QJsonObject object() const;
    // Its entries, which view the text; null for a message never decoded.
    const detail::LiveUpdateEntries *updates() const;

private:
    friend class detail::LiveMessageDecoder;
    explicit LiveMapMessage(std::shared_ptr<const detail::LiveMessageBuffers> buffers)
        : m_buffers(std::move(buffers))
    { }

    std::shared_ptr<const detail::LiveMessageBuffers> m_buffers;
};

// The decoded messages of one live stream, in arrival order. It has a single
// listener. Events that arrive before listen() are kept and delivered, through
// the event loop, once a listener is there, so nothing is lost between the
// connect and the subscription. What waits is bounded: a stream whose
// listener falls kMaxPendingEvents messages or kMaxPendingBytes behind ends
// as a lost connection (an error, then the end), and says so (overflowed())
// to the socket that feeds it.
//
// The socket may feed it from a thread of its own (addMessage(), addError(),
// finish(), isDone()); everything else, and every handler, runs on the
// stream's thread.
//
// A listener that would only keep what a message tells until later may hold
// the messages (hold()): they wait, bounded as ever, until release()
// delivers them together, so that its thread is woken once for them rather
// than for each. An error or the end is never held: it delivers everything
// before it at once, in order.
class LiveMapMessageStream : public QObject
{
    Q_OBJECT

public:
    using MessageHandler = std::function<void(const LiveMapMessage &)>;
    // A message that could not be decoded (LiveMapFormatException) or a
    // transport failure (LiveMapSocketException). The stream stays open.
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    // The stream ended: the socket closed, from either side.
    using DoneHandler = std::function<void()>;

    static constexpr qsizetype kMaxPendingEvents = 10000;
    static constexpr qsizetype kMaxPendingBytes = 16 * 1024 * 1024;

    using QObject::QObject;

    // Handlers run only while `receiver` lives. Throws LiveMapStateException
    // when the stream already has a listener.
    void listen(QObject *receiver, MessageHandler onMessage, ErrorHandler onError = {},
                DoneHandler onDone = {});
    // Stops all further deliveries (the subscription's cancel).
    void cancel();
    // Messages that arrive from now on wait for release().
    void hold();
    // Ends the hold and delivers what waits now, before returning; not from
    // inside a handler.
    void release();
    bool isDone() const;

    // For the socket that feeds the stream.
    void addMessage(LiveMapMessage message);
    void addError(std::exception_ptr error);
    void finish();

Q_SIGNALS:
    // Emitted on the thread that fed the message too many.
    void overflowed();

private:
    using Event = std::variant<LiveMapMessage, std::exception_ptr, std::monostate>;

    void push(Event event);
    std::optional<Event> takeNext();
    // These two run with m_mutex held.
    void overflow();
    void scheduleDrain();
    void deliver(const Event &event);
    void drain();

    // Guards what the feeding thread reads or writes: all but the listener.
    mutable QMutex m_mutex;
    QList<Event> m_pending;
    // The text of the messages in m_pending.
    qsizetype m_pendingBytes = 0;
    bool m_listening = false;
    bool m_cancelled = false;
    bool m_done = false;
    bool m_drainScheduled = false;
    bool m_held = false;

    QPointer<QObject> m_receiver;
    MessageHandler m_onMessage;
    ErrorHandler m_onError;
    DoneHandler m_onDone;
};

// A live stream of JSON objects from a platform WebSocket, owned by whoever
// received it from LiveMapApi.
class LiveMapSocket : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual LiveMapMessageStream &messages() = 0;
    // Closes the WebSocket without a close code or reason; completes when the
    // close has been performed. Safe to call more than once.
    virtual QCoro::Task<void> close() = 0;
};

class QNetworkRequest;

namespace detail {

// What a platform stream's WebSocket waits for: its handshake, and once
// open, the answer to a ping sent every `ping`; a stream silent for
// `silence` (no message, no answer) has lost its connection.
struct LiveSocketTimings
{
    std::chrono::milliseconds handshake;
    std::chrono::milliseconds ping;
    std::chrono::milliseconds silence;
};

// Opens a platform stream's WebSocket as a LiveMapSocket; fails with the
// LiveMapException the stream's caller shows ("Live connection timed out.
// Reconnecting…" after the handshake's limit, and the like) or
// LiveMapSocketException. Messages and frames are capped at
// kLiveStreamMaxMessageBytes.
QCoro::Task<std::unique_ptr<LiveMapSocket>>
openNativeMapSocket(QNetworkRequest request, QString origin, LiveSocketTimings timings);

// Stops the thread of every socket not yet let go; the application's end
// calls it.
void stopLiveMapSocketThreads();

// Decodes one stream's messages. Its buffers (the message's text and what its
// entries view besides) come back to it once the last copy of a message is
// let go, on whichever thread that happens: a stream sends a hundred
// messages a second, and buffers made anew for each cost more to fill than
// to decode. One decoder serves one thread at a time.
class LiveMessageDecoder
{
public:
    LiveMessageDecoder();
    ~LiveMessageDecoder();
    LiveMessageDecoder(const LiveMessageDecoder &) = delete;
    LiveMessageDecoder &operator=(const LiveMessageDecoder &) = delete;

    // As decodeLiveMapMessage() and decodeLiveMapText().
    LiveMapMessage decode(QByteArrayView utf8, bool isText);
    LiveMapMessage decodeText(QStringView text);

private:
    // The text's buffer with room for `size` bytes and simdjson's padding.
    QByteArray &emptyText(qsizetype size);
    LiveMapMessage checked();

    std::shared_ptr<LiveMessageBufferPool> m_pool;
    // What the next message fills: taken from the pool, or kept from a
    // message that was refused.
    std::unique_ptr<LiveMessageBuffers> m_next;
};

// One stream message checked: text as it is, bytes as strict UTF-8, then
// JSON, read as Qt's parser reads it, that must be an object (throws
// LiveMapFormatException).
LiveMapMessage decodeLiveMapMessage(QByteArrayView utf8, bool isText);
// A text message as decodeLiveMapMessage() takes it, from QWebSocket's UTF-16.
LiveMapMessage decodeLiveMapText(QStringView text);

} // namespace detail
