#pragma once

#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/online_prestart_clock.h"

#include <QJsonObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

// Opens the live status of an asset for an identity.
using OnlinePrestartConnector = std::function<QCoro::Task<std::unique_ptr<OnlinePrestartSocket>>(
    qint64 assetId, QJsonObject identity)>;

// The live status connection that a follower of one asset keeps: the open
// socket, and a generation that tells the current connection from earlier
// ones, whose late sockets and signals the follower drops.
class OnlinePrestartLiveLink
{
public:
    using MessageHandler = std::function<void(const QJsonObject &)>;

    // `owner` receives the socket's signals, and only while it lives.
    explicit OnlinePrestartLiveLink(QObject *owner);

    // Begins a connection: every earlier one is stale from now on.
    int begin() { return ++m_generation; }
    int generation() const { return m_generation; }
    bool current(int connection) const { return connection == m_generation; }
    OnlinePrestartSocket *socket() const { return m_socket.get(); }

    // Keeps the opened socket: its messages go to `onMessage`, its failure
    // or its end to `onLost`.
    void watch(std::unique_ptr<OnlinePrestartSocket> socket, MessageHandler onMessage,
               std::function<void()> onLost);
    // Ends the current connection. This may run inside the socket's own
    // signal, so the socket goes from the event loop.
    void drop();

private:
    QObject *m_owner;
    int m_generation = 0;
    std::unique_ptr<OnlinePrestartSocket> m_socket;
};

// The client's own live status connection.
OnlinePrestartConnector clientConnector(std::shared_ptr<OnlinePrestartApi> api);
