#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariant>

// The host's side of a tracker's Bluetooth link: "getState" and "disconnect"
// on "corvessen/ruptela_ble", and its event channel. A host that does not
// answer (this one) fails every call with MissingPluginException.
class NativeRuptelaTransport
{
public:
    static const QString kChannelName;
    static const QString kEventChannelName;

    // The host's state map, or whatever else it answered.
    QCoro::Task<QVariant> getState() const;
    QCoro::Task<> disconnect(QString sessionId) const;
};
