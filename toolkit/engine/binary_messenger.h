#pragma once

#include "toolkit/engine/method_channel.h"

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace detail {
struct MessengerState;
}

// The engine's switchboard: one handler per channel name and side. A message
// sent from one side goes to the handler the other side installed under the
// same name. Only MethodChannel talks to it; everyone else uses channels.
// A message is a value already copied through the standard message codec
// (MessageCodec::copy), so the two sides share nothing they could change.
class BinaryMessenger
{
public:
    using Side = MethodChannel::Side;
    using MessageHandler = std::function<QCoro::Task<QVariant>(QVariant message)>;

    BinaryMessenger();
    ~BinaryMessenger();
    BinaryMessenger(const BinaryMessenger &) = delete;
    BinaryMessenger &operator=(const BinaryMessenger &) = delete;

    // Installs `handler` for `side` of `channel`, replacing any earlier one,
    // and returns a registration number for removeMessageHandler(). An empty
    // handler removes whatever is installed.
    quint64 setMessageHandler(const QString &channel, Side side, MessageHandler handler);

    // Removes the handler only when it is still the one `registration` put
    // there, so that a channel going away cannot unplug its successor.
    void removeMessageHandler(const QString &channel, Side side, quint64 registration);

    bool hasMessageHandler(const QString &channel, Side side) const;

    // Delivers `message` from `from` to the other side's handler on a later
    // turn of the event loop. Resumes with the reply in that same turn when
    // the handler answers at once, on a turn of its own when it answers
    // later: callers wait for the reply, never for a number of turns.
    // Yields no reply when, at delivery, that side has no handler or the
    // messenger is gone. The handler stays alive until it has answered, even
    // when it is removed in the meantime.
    QCoro::Task<std::optional<QVariant>> send(QString channel, Side from, QVariant message) const;

    static Side otherSide(Side side) { return side == Side::Library ? Side::Host : Side::Library; }

private:
    // Shared so that a delivery under way can tell that the messenger died.
    std::shared_ptr<detail::MessengerState> m_state;
};
