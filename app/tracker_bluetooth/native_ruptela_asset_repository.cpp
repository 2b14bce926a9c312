/*
 * Closes a lookup repository by marking it closed, emptying its maps and closing the platform
 * client.
 */
#include "app/tracker_bluetooth/native_ruptela_asset_repository.h"

#include "app/platform_data/live_map_api.h"

NativeRuptelaAssetRepository::NativeRuptelaAssetRepository(std::unique_ptr<LiveMapApi> api)
    : m_api(std::move(api))
{ }

// Defined here because deleting the client needs the complete LiveMapApi type, which the header
// only declares.
NativeRuptelaAssetRepository::~NativeRuptelaAssetRepository() = default;

void NativeRuptelaAssetRepository::close()
{
    m_closed = true;
    m_targetsByAssetId.clear();
    m_assetIdsByImei.clear();
    m_labelsByAssetId.clear();
    if (m_api)
        m_api->close();
}
