/*
 * Loads insights through coroutines and decides which result, error and range stay valid as inputs
 * and surroundings change. When the tab becomes active again, _resume either checks the kept
 * session through _runResume and then refreshes quietly, or starts a plain load. Both coroutines
 * take a new value of m_generation at their start and compare it after each await, so only the
 * latest operation writes. Outcomes land in m_insights, m_error, m_loading and m_verified, and
 * changed() tells listeners to read them again.
 */
#include "app/asset_inspector/insights/asset_insights_panel_state.h"

#include "app/asset_inspector/insights/native_asset_insights_api.h"
#include "app/platform_data/live_map_api.h"

using namespace Qt::StringLiterals;

namespace {

const QString kInsightsAccountChanged = u"Your account changed. Reopen asset analysis."_s;

} // namespace

// m_to is initialised by calling m_today, and m_from from m_to, so the header must keep declaring
// m_today, m_to and m_from in that order. A start on 7 March gives 1 to 7 March.
AssetInsightsPanelState::AssetInsightsPanelState(Inputs inputs, std::function<QDate()> today,
                                                 QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_today(std::move(today))
    , m_to(m_today())
    , m_from(m_to.addDays(-6))
{ }

AssetInsightsPanelState::~AssetInsightsPanelState()
{
    ++m_generation;
}

const NativeAssetInsights *AssetInsightsPanelState::shown() const
{
    if (!m_insights)
        return nullptr;
    if (m_inputs.pinSession && (!active() || !m_verified))
        return nullptr;
    return &*m_insights;
}

bool AssetInsightsPanelState::_stale(quint64 generation) const
{
    return !active() || m_generation != generation;
}

void AssetInsightsPanelState::setInputs(Inputs inputs)
{
    // onError is left out of the comparison: a new handler is stored below but does not cause a
    // reload.
    const bool same = inputs.api == m_inputs.api && inputs.websiteUserId == m_inputs.websiteUserId
        && inputs.asset.id() == m_inputs.asset.id()
        && inputs.asset.clientId() == m_inputs.asset.clientId()
        && inputs.pinSession == m_inputs.pinSession;
    m_inputs = std::move(inputs);
    if (same)
        return;
    _invalidate();
    load();
    Q_EMIT changed();
}

void AssetInsightsPanelState::setSurroundings(bool visible, bool foreground)
{
    const bool wasActive = active();
    const bool wasForeground = m_foreground;
    m_dependenciesReady = true;
    m_visible = visible;
    m_foreground = foreground;
    // Hiding only the tab in pinned mode keeps the result for _resume. In unpinned mode any loss
    // of activity drops it, and the next activation loads afresh.
    if (active() && !wasActive) {
        _resume();
    } else if (wasActive && !active() && m_foreground && m_inputs.pinSession) {
        // Kept for a quick return, but hidden until the session is read again.
        ++m_generation;
        m_loading = false;
        m_error.reset();
        m_verified = false;
    } else if (wasActive && !active()) {
        _invalidate();
    } else if (wasForeground && !m_foreground && m_inputs.pinSession) {
        // No pinned result survives a trip to the background.
        _invalidate();
    }
    Q_EMIT changed();
}

void AssetInsightsPanelState::_invalidate()
{
    ++m_generation;
    m_insights.reset();
    m_pinnedSession.reset();
    m_error.reset();
    m_loading = false;
    // With no result left there is nothing to verify, so the flag returns to its default. A
    // message for the user has to be set after this call, which clears m_error.
    m_verified = true;
}

void AssetInsightsPanelState::_resume()
{
    if (m_inputs.pinSession && m_insights && m_pinnedSession) {
        _runResume();
        return;
    }
    load();
}

void AssetInsightsPanelState::load(bool quiet)
{
    if (!active())
        return;
    _runLoad(quiet);
}

void AssetInsightsPanelState::preset(int days)
{
    m_to = m_today();
    // Both ends count: with days = 7 and today 7 March, the start is six days back, 1 March.
    m_from = m_to.addDays(-(days - 1));
    load();
    Q_EMIT changed();
}

void AssetInsightsPanelState::chooseRange(QDate from, QDate to, quint64 openedGeneration)
{
    if (!active() || m_generation != openedGeneration || !from.isValid() || !to.isValid())
        return;
    // daysTo counts the steps between the ends, so 92 days inclusive are 91 steps: 1 January to 1
    // April in a leap year passes, 2 April does not.
    if (to < from || from.daysTo(to) >= 92) {
        m_error = u"Choose a date range of up to 92 calendar days."_s;
        Q_EMIT changed();
        return;
    }
    m_from = from;
    m_to = to;
    load();
    Q_EMIT changed();
}

void AssetInsightsPanelState::setSection(AssetInsightsSection section)
{
    m_section = section;
    Q_EMIT changed();
}

QCoro::Task<QString> AssetInsightsPanelState::_readSession()
{
    const QPointer<LiveMapApi> api = m_inputs.api;
    if (!api)
        throw LiveMapException(u"Asset analysis is no longer active."_s);
    QString session = co_await api->readSession();
    co_return session;
}

void AssetInsightsPanelState::_report(const LiveMapException &error)
{
    if (m_inputs.onError)
        m_inputs.onError(error);
}

QCoro::Task<void> AssetInsightsPanelState::_runResume()
{
    QPointer<AssetInsightsPanelState> self(this);
    const quint64 generation = ++m_generation;
    const std::optional<QString> pinned = m_pinnedSession;
    std::exception_ptr failure;
    try {
        const QString session = co_await _readSession();
        // The object may be gone or newer work begun after an await, so self is tested before any
        // member is touched.
        if (!self || _stale(generation))
            co_return;
        if (session != pinned)
            throw LiveMapException(kInsightsAccountChanged);
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed again because a read that threw skips the check inside the try block.
    if (!self || _stale(generation))
        co_return;
    if (!failure) {
        // The kept result becomes visible now, and the quiet load replaces it without blanking the
        // view first.
        m_verified = true;
        Q_EMIT changed();
        load(true);
        co_return;
    }
    _invalidate();
    const std::optional<LiveMapException> platform = asLiveMapException(failure);
    const LiveMapException reported = platform.value_or(
        LiveMapException(u"Could not verify your account. Reopen asset analysis."_s));
    m_error = reported.message();
    Q_EMIT changed();
    _report(reported);
}

QCoro::Task<void> AssetInsightsPanelState::_runLoad(bool quiet)
{
    QPointer<AssetInsightsPanelState> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    if (!quiet) {
        m_insights.reset();
        m_pinnedSession.reset();
    }
    Q_EMIT changed();
    const bool pinned = m_inputs.pinSession;
    const std::optional<QString> kept = m_pinnedSession;
    const QPointer<LiveMapApi> api = m_inputs.api;
    const LiveMapAsset asset = m_inputs.asset;
    const QDate from = m_from;
    const QDate to = m_to;
    std::optional<QString> session;
    std::optional<NativeAssetInsights> result;
    std::exception_ptr failure;
    try {
        if (pinned) {
            session = co_await _readSession();
            if (!self || _stale(generation))
                co_return;
            if (quiet && session != kept)
                throw LiveMapException(kInsightsAccountChanged);
        }
        if (!api)
            throw LiveMapException(u"Asset analysis is no longer active."_s);
        // Lets the client ask whether this load is still current. The QPointer is tested first
        // because the state can be destroyed during the fetch.
        const auto isActive = [self, generation] { return self && !self->_stale(generation); };
        NativeAssetInsightsApi client(*api, m_inputs.websiteUserId, isActive);
        result = co_await client.fetch(asset, from, to);
        if (!self || _stale(generation))
            co_return;
        if (pinned) {
            // The session is read before and after the fetch; only if both reads agree can the
            // result be tied to that one session.
            const QString after = co_await _readSession();
            if (!self || _stale(generation))
                co_return;
            if (after != session)
                throw LiveMapException(kInsightsAccountChanged);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _stale(generation))
        co_return;
    if (failure) {
        _failed(generation, failure);
        co_return;
    }
    m_insights = std::move(result);
    ++m_resultRevision;
    m_pinnedSession = session;
    m_verified = true;
    m_loading = false;
    Q_EMIT changed();
}

void AssetInsightsPanelState::_failed(quint64 generation, const std::exception_ptr &failure)
{
    QPointer<AssetInsightsPanelState> self(this);
    QString message = u"Could not load asset analysis. Please try again."_s;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException &error) {
        // The handler is outside code that may destroy this object or start another load, which is
        // why self and the generation are checked again below.
        _report(error);
        message = error.statusCode() == 404
            ? u"Asset analysis is not available on this server or for this asset."_s
            : error.message();
    } catch (const LiveMapFormatException &error) {
        message = error.message();
    } catch (...) { }
    if (!self || _stale(generation))
        return;
    // Applies to quiet loads as well: if the refresh fails, the result that was on show is
    // dropped.
    if (m_inputs.pinSession) {
        m_insights.reset();
        m_pinnedSession.reset();
    }
    m_loading = false;
    m_error = message;
    Q_EMIT changed();
}
