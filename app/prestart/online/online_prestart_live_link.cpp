#include "app/prestart/online/online_prestart_live_link.h"

OnlinePrestartLiveLink::OnlinePrestartLiveLink(QObject *owner)
    : m_owner(owner)
{ }

void OnlinePrestartLiveLink::watch(std::unique_ptr<OnlinePrestartSocket> socket,
                                   MessageHandler onMessage, std::function<void()> onLost)
{
    m_socket = std::move(socket);
    QObject::connect(m_socket.get(), &OnlinePrestartSocket::message, m_owner, std::move(onMessage));
    QObject::connect(m_socket.get(), &OnlinePrestartSocket::failed, m_owner, onLost);
    QObject::connect(m_socket.get(), &OnlinePrestartSocket::ended, m_owner, std::move(onLost));
}

void OnlinePrestartLiveLink::drop()
{
    ++m_generation;
    if (!m_socket)
        return;
    OnlinePrestartSocket *socket = m_socket.release();
    socket->disconnect(m_owner);
    socket->close();
    socket->deleteLater();
}

OnlinePrestartConnector clientConnector(std::shared_ptr<OnlinePrestartApi> api)
{
    return [api](qint64 id, QJsonObject who) { return api->connect(id, std::move(who)); };
}
