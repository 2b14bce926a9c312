/*
 * Sends tracker Bluetooth requests over a named method channel and awaits the replies; each call
 * makes its own channel and keeps no state for the next.
 */
#include "app/tracker_bluetooth/native_ruptela_transport.h"

#include "toolkit/engine/method_channel.h"

const QString NativeRuptelaTransport::kChannelName = QStringLiteral("corvessen/ruptela_ble");
const QString NativeRuptelaTransport::kEventChannelName
    = QStringLiteral("corvessen/ruptela_ble/events");

QCoro::Task<QVariant> NativeRuptelaTransport::getState() const
{
    // The channel and the method name are locals of the coroutine, so they live until the awaited
    // reply is there.
    const MethodChannel channel(kChannelName);
    const QString method = QStringLiteral("getState");
    const QVariant state = co_await channel.invokeMethod(method);
    co_return state;
}

QCoro::Task<> NativeRuptelaTransport::disconnect(QString sessionId) const
{
    const MethodChannel channel(kChannelName);
    const QString method = QStringLiteral("disconnect");
    const QVariant arguments = QVariantMap {{QStringLiteral("sessionId"), sessionId}};
    // The reply's value is dropped; the caller just learns that the call has finished.
    co_await channel.invokeMethod(method, arguments);
}
