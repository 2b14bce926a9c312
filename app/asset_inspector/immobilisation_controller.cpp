/*
 * Carries out the reads and commands of one asset's immobilisation sheet. Refreshes and confirmed
 * commands both go through _run(), which lets one request through at a time and turns its outcome
 * into a new state, an error text or a request to close. Views learn of progress through
 * changed(), while the opener gets each new state through m_onChanged. After dispose(), the answer
 * to a request still in flight is dropped.
 */
#include "app/asset_inspector/immobilisation_controller.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_immobilisation_endpoints.h"

using namespace Qt::StringLiterals;

// The last initialiser reads m_state rather than the moved-from parameter, so m_state must stay
// declared before m_needsRefresh. A sheet can open with its commands already disabled.
ImmobilisationController::ImmobilisationController(
    LiveMapApi &api, LiveMapImmobilisation state,
    std::function<void(const LiveMapImmobilisation &)> onChanged, LiveMapContext context,
    QObject *parent)
    : QObject(parent)
    , m_api(&api)
    , m_state(std::move(state))
    , m_onChanged(std::move(onChanged))
    , m_context(std::move(context))
    , m_needsRefresh(immobilisationNeedsRefresh(api, m_state.assetId()))
{ }

ImmobilisationController::~ImmobilisationController()
{
    dispose();
}

void ImmobilisationController::dispose()
{
    m_disposed = true;
    close = nullptr;
}

QCoro::Task<> ImmobilisationController::refresh()
{
    co_await _run(std::nullopt);
}

void ImmobilisationController::_revokeControl()
{
    m_state = LiveMapImmobilisation(m_state.assetId(), false, false, m_state.lastCommand(),
                                    m_state.logHeaders(), m_state.logRows(), m_state.assetStatus());
    if (m_onChanged)
        m_onChanged(m_state);
}

QCoro::Task<> ImmobilisationController::_run(std::optional<LiveMapImmobilisationAction> action)
{
    if (m_busy || m_disposed || !m_api)
        co_return;
    // The controller may be destroyed while the request is awaited, so self is tested before any
    // member is read afterwards.
    QPointer<ImmobilisationController> self(this);
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    QPointer<LiveMapApi> api = m_api;
    const QString assetId = m_state.assetId();
    std::optional<LiveMapImmobilisation> result;
    std::optional<LiveMapException> platform;
    bool failed = false;
    try {
        if (action) {
            result = co_await setImmobilisation(*api, assetId, *action, m_context);
        } else {
            result = co_await fetchImmobilisation(*api, assetId, m_context);
        }
    } catch (const LiveMapException &error) {
        platform = error;
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    if (platform && platform->sessionExpired()) {
        if (close)
            close();
    } else if (platform) {
        if (platform->statusCode() == 403)
            _revokeControl();
        m_error = platform->message();
        // A command that failed may still have taken effect, so another one has to wait for a
        // successful answer. A failed read leaves the flag as it was.
        if (action)
            m_needsRefresh = true;
    } else if (failed) {
        m_error = u"Could not load immobilisation. Refresh and try again."_s;
        if (action)
            m_needsRefresh = true;
    } else if (!result) {
        // An empty result counts as a refusal, just like status 403 above.
        _revokeControl();
        m_error = u"You no longer have permission to control this asset."_s;
    } else {
        m_state = *result;
        m_needsRefresh = api && immobilisationNeedsRefresh(*api, m_state.assetId());
        if (m_onChanged)
            m_onChanged(m_state);
    }
    // The callbacks above run foreign code that may have disposed of or destroyed this object.
    if (!self || m_disposed)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}

bool ImmobilisationController::beginConfirmation()
{
    if (m_busy || m_confirming || m_disposed)
        return false;
    m_confirming = true;
    Q_EMIT changed();
    return true;
}

void ImmobilisationController::endConfirmation()
{
    if (m_disposed)
        return;
    m_confirming = false;
    Q_EMIT changed();
}
