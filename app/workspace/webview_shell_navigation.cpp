// The navigation catalogue of each web profile: when it is read, from where
// (a page of the profile first, the platform's apps page over HTTP for the
// signed-in user's own profile when no page can be read), and when it is
// forgotten. Every read carries the reader pair, the tab's generation, the
// document it started on and, over HTTP, the primary generation; a result
// that arrives after any of them moved is dropped.
#include "app/workspace/webview_shell_state.h"

#include "app/navigation/navigation_catalog.h"
#include "app/navigation/navigation_catalog_api.h"
#include "app/navigation/navigation_catalog_script.h"
#include "app/workspace/mobile_menu_request.h"
#include "app/workspace/workspace_log.h"

#include <QTimer>
#include <QWebEnginePage>

namespace {

// Catalogues read over HTTP and the one handed in at start are filed under this key, while page
// reads are filed under profile.id. primaryNavigationCatalog() sees both only because the primary
// profile's id is this same string.
const QString kPrimaryProfileId = QStringLiteral("primary");

} // namespace

// The user sees this one text whatever went wrong; the cause goes to the workspace log only.
const QString WebviewShellState::kNavigationCatalogError
    = QStringLiteral("Could not load your pages. Please try again.");

NavigationCatalogPtr WebviewShellState::primaryNavigationCatalog() const
{
    // Null when nothing has been read yet, so callers must test the pointer before use.
    return _navigationCatalogs.value(kPrimaryProfileId);
}

NavigationCatalogPtr WebviewShellState::navigationCatalog(const QString &profileId) const
{
    return _navigationCatalogs.value(profileId);
}

std::optional<QString> WebviewShellState::navigationError(const QString &profileId) const
{
    // No entry means no failure to report, which a default string from value() could not tell
    // apart from a stored one.
    if (!_navigationErrors.contains(profileId))
        return std::nullopt;
    return _navigationErrors.value(profileId);
}

void WebviewShellState::_adoptBootCatalog()
{
    // Fills an empty slot only, so a catalogue that was already read is not replaced by the older
    // one from the options.
    if (m_options.primaryNavigationCatalog && !_navigationCatalogs.value(kPrimaryProfileId))
        _navigationCatalogs.insert(kPrimaryProfileId, m_options.primaryNavigationCatalog);
}

WebviewTab *WebviewShellState::_navigationSourceTab(const QString &id) const
{
    // The probe tab is held by the menu request, so it is looked up there first; tab() covers the
    // ordinary tabs.
    if (_mobileMenuRequest && _mobileMenuRequest->probeTab
        && _mobileMenuRequest->probeTab->id == id)
        return _mobileMenuRequest->probeTab.get();
    return tab(id);
}

bool WebviewShellState::_isNavigationSource(const WebviewTab &tab) const
{
    // Compared by address, not by id: a record since replaced by another with the same id no
    // longer counts as a source.
    const bool probe = _mobileMenuRequest && _mobileMenuRequest->probeTab.get() == &tab;
    return probe || (tab.alive && this->tab(tab.id) == &tab);
}

bool WebviewShellState::_canReadNavigationCatalog(const WebviewTab &tab) const
{
    const bool probe = _mobileMenuRequest && _mobileMenuRequest->probeTab.get() == &tab;
    // While the menu insists on a new document, only its probe is read.
    if (_mobileMenuRequest && _mobileMenuRequest->freshDocument
        && _mobileMenuRequest->profile.id == tab.profile.id && !probe)
        return false;
    // A probe may be read before its chrome state is ready; an ordinary tab may not. Both need a
    // page that can use desktop chrome and a session that has not ended.
    return _isNavigationSource(tab) && (probe || tab.chromeState.ready) && tab.page
        && tab.page->canUseDesktopChrome() && !m_endedSessions.contains(tab.profile.id);
}

bool WebviewShellState::_hasNavigationReader(const QString &profileId) const
{
    if (!_navigationReaders.contains(profileId))
        return false;
    // An entry in the map is not proof of a running read. A reader stored with generation 4 stops
    // counting once its tab moves to 5, so a stale entry cannot block the next read.
    const NavigationReader reader = _navigationReaders.value(profileId);
    const WebviewTab *tab = _navigationSourceTab(reader.tabId);
    return tab && _canReadNavigationCatalog(*tab) && tab->catalogReading
        && reader.generation == tab->generation;
}

bool WebviewShellState::_navigationCatalogLoading(const WebSessionProfile &profile) const
{
    // Only the primary profile has the second way, over HTTP, so its loading flag is ignored for
    // other profiles.
    return _hasNavigationReader(profile.id) || (profile.isPrimary && _primaryCatalogLoading);
}

QString WebviewShellState::_navigationCatalogScript() const
{
    return navigationCatalogScriptForOrigin(m_options.config.platformOrigin());
}

// The generation is the one the caller saw when the page became ready. If a read started or the
// catalogue was cleared since, the tab has moved on and this late call does nothing.
void WebviewShellState::_onNavigationSourceReady(const QString &tabId, int generation)
{
    WebviewTab *tab = this->tab(tabId);
    if (!tab || !tab->chromeState.ready || !_isNavigationSource(*tab)
        || tab->generation != generation || _navigationCatalogs.value(tab->profile.id))
        return;
    if (!_sidebarWantsCatalog(tab->profile))
        return;
    // Marked before the read starts, so that an unforced _ensureDesktopSidebarCatalog does not
    // start another one if this read fails.
    _sidebarCatalogRequests.insert(tab->profile.id);
    _navigationErrors.remove(tab->profile.id);
    _loadNavigationCatalog(this, tabId);
}

// Starts at most one read for the profile: from the first readable tab, else over HTTP for the
// primary profile. With force set, an existing catalogue or an earlier attempt does not stop it,
// but a read already running still does.
void WebviewShellState::_ensureDesktopSidebarCatalog(const WebSessionProfile &profile, bool force)
{
    if (!m_options.nativeFeatures || m_endedSessions.contains(profile.id))
        return;
    if (!force && _navigationCatalogs.value(profile.id))
        return;
    if (_hasNavigationReader(profile.id) || (profile.isPrimary && _primaryCatalogLoading))
        return;
    // One automatic attempt per profile. Without this mark a failed read would be started again by
    // the next unforced call; clearing the catalogue removes it.
    if (!force && _sidebarCatalogRequests.contains(profile.id))
        return;
    for (const auto &record : std::as_const(m_tabs)) {
        // Tabs are tried in m_tabs order and the first readable one is used. The others are not
        // tried in the same call, even if its read fails later.
        if (record->profile.id != profile.id || !_canReadNavigationCatalog(*record))
            continue;
        _sidebarCatalogRequests.insert(profile.id);
        _navigationErrors.remove(profile.id);
        _loadNavigationCatalog(this, record->id);
        return;
    }
    // An isolated profile without a readable page waits for one.
    if (!profile.isPrimary)
        return;
    _sidebarCatalogRequests.insert(profile.id);
    // Raised before the request goes out, so an older answer no longer matches: a request sent
    // with 3 is dropped once this makes it 4.
    const int generation = ++_primaryCatalogGeneration;
    setState([&] {
        _primaryCatalogLoading = true;
        _navigationErrors.remove(profile.id);
    });
    _loadDesktopSidebarCatalogViaHttp(this, generation);
}

// Reads the catalogue from one tab's page in four steps: claim the reader slot, note which
// document is being read, wait for the script, then publish only if nothing moved. The arguments
// are taken by value because the coroutine outlives the call that started it.
QCoro::Task<> WebviewShellState::_loadNavigationCatalog(QPointer<WebviewShellState> self,
                                                        QString tabId)
{
    WebviewTab *tab = self->_navigationSourceTab(tabId);
    if (!tab || !self->_canReadNavigationCatalog(*tab)
        || self->_hasNavigationReader(tab->profile.id) || !tab->page || !tab->page->webPage())
        co_return;
    // Copied because the tab may be gone by the time the read ends, and the profile is still
    // needed then.
    const WebSessionProfile profile = tab->profile;
    // The new number outdates whatever was started on this tab before. It is stored in the reader
    // pair as well, and both must still agree when the result arrives.
    const int generation = ++tab->generation;
    // The pair and catalogReading are both set before the first suspension, so
    // _hasNavigationReader turns a second caller away from here on.
    self->_navigationReaders.insert(profile.id, {tabId, generation});
    tab->catalogReading = true;
    self->_scheduleNavigationRefresh(profile.id);
    // Sidebars show that a read runs.
    self->rebuildAfterFrame();

    // These values together identify the document. The guarded pointers turn null if the page or
    // its engine page is deleted during the wait.
    const QPointer<WebviewPage> page = tab->page;
    const QPointer<QWebEnginePage> controller = page->webPage();
    const QString documentToken = page->documentToken();
    const std::optional<QUrl> url = page->currentUrl();
    const QString documentId = tab->chromeState.documentId;
    const QString origin = self->m_options.config.platformOrigin();
    const bool probe = self->_mobileMenuRequest && self->_mobileMenuRequest->probeTab.get() == tab;
    const std::chrono::milliseconds limit = self->m_navigationTimings.pageRead;

    // Stays null when the read or the parsing throws; the code below takes null as failure.
    NavigationCatalogPtr catalog;
    try {
        NavigationCatalogPageRead read;
        read.expectedDocument = documentId;
        read.expectedUrl = url.value_or(QUrl());
        read.isProbe = probe;
        QCoro::Task<QJsonObject> reading
            = readNavigationCatalogDocument(controller, origin, read, limit);
        const QJsonObject document = co_await std::move(reading);
        catalog = std::make_shared<const NavigationCatalog>(
            NavigationCatalog::fromJson(document, QUrl(origin)));
    } catch (const std::exception &error) {
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-WORKSPACE] navigation read failed: ")
                       + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Looked up again, since the pointer from before the wait may no longer be valid.
    tab = self->_navigationSourceTab(tabId);
    // Success and failure are both dropped when one of these differs. If the user navigated during
    // the read, for instance, the document token has changed and no error is shown for a page that
    // is no longer there.
    const bool current = tab && self->_canReadNavigationCatalog(*tab)
        && self->_navigationReaders.value(profile.id) == NavigationReader {tabId, generation}
        && tab->generation == generation && tab->page == page && page
        && page->webPage() == controller && controller && page->documentToken() == documentToken
        && page->currentUrl() == url && tab->chromeState.documentId == documentId;
    if (current) {
        self->setState([&] {
            // A failed read adds the error but leaves a catalogue from an earlier read in place.
            if (!catalog) {
                if (profile.isPrimary)
                    self->_primaryCatalogLoading = false;
                self->_navigationErrors.insert(profile.id, kNavigationCatalogError);
                return;
            }
            self->_navigationCatalogs.insert(profile.id, catalog);
            self->_navigationErrors.remove(profile.id);
            if (profile.isPrimary) {
                // A page read wins over an HTTP read still in flight.
                ++self->_primaryCatalogGeneration;
                self->_primaryCatalogLoading = false;
            }
        });
        // Told after the state is set, so a menu that completes here finds the new catalogue
        // already stored.
        self->_finishMobileMenuCatalog(
            profile.id, catalog ? std::nullopt : std::optional(kNavigationCatalogError));
    }
    // Runs for dropped results too, but only while the slot still holds this read's pair. A newer
    // read that took the slot keeps it.
    if (self->_navigationReaders.value(profile.id) == NavigationReader {tabId, generation}) {
        self->_navigationReaders.remove(profile.id);
        WebviewTab *reader = self->_navigationSourceTab(tabId);
        // The tab may have stopped being a source during the read. Its record is then found
        // directly, so that catalogReading does not stay set on it.
        if (!reader)
            reader = self->record(tabId);
        if (reader)
            reader->catalogReading = false;
    }
    // Another tab, or a probe, takes over a menu still waiting.
    const std::shared_ptr<MobileMenuRequest> menu = self->_mobileMenuRequest;
    if (menu && menu->loading && menu->profile.id == profile.id)
        self->_prepareMobileMenuCatalog(menu);
}

// Serves the primary profile only. It has no page to compare with, so the generation alone decides
// whether the answer still counts.
QCoro::Task<> WebviewShellState::_loadDesktopSidebarCatalogViaHttp(QPointer<WebviewShellState> self,
                                                                   int generation)
{
    const QUrl origin(self->m_options.config.platformOrigin());
    NavigationCatalogPtr catalog;
    try {
        NavigationCatalogApi api(origin);
        QCoro::Task<QJsonObject> loading = api.loadDocument();
        const QJsonObject document = co_await std::move(loading);
        catalog = std::make_shared<const NavigationCatalog>(
            NavigationCatalog::fromJson(document, origin));
    } catch (const std::exception &error) {
        // The reader's own messages are not for the user.
        debugPrint(lcWorkspace(),
                   QStringLiteral("[CV-WORKSPACE] navigation over HTTP failed: ")
                       + QString::fromUtf8(error.what()));
    }
    // Whoever raised the generation has also set the loading flag to suit, so an outdated answer
    // leaves the flag alone.
    if (!self || self->_primaryCatalogGeneration != generation)
        co_return;
    self->setState([&] {
        self->_primaryCatalogLoading = false;
        if (!catalog) {
            self->_navigationErrors.insert(kPrimaryProfileId, kNavigationCatalogError);
            return;
        }
        self->_navigationErrors.remove(kPrimaryProfileId);
        self->_navigationCatalogs.insert(kPrimaryProfileId, catalog);
    });
}

// Drops what is known for one profile and outdates its reads in progress, then loads again if a
// window shows that profile's sidebar.
void WebviewShellState::_clearNavigationCatalog(const WebSessionProfile &profile)
{
    setState([&] {
        _navigationCatalogs.remove(profile.id);
        _navigationReaders.remove(profile.id);
        _cancelNavigationRefresh(profile.id);
        for (const auto &record : std::as_const(m_tabs)) {
            if (record->profile.id != profile.id)
                continue;
            // A script still running in the page cannot be called back. Raising the generation
            // makes _loadNavigationCatalog drop its result on arrival.
            ++record->generation;
            record->catalogReading = false;
        }
        _navigationErrors.remove(profile.id);
        // Without this the earlier attempt would still count, and the unforced reload below would
        // return early.
        _sidebarCatalogRequests.remove(profile.id);
        if (profile.isPrimary) {
            ++_primaryCatalogGeneration;
            _primaryCatalogLoading = false;
        }
        // The reads were just outdated, so a menu still waiting for this profile would get no
        // result from them; it is ended with the error instead.
        if (_mobileMenuRequest && _mobileMenuRequest->profile.id == profile.id)
            _mobileMenuRequest->finish(kNavigationCatalogError);
    });
    // A sidebar on show loads again at once.
    for (const qint64 viewId : m_layouts.keys()) {
        const WebviewTab *selected = shownTab(viewId);
        // A window that shows no tab counts as the primary profile's.
        const bool ofProfile = selected ? selected->profile.id == profile.id : profile.isPrimary;
        if (!ofProfile || !_desktopNativeSidebarVisibleIn(viewId, selected, std::nullopt))
            continue;
        // Queued so that it runs after the current change is complete. The profile is copied
        // because the caller's reference may be gone by then. One call is enough for several
        // windows, as catalogues are kept per profile.
        QTimer::singleShot(0, this, [this, profile] { _ensureDesktopSidebarCatalog(profile); });
        return;
    }
}

void WebviewShellState::_clearPrimaryProfileCache()
{
    // Outdates an HTTP read and allows a new attempt. The stored catalogue and a page read in
    // progress are left as they are.
    ++_primaryCatalogGeneration;
    _primaryCatalogLoading = false;
    _navigationErrors.remove(kPrimaryProfileId);
    _sidebarCatalogRequests.remove(kPrimaryProfileId);
}

void WebviewShellState::_forgetNavigationCatalogs()
{
    _navigationCatalogs.clear();
    _navigationReaders.clear();
    _navigationErrors.clear();
    _sidebarCatalogRequests.clear();
    ++_primaryCatalogGeneration;
    _primaryCatalogLoading = false;
    // Raised for the tabs of all profiles, so that page reads still running drop their results
    // instead of filling the emptied maps again.
    for (const auto &record : std::as_const(m_tabs)) {
        ++record->generation;
        record->catalogReading = false;
    }
    _cancelNavigationRefreshTimers();
    _endMobileMenuRequest(kNavigationCatalogError);
    rebuildAfterFrame();
}
