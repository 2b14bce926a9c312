#pragma once

#include "platform/connectivity/connectivity.h"

#include <QNetworkInformation>

// Connectivity from QNetworkInformation's default backend (NetworkManager on
// most desktops). Online means connected to some network; only a known
// disconnection counts as offline. Without a backend the machine is taken to
// be online and never changes, so nothing is blocked on a guess. A change of
// the network's medium is a change of connections too, where the backend
// tells it.
class NetworkInformationConnectivity : public Connectivity
{
    Q_OBJECT
public:
    explicit NetworkInformationConnectivity(QObject *parent = nullptr);

    bool isOnline() const override { return m_online; }

private:
    void update();

    bool m_online = true;
    QNetworkInformation::Reachability m_reachability = QNetworkInformation::Reachability::Unknown;
    QNetworkInformation::TransportMedium m_medium = QNetworkInformation::TransportMedium::Unknown;
};
