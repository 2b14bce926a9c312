/*
 * Holds the share links, the form for a new one and the flags that decide what may run now.
 * Refresh, generate and revoke start only when canAct() allows it, raise _busy, await the API and
 * then compare the generation noted at the start with the current one before storing a reply.
 * Hiding, failing and closing all raise that generation, so a late reply can't bring back
 * forgotten links. Clearing also drops _linksLoaded, so a refresh must succeed before another link
 * can be generated. Views follow through changed().
 */
#include "app/asset_inspector/asset_share_sheet_controller.h"

#include "app/asset_inspector/native_asset_share_api.h"

using namespace Qt::StringLiterals;

namespace {

const QString kHidden = u"Refresh existing links to continue after returning to this asset."_s;

} // namespace

QString assetShareWindowLabel(AssetShareWindow window)
{
    switch (window) {
    case AssetShareWindow::day:
        return u"Last 24 hours"_s;
    case AssetShareWindow::week:
        return u"Last 7 days"_s;
    case AssetShareWindow::month:
        return u"Last 30 days"_s;
    case AssetShareWindow::custom:
        break;
    }
    return u"Custom"_s;
}

std::optional<int> assetShareWindowDays(AssetShareWindow window)
{
    switch (window) {
    case AssetShareWindow::day:
        return 1;
    case AssetShareWindow::week:
        return 7;
    case AssetShareWindow::month:
        return 30;
    case AssetShareWindow::custom:
        break;
    }
    return std::nullopt;
}

// Rethrows the stored exception to pick the text by its type, so `error` must hold one; a null
// pointer can't be rethrown. Types other than the two named give the general text, which keeps
// their details off the sheet.
QString assetShareMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &failure) {
        return failure.message();
    } catch (const LiveMapArgumentException &refusal) {
        return refusal.message().isEmpty() ? u"Choose a valid history window."_s
                                           : refusal.message();
    } catch (...) { }
    return u"Could not update share links. Please refresh the links and try again."_s;
}

AssetShareSheetController::AssetShareSheetController(std::shared_ptr<NativeAssetShareApi> api,
                                                     Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_hooks(std::move(hooks))
{
    // Filling in a clock here lets the other methods call m_hooks.now without testing it.
    if (!m_hooks.now)
        m_hooks.now = [] { return QDateTime::currentDateTime(); };
    const QDateTime now = m_hooks.now();
    _customEnd = now;
    // 604800 seconds are 7 * 86400, so the custom range starts out as the last seven days.
    _customStart = now.addSecs(-604800);
}

AssetShareSheetController::~AssetShareSheetController()
{
    close();
}

bool AssetShareSheetController::contextActive() const
{
    return _visible && _appActive && _activeFlag;
}

bool AssetShareSheetController::canAct() const
{
    return !_busy && !_confirming && !_blocked && contextActive();
}

// True when a result awaited since `generation` may still be stored. The number matters besides
// contextActive(): a sheet hidden and shown again during a request is active once more, but its
// generation has moved on.
bool AssetShareSheetController::still(quint64 generation) const
{
    return m_shown && generation == _generation && contextActive();
}

void AssetShareSheetController::setWindow(AssetShareWindow window)
{
    if (!canAct())
        return;
    _window = window;
    Q_EMIT changed();
}

void AssetShareSheetController::setExpiryDays(int days)
{
    if (!canAct())
        return;
    _expiryDays = days;
    Q_EMIT changed();
}

// Stored without a signal and without canAct(); _generate() reads and trims it when a link is
// made.
void AssetShareSheetController::setLabel(const QString &label)
{
    _label = label;
}

void AssetShareSheetController::setCustomStart(const QDateTime &start)
{
    _customStart = start;
    _noticeText.reset();
    Q_EMIT changed();
}

void AssetShareSheetController::setCustomEnd(const QDateTime &end)
{
    _customEnd = end;
    _noticeText.reset();
    Q_EMIT changed();
}

// `wasActive` must be read before the flag changes. Data is cleared only on the step from active
// to inactive, so a second flag going false doesn't raise the generation again, and becoming
// active restores nothing by itself.
void AssetShareSheetController::activityChanged(bool wasActive)
{
    if (wasActive && !contextActive())
        _hidePrivateData();
    Q_EMIT changed();
}

void AssetShareSheetController::setVisible(bool visible)
{
    const bool was = contextActive();
    _visible = visible;
    activityChanged(was);
}

void AssetShareSheetController::setAppActive(bool active)
{
    const bool was = contextActive();
    _appActive = active;
    activityChanged(was);
}

void AssetShareSheetController::setContextActive(bool active)
{
    const bool was = contextActive();
    _activeFlag = active;
    activityChanged(was);
}

void AssetShareSheetController::close()
{
    // Nothing sets this back to true, so a closed controller stays closed.
    m_shown = false;
    ++_generation;
}

void AssetShareSheetController::_clearPrivateData()
{
    ++_generation;
    _links.clear();
    _created.reset();
    _copiedUrl.reset();
    _linksLoaded = false;
}

void AssetShareSheetController::_hidePrivateData()
{
    _clearPrivateData();
    _noticeText = kHidden;
}

// Callers check the generation first, because clearing raises it and would make their own
// comparison fail. A 403 or expired session sets _blocked, which nothing resets, so canAct() stays
// false from then on.
void AssetShareSheetController::_failure(std::exception_ptr error)
{
    if (!m_shown)
        return;
    std::optional<LiveMapException> platform;
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &failure) {
        platform = failure;
    } catch (...) { }
    const bool expired = platform && platform->sessionExpired();
    const bool blocking = platform && (platform->statusCode() == 403 || expired);
    _clearPrivateData();
    _noticeText = assetShareMessage(error);
    if (blocking) {
        _blocked = true;
        _createUncertain = false;
    }
    Q_EMIT changed();
    // Comes last because the hook may lead to the sheet closing; no member is touched after it,
    // and the callers test `self` again.
    if (expired && m_hooks.onSessionExpired)
        m_hooks.onSessionExpired();
}

QCoro::Task<> AssetShareSheetController::_refresh()
{
    if (!canAct())
        co_return;
    // The controller can be destroyed while the request is pending, so members are touched after
    // the await only once this guarded pointer has been tested.
    QPointer<AssetShareSheetController> self(this);
    const quint64 generation = _generation;
    _busy = true;
    _noticeText.reset();
    Q_EMIT changed();
    // The local copy lives in the coroutine frame and keeps the API object alive even if the
    // controller goes away first.
    std::shared_ptr<NativeAssetShareApi> api = m_api;
    std::exception_ptr failure;
    QList<AssetShareLink> links;
    try {
        links = co_await api->list();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A full list settles whether an uncertain link was made, so the flag that holds back
    // _generate() is cleared here.
    if (!failure && still(generation)) {
        _links = links;
        _linksLoaded = true;
        _createUncertain = false;
    }
    if (failure && generation == _generation)
        _failure(failure);
    if (!self || !m_shown)
        co_return;
    // Reset even when the result was dropped; otherwise a sheet hidden and shown again during the
    // request would stay busy.
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> AssetShareSheetController::_generate()
{
    if (!canGenerate())
        co_return;
    QPointer<AssetShareSheetController> self(this);
    const quint64 generation = _generation;
    const QDateTime now = m_hooks.now();
    const std::optional<int> days = assetShareWindowDays(_window);
    // Fixed windows end at `now`: a week starts 7 * 86400 = 604800 seconds earlier. The custom
    // window takes both stored instants instead.
    const QDateTime start = days ? now.addSecs(-qint64(*days) * 86400) : _customStart;
    const QDateTime end = days ? now : _customEnd;
    std::optional<AssetShareDraft> draft;
    try {
        draft.emplace(start, end, _expiryDays, _label.trimmed());
        // A draft that is refused ends here with a notice, before _busy is raised or the
        // previously created link is dropped.
        draft->validate(now);
    } catch (...) {
        _noticeText = assetShareMessage(std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    _busy = true;
    _noticeText.reset();
    _created.reset();
    _copiedUrl.reset();
    Q_EMIT changed();
    std::shared_ptr<NativeAssetShareApi> api = m_api;
    std::exception_ptr failure;
    bool received = false;
    try {
        const AssetShareCreated created = co_await api->create(*draft);
        if (self && still(generation)) {
            // Published before the list is reloaded, so the new link shows without waiting for the
            // second request.
            _created = created;
            received = true;
            Q_EMIT changed();
            const QList<AssetShareLink> links = co_await api->list();
            if (self && still(generation))
                _links = links;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && generation == _generation) {
        // A failure before the reply leaves open whether the link exists, so generating stays off
        // until a refresh succeeds. Once the reply was received the creation is known, and a
        // failing reload doesn't set the flag.
        if (!received && m_shown)
            _createUncertain = true;
        _failure(failure);
    }
    if (!self || !m_shown)
        co_return;
    _busy = false;
    Q_EMIT changed();
}

// Takes the link by value, since the list it came from may be cleared while the question or the
// request is pending.
QCoro::Task<> AssetShareSheetController::_revoke(AssetShareLink link)
{
    if (!canAct() || link.revoked || !m_hooks.confirm)
        co_return;
    QPointer<AssetShareSheetController> self(this);
    const quint64 generation = _generation;
    _confirming = true;
    Q_EMIT changed();
    bool yes = false;
    try {
        yes = co_await m_hooks.confirm(link);
    } catch (...) {
        // A question that fails counts as a no.
        yes = false;
    }
    if (!self || !m_shown)
        co_return;
    // Must be cleared before the next test, as canAct() is false while it is set. The generation
    // is compared too: a yes given after the sheet was hidden and shown again revokes nothing.
    _confirming = false;
    Q_EMIT changed();
    if (!yes || !canAct() || generation != _generation)
        co_return;
    _busy = true;
    _noticeText.reset();
    Q_EMIT changed();
    std::shared_ptr<NativeAssetShareApi> api = m_api;
    std::exception_ptr failure;
    try {
        co_await api->revoke(link);
        if (self && still(generation)) {
            // Marks the link as revoked in place, so the sheet shows it even before the reloaded
            // list arrives.
            for (AssetShareLink &shown : _links) {
                if (shown.token == link.token)
                    shown = shown.revokedCopy();
            }
            if (_created && _created->token == link.token)
                _created.reset();
            _copiedUrl.reset();
            Q_EMIT changed();
            const QList<AssetShareLink> links = co_await api->list();
            if (self && still(generation))
                _links = links;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && generation == _generation)
        _failure(failure);
    if (!self || !m_shown)
        co_return;
    _busy = false;
    Q_EMIT changed();
}

// An absent clipboard hook is treated like a failed copy, and the notice then asks the user to
// copy by hand.
void AssetShareSheetController::_copy(const QString &url)
{
    if (!canAct())
        return;
    const quint64 generation = _generation;
    const bool copied = m_hooks.clipboard && m_hooks.clipboard(url);
    if (!copied) {
        if (m_shown)
            _noticeText = u"Could not copy the link. Select and copy the URL."_s;
    } else if (still(generation)) {
        _copiedUrl = url;
    }
    Q_EMIT changed();
}
