#include "toolkit/engine/binary_messenger.h"

#include "toolkit/foundation/event_loop_turn.h"

#include <map>

namespace detail {

struct MessengerState
{
    struct Entry
    {
        quint64 registration = 0;
        BinaryMessenger::MessageHandler handler;
    };
    using Key = std::pair<QString, BinaryMessenger::Side>;

    std::map<Key, Entry> handlers;
    quint64 lastRegistration = 0;
};

} // namespace detail

namespace {

using State = detail::MessengerState;

QCoro::Task<std::optional<QVariant>> deliver(std::weak_ptr<State> weakState, QString channel,
                                             BinaryMessenger::Side to, QVariant message)
{
    // The handler runs on a later turn of the event loop, never inside the
    // code that sent the message.
    EventLoopTurn delivery;
    co_await delivery;
    BinaryMessenger::MessageHandler handler;
    if (auto state = weakState.lock()) {
        const auto it = state->handlers.find({channel, to});
        if (it != state->handlers.end())
            handler = it->second.handler;
    }
    if (!handler)
        co_return std::nullopt;
    // `handler` is a copy held in this frame, so whatever it captured lives
    // until it has answered.
    const QCoro::Task<QVariant> answering = handler(std::move(message));
    // An answer given at once goes back in this same turn, which the event
    // loop already runs; a later one takes a turn of its own, so that the
    // sender never resumes inside whatever resumed the handler.
    const bool answeredAtOnce = answering.isReady();
    QVariant reply = co_await answering;
    if (!answeredAtOnce) {
        EventLoopTurn back;
        co_await back;
    }
    co_return reply;
}

} // namespace

BinaryMessenger::BinaryMessenger()
    : m_state(std::make_shared<State>())
{ }

BinaryMessenger::~BinaryMessenger() = default;

quint64 BinaryMessenger::setMessageHandler(const QString &channel, Side side,
                                           MessageHandler handler)
{
    if (!handler) {
        m_state->handlers.erase({channel, side});
        return 0;
    }
    const quint64 registration = ++m_state->lastRegistration;
    m_state->handlers.insert_or_assign({channel, side},
                                       State::Entry {registration, std::move(handler)});
    return registration;
}

void BinaryMessenger::removeMessageHandler(const QString &channel, Side side, quint64 registration)
{
    const auto it = m_state->handlers.find({channel, side});
    if (it != m_state->handlers.end() && it->second.registration == registration)
        m_state->handlers.erase(it);
}

bool BinaryMessenger::hasMessageHandler(const QString &channel, Side side) const
{
    return m_state->handlers.contains({channel, side});
}

QCoro::Task<std::optional<QVariant>> BinaryMessenger::send(QString channel, Side from,
                                                           QVariant message) const
{
    return deliver(m_state, std::move(channel), otherSide(from), std::move(message));
}
