#include "toolkit/engine/method_channel.h"

#include "toolkit/engine/binary_messenger.h"
#include "toolkit/engine/message_codec.h"

#include "toolkit/foundation/event_loop_turn.h"

#include <stdexcept>

namespace {

// Replies travel as a list whose first item says what follows.
enum class Reply : qint64 { Success = 0, Error = 1, NotImplemented = 2 };

QVariant encodeReply(Reply kind, QVariantList items = {})
{
    items.prepend(static_cast<qint64>(kind));
    return MessageCodec::copy(items);
}

QVariant encodeError(const QString &code, const QString &message, const QVariant &details)
{
    try {
        return encodeReply(Reply::Error, {code, message, details});
    } catch (const std::invalid_argument &error) {
        return encodeReply(Reply::Error,
                           {QStringLiteral("error"), QString::fromUtf8(error.what()), {}});
    }
}

// The receiving side of a call: unpacks it, runs the handler and turns its
// outcome, whatever it is, into a reply. The handler is a parameter so that
// it lives in this frame until it has answered.
QCoro::Task<QVariant> answer(MethodCallHandler handler, QVariant message)
{
    try {
        const QVariantList envelope = message.toList();
        MethodCall call {envelope.value(0).toString(), envelope.value(1)};
        const QVariant result = co_await handler(std::move(call));
        co_return encodeReply(Reply::Success, {result});
    } catch (const MissingPluginException &) {
        co_return encodeReply(Reply::NotImplemented);
    } catch (const PlatformException &error) {
        co_return encodeError(error.code(), error.message(), error.details());
    } catch (const std::exception &error) {
        co_return encodeError(QStringLiteral("error"), QString::fromUtf8(error.what()), {});
    } catch (...) {
        co_return encodeError(QStringLiteral("error"), QStringLiteral("Unknown error"), {});
    }
}

QVariant unpackReply(const QVariant &message, const QString &channel, const QString &method)
{
    const QVariantList reply = message.toList();
    switch (static_cast<Reply>(reply.value(0).toLongLong())) {
    case Reply::Success:
        return reply.value(1);
    case Reply::Error:
        throw PlatformException(reply.value(1).toString(), reply.value(2).toString(),
                                reply.value(3));
    case Reply::NotImplemented:
        break;
    }
    throw MissingPluginException(channel, method);
}

// A free coroutine taking everything by value: the channel object may be gone
// long before the reply comes back.
QCoro::Task<QVariant> invoke(QPointer<UiEngine> engine, QString channel, MethodChannel::Side side,
                             QString method, QVariant arguments)
{
    QVariant message = MessageCodec::copy(QVariantList {method, arguments});
    if (!engine) {
        // Even a call that cannot go anywhere answers from the event loop.
        EventLoopTurn turn;
        co_await turn;
        throw MissingPluginException(channel, method);
    }
    const std::optional<QVariant> reply
        = co_await engine->messenger().send(channel, side, std::move(message));
    if (!reply)
        throw MissingPluginException(channel, method);
    co_return unpackReply(*reply, channel, method);
}

} // namespace

MissingPluginException::MissingPluginException(const QString &channel, const QString &method)
    : AppException(
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel))
{ }

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : AppException(std::move(message))
    , m_code(std::move(code))
    , m_details(std::move(details))
{ }

MethodChannel::MethodChannel(QString name, Side side, UiEngine *engine)
    : m_name(std::move(name))
    , m_side(side)
    , m_engine(engine)
{ }

MethodChannel::~MethodChannel()
{
    removeHandler();
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    return invoke(m_engine, m_name, m_side, std::move(method), std::move(arguments));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler)
        return removeHandler();
    if (!m_engine)
        return;
    m_registration = m_engine->messenger().setMessageHandler(
        m_name, m_side, [handler = std::move(handler)](QVariant message) {
            return answer(handler, std::move(message));
        });
}

void MethodChannel::removeHandler()
{
    if (m_engine && m_registration != 0)
        m_engine->messenger().removeMessageHandler(m_name, m_side, m_registration);
    m_registration = 0;
}
