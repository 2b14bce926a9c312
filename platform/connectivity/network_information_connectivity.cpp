/*
 * Caches the reachability and medium that Qt's process-wide QNetworkInformation reports and merges
 * its two change signals into one. Both lead to update(), which compares fresh values with the
 * cached ones before it emits.
 */
#include "platform/connectivity/network_information_connectivity.h"

NetworkInformationConnectivity::NetworkInformationConnectivity(QObject *parent)
    : Connectivity(parent)
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    auto *information = QNetworkInformation::instance();
    // Returning here keeps the defaults of the members, so isOnline() stays true and nothing is
    // connected that could change it.
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return;
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            &NetworkInformationConnectivity::update);
    if (information->supports(QNetworkInformation::Feature::TransportMedium))
        connect(information, &QNetworkInformation::transportMediumChanged, this,
                &NetworkInformationConnectivity::update);
    m_reachability = information->reachability();
    m_medium = information->transportMedium();
    m_online = m_reachability != QNetworkInformation::Reachability::Disconnected;
}

void NetworkInformationConnectivity::update()
{
    const auto *information = QNetworkInformation::instance();
    const QNetworkInformation::Reachability reachability = information->reachability();
    const QNetworkInformation::TransportMedium medium = information->transportMedium();
    // Whichever signal comes first may already pick up both new values; the second then finds no
    // difference, and the move is not announced twice.
    if (reachability == m_reachability && medium == m_medium)
        return;
    m_reachability = reachability;
    m_medium = medium;
    m_online = reachability != QNetworkInformation::Reachability::Disconnected;
    Q_EMIT connectionsChanged(m_online);
}
