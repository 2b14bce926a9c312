// The selected asset's immobilisation, as the details header offers it.
#include "app/live_map/screen/live_map_screen_state.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_immobilisation_endpoints.h"
#include "toolkit/foundation/app_exception.h"

// Keeps the last known immobilisation for the selected asset in m_immobilisation, filled by a
// state handed to _setImmobilisation() or by the fetch in _checkImmobilisation(); both emit
// changed() once they have stored it. The asset id is compared on each read, so a value left from
// another selection reads as nullopt.
std::optional<LiveMapImmobilisation> LiveMapScreenState::immobilisation() const
{
    if (!m_immobilisation || m_immobilisation->assetId() != m_selectedId)
        return std::nullopt;
    return m_immobilisation;
}

void LiveMapScreenState::_setImmobilisation(const LiveMapImmobilisation &state)
{
    if (m_disposed || state.assetId() != m_selectedId)
        return;
    m_immobilisation = state;
    Q_EMIT changed();
}

QCoro::Task<> LiveMapScreenState::_checkImmobilisation(LiveMapAsset asset)
{
    // Numbers the checks so that only the latest may store: once check 2 has begun, the answer to
    // check 1 finds the counter at 2 and is dropped.
    const quint64 generation = ++m_immobilisationGeneration;
    const QPointer<LiveMapApi> api = m_inputs.api;
    if (m_disposed || !api)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    std::optional<QString> client = fleetScope().assetClient(asset);
    if (!client)
        client = asset.clientId();
    std::optional<LiveMapImmobilisation> result;
    try {
        const LiveMapContext context = api->mapClientContext(client);
        result = co_await fetchImmobilisation(*api, asset.id(), context);
    } catch (const LiveMapException &error) {
        if (self && !m_disposed && generation == m_immobilisationGeneration
            && error.sessionExpired())
            reportSessionExpiry();
        co_return;
    } catch (const AppException &) {
        // Anything else leaves the header as it was.
        co_return;
    }
    // This object may be gone after the wait, so self is tested before any member is read.
    if (!self || m_disposed || generation != m_immobilisationGeneration
        || m_selectedId != asset.id())
        co_return;
    m_immobilisation = result;
    Q_EMIT changed();
}
