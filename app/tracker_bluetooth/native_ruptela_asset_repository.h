#pragma once

#include "app/tracker_bluetooth/ruptela_target.h"

#include <QHash>
#include <QString>

#include <memory>

class LiveMapApi;

// Tracker assets as the platform describes them, looked up through one
// platform client and kept in memory for a selection flow. Closing it drops
// what it learnt and closes the client.
class NativeRuptelaAssetRepository
{
public:
    explicit NativeRuptelaAssetRepository(std::unique_ptr<LiveMapApi> api);
    ~NativeRuptelaAssetRepository();

    void close();
    bool isClosed() const { return m_closed; }

private:
    std::unique_ptr<LiveMapApi> m_api;
    QHash<QString, RuptelaTarget> m_targetsByAssetId;
    QHash<QString, QString> m_assetIdsByImei;
    QHash<QString, QString> m_labelsByAssetId;
    bool m_closed = false;
};
