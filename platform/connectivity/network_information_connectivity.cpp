#include "platform/connectivity/network_information_connectivity.h"

#include <QNetworkInformation>

NetworkInformationConnectivity::NetworkInformationConnectivity(QObject *parent)
    : Connectivity(parent)
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    auto *information = QNetworkInformation::instance();
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return;
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            &NetworkInformationConnectivity::update);
    update();
}

void NetworkInformationConnectivity::update()
{
    const bool online = QNetworkInformation::instance()->reachability()
        != QNetworkInformation::Reachability::Disconnected;
    if (online == m_online)
        return;
    m_online = online;
    Q_EMIT onlineChanged(online);
}
