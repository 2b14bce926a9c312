/*
 * Keeps the state of a maintenance workspace: the open section, its list page, the selected
 * record, filters, ticks and the client being viewed. Control starts in initialize(), which makes
 * a repository, binds stored preferences and runs loadBootstrap(); that leads to loadList(), which
 * in turn calls loadDetail() for the row to show. These steps are coroutines that can overlap, so
 * three counters for bootstrap, list and detail mark the newest request, and a reply carrying an
 * older number is dropped. State is changed inside setState(), which emits changed() once the
 * change is complete. List and detail loads need a bootstrap and a repository, and return at once
 * without them.
 */
#include "app/maintenance/maintenance_workspace_controller.h"

#include "app/maintenance/data/maintenance_texts.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Typing restarts this delay, so keys pressed at 0 and 200 ms lead to one request at 500 ms.
constexpr auto kSearchDelay = 300ms;
constexpr auto kRefreshInterval = 30s;
constexpr auto kResumeGuard = 400ms;
// With a 30 s tick, a list loaded at 10:00:00 is still left alone at 290 s and is reloaded by the
// first tick at or after 300 s.
constexpr qint64 kAutoRefreshAgeSeconds = 300;
// A reload fetches from the start and replaces the page, so a longer list the user has extended
// with more rows is not cut back under them.
constexpr qsizetype kAutoRefreshRows = 40;

// Keys are matched against the server's resources and the registered screens; the order here is
// the order tools() returns.
const QList<QPair<QString, QString>> kTools {
    {QStringLiteral("schedule"), QStringLiteral("Upcoming services")},
    {QStringLiteral("service_history"), QStringLiteral("Service history")},
    {QStringLiteral("rule_tools"), QStringLiteral("Rule tools")},
    {QStringLiteral("service_technicians"), QStringLiteral("Service contacts")},
    {QStringLiteral("purchase_orders"), QStringLiteral("Purchase orders")},
    {QStringLiteral("kits"), QStringLiteral("Service kits")},
    {QStringLiteral("suppliers"), QStringLiteral("Suppliers")},
    {QStringLiteral("locations"), QStringLiteral("Stock locations")},
    {QStringLiteral("catalogue"), QStringLiteral("Import & export parts")},
};

// No sort at all counts as not due, which is what ends the retry in loadList() after it clears a
// refused sort.
bool isDueSort(const std::optional<QString> &sort)
{
    return sort && (*sort == u"due" || *sort == u"-due");
}

} // namespace

// Load times and their age are both read through this one replaceable function, so a substituted
// clock keeps the two consistent.
std::function<QDateTime()> MaintenanceWorkspaceController::clock
    = [] { return QDateTime::currentDateTime(); };

// Timers and the preferences store are set up before initialize(), because a QCoro task starts
// running at once and uses both. The returned task is dropped; the coroutine carries on by itself.
MaintenanceWorkspaceController::MaintenanceWorkspaceController(MaintenanceWorkspaceInputs inputs,
                                                               QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , _section(m_inputs.initialSection)
{
    _filter = defaultFilter(_section);
    // A workspace opened on a given client or record stays there when the shared selection moves,
    // until chooseClient() switches to another client.
    _followSharedClient = !m_inputs.initialClientId && !m_inputs.initialRecordId;
    _searchTimer.setSingleShot(true);
    _searchTimer.setInterval(kSearchDelay);
    connect(&_searchTimer, &QTimer::timeout, this, [this] { loadList(); });
    _refreshTimer.setInterval(kRefreshInterval);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] {
        if (_section != MaintenanceSection::rules && _section != MaintenanceSection::service)
            return;
        // The relative texts (freshness, due) move on.
        Q_EMIT changed();
        autoRefresh();
    });
    _refreshTimer.start();
    _resumeTimer.setSingleShot(true);
    _resumeTimer.setInterval(kResumeGuard);
    connect(&_resumeTimer, &QTimer::timeout, this, [this] {
        // A press that began while input was absorbed keeps the guard up past the timeout;
        // endFocusClick() then lifts it.
        if (!_focusClick && _absorbing)
            setState([&] { _absorbing = false; });
    });
    if (m_inputs.supportDirectory)
        _defaultPreferences
            = std::make_unique<MaintenanceClientPreferencesStore>(m_inputs.supportDirectory);
    initialize();
}

// The counters go up before the repository closes. A QPointer is cleared only later, in the
// QObject destructor, so a coroutine resumed by close() would still see a live object and must be
// stopped by its outdated number.
MaintenanceWorkspaceController::~MaintenanceWorkspaceController()
{
    ++_bootstrapGeneration;
    ++_listGeneration;
    ++_detailGeneration;
    QObject::disconnect(_sharedClientConnection);
    if (_repository)
        _repository->close();
}

// The change runs synchronously, which is why callers may capture locals by reference. Listeners
// run after it and see the finished state, not a half-made one.
void MaintenanceWorkspaceController::setState(const std::function<void()> &change)
{
    change();
    Q_EMIT changed();
}

// Null when there is no repository or when it is of another kind; tools() then offers nothing.
NativeMaintenanceApi *MaintenanceWorkspaceController::platformClient() const
{
    return dynamic_cast<NativeMaintenanceApi *>(_repository.get());
}

// False until a bootstrap has loaded, so optional features stay off while loading.
bool MaintenanceWorkspaceController::supports(QStringView feature) const
{
    return _bootstrap && _bootstrap->supports(feature);
}

QString MaintenanceWorkspaceController::defaultFilter(MaintenanceSection section) const
{
    if (section == MaintenanceSection::rules)
        return QStringLiteral("active");
    if (section == MaintenanceSection::service)
        return QStringLiteral("incomplete");
    return {};
}

// Servers without the status features get a shorter fixed list. Before a bootstrap is there,
// support is unknown and the section's full list is used.
QList<QPair<QString, QString>> MaintenanceWorkspaceController::filters() const
{
    if (_bootstrap && _section == MaintenanceSection::rules && !supports(u"rule_status"))
        return {{QStringLiteral("active"), QStringLiteral("Active")},
                {QStringLiteral("paused"), QStringLiteral("Paused")},
                {QStringLiteral("draft"), QStringLiteral("Drafts")}};
    if (_bootstrap && _section == MaintenanceSection::service && !supports(u"service_status"))
        return {{QStringLiteral("open"), QStringLiteral("Open")},
                {QStringLiteral("cleared"), QStringLiteral("Serviced")}};
    return maintenanceSectionFilters(_section);
}

// Returns the key if the current section offers it, otherwise an empty string. The answer depends
// on _section and _bootstrap, so both must be set before calling.
QString MaintenanceWorkspaceController::offeredFilter(const QString &key) const
{
    if (key.isEmpty())
        return key;
    for (const auto &[offered, label] : filters()) {
        if (offered == key)
            return key;
    }
    return {};
}

// A tool needs both sides: the server must offer the resource and the application must have
// registered a screen under the same key.
QList<QPair<QString, QString>> MaintenanceWorkspaceController::tools() const
{
    QList<QPair<QString, QString>> offered;
    if (!platformClient() || !_bootstrap)
        return offered;
    for (const auto &tool : kTools) {
        if (_bootstrap->offersResource(tool.first)
            && m_inputs.screens.toolScreens.contains(tool.first))
            offered.append(tool);
    }
    return offered;
}

MaintenanceListFooter MaintenanceWorkspaceController::listFooter() const
{
    MaintenanceListFooter footer;
    footer.error = _listError;
    footer.loadingMore = _loadingMore;
    if (!_page)
        return footer;
    footer.hasMore = _page->nextCursor.has_value();
    // Upcoming rows count towards the loaded text only in the service section; elsewhere the
    // number passed is 0.
    const qsizetype upcoming = _section == MaintenanceSection::service ? _page->upcoming.size() : 0;
    footer.loaded = maintenanceLoadedText(_page->items.size(), upcoming);
    return footer;
}

// Sections other than rules share the service filters here; hasListFilters() tells whether filters
// apply at all.
const MaintenanceRuleFilters &MaintenanceWorkspaceController::listFilters() const
{
    return _section == MaintenanceSection::rules ? _ruleFilters : _serviceFilters;
}

bool MaintenanceWorkspaceController::hasListFilters() const
{
    if (_section == MaintenanceSection::rules)
        return supports(u"rule_filters");
    if (_section == MaintenanceSection::service)
        return supports(u"service_filters");
    return false;
}

std::optional<double> MaintenanceWorkspaceController::detailsWidth() const
{
    return _section == MaintenanceSection::rules ? _ruleDetailsWidth : _serviceDetailsWidth;
}

// Only the rules width reaches the stored view, and only when save is true. The service width
// lasts as long as this controller.
void MaintenanceWorkspaceController::setDetailsWidth(std::optional<double> width, bool save)
{
    setState([&] {
        if (_section == MaintenanceSection::rules)
            _ruleDetailsWidth = width;
        else
            _serviceDetailsWidth = width;
    });
    if (save && _section == MaintenanceSection::rules)
        saveRuleView();
}

// Errors other than an expired session are ignored here, so callers can pass any failure and still
// show their own text. initialize() clears the flag when it starts on a new repository.
void MaintenanceWorkspaceController::handleSession(const std::exception_ptr &error)
{
    const std::optional<MaintenanceException> maintenance = asMaintenanceException(error);
    if (!maintenance || !maintenance->sessionExpired() || _sessionReported)
        return;
    // One report per server client: its later failures say the same.
    _sessionReported = true;
    if (m_inputs.onSessionExpired)
        m_inputs.onSessionExpired();
}

// Silent until a bootstrap is loaded, since the destination includes the server's selected client.
void MaintenanceWorkspaceController::notifyDestination()
{
    if (!_bootstrap || !m_inputs.onDestinationChanged)
        return;
    m_inputs.onDestinationChanged(_section, _selectedId, _bootstrap->selectedClientId);
}

// Closes before releasing. With _repository empty, retry() takes the full initialize() path.
void MaintenanceWorkspaceController::suspendRepository()
{
    if (_repository)
        _repository->close();
    _repository.reset();
}

// Starts over from nothing: replies still under way are outdated first, then the old connection,
// scope and repository go before a new repository is requested. A failure is kept only if no later
// start has replaced this one.
QCoro::Task<void> MaintenanceWorkspaceController::initialize()
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = ++_bootstrapGeneration;
    ++_listGeneration;
    ++_detailGeneration;
    _searchTimer.stop();
    QObject::disconnect(_sharedClientConnection);
    _sharedClient.clear();
    _preferencesScope.reset();
    _pendingSharedClient.reset();
    suspendRepository();
    _sessionReported = false;
    setState([&] {
        _loadingBootstrap = true;
        _bootstrapError.reset();
        _bootstrap.reset();
        _page.reset();
        _record.reset();
    });
    try {
        std::unique_ptr<MaintenanceRepository> made = co_await m_inputs.createRepository();
        // The controller may be gone after any co_await, so self is tested before a member is
        // read. A repository that arrives too late has no owner yet and is closed here.
        if (!self || generation != _bootstrapGeneration) {
            if (made)
                made->close();
            co_return;
        }
        _repository = std::move(made);
        MaintenanceRepository *repository = _repository.get();
        const std::optional<QString> remembered
            = co_await bindClientPreferences(repository, generation);
        // Binding preferences also suspends, so the repository could have been replaced in the
        // meantime; the raw pointer is compared before going on.
        if (!self || generation != _bootstrapGeneration || _repository.get() != repository)
            co_return;
        std::optional<QString> client = m_inputs.initialClientId;
        if (!client && !m_inputs.initialRecordId)
            client = remembered;
        // Falling back to the server's default is allowed only for a remembered client. If the
        // caller named a client or record, a refusal is shown as an error instead of quietly
        // opening something else.
        const bool fallback = !m_inputs.initialClientId && !m_inputs.initialRecordId && remembered;
        // This call raises _bootstrapGeneration and handles its own failures, so the generation
        // held here is outdated from then on.
        co_await loadBootstrap(client, m_inputs.initialRecordId, false, fallback);
    } catch (...) {
        if (!self || generation != _bootstrapGeneration)
            co_return;
        bootstrapFailed(std::current_exception());
    }
}

// Connects the stored preferences and the shared client selection for this origin and user, and
// returns the client to open first. Preferences are optional: standard exceptions end in no client
// rather than a failed start.
QCoro::Task<std::optional<QString>>
MaintenanceWorkspaceController::bindClientPreferences(MaintenanceRepository *repository,
                                                      int generation)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    if (!_defaultPreferences)
        co_return std::nullopt;
    try {
        const MaintenancePreferencesScope scope(repository->origin(), repository->websiteUserId(),
                                                m_inputs.platformOrigin);
        MaintenanceClientPreferencesStore *store = _defaultPreferences.get();
        MaintenanceClientSelection *selection = co_await store->client(scope);
        std::optional<QString> remembered;
        try {
            remembered = co_await store->load(scope);
        } catch (const MaintenancePreferencesException &) {
            // An unreadable file counts as nothing remembered.
        }
        if (!self || generation != _bootstrapGeneration)
            co_return std::nullopt;
        // Assigned only after the generation check, because saveRuleView() and rememberClient()
        // write under whatever scope is set here.
        _preferencesScope = scope;
        const std::optional<MaintenanceRuleView> view = co_await store->loadRuleView(scope);
        if (!self || generation != _bootstrapGeneration)
            co_return std::nullopt;
        _ruleView = view;
        _sharedClient = selection;
        _sharedClientConnection
            = connect(selection, &ChangeNotifier::changed, this, [this] { sharedClientChanged(); });
        // The live shared selection wins over the stored one. The result must still pass
        // isMaintenanceId() before it may be sent to the server.
        const std::optional<QString> client = selection->value() ? selection->value() : remembered;
        if (client && isMaintenanceId(*client))
            co_return client;
    } catch (const std::exception &) { }
    co_return std::nullopt;
}

// Opens a client and resets what belonged to the previous one: search, filters, ticks, page,
// record and saved section views. With remember set, the choice is stored only after the server
// has accepted it, using the client id the server reports.
QCoro::Task<void> MaintenanceWorkspaceController::loadBootstrap(std::optional<QString> clientId,
                                                                std::optional<QString> initialId,
                                                                bool remember,
                                                                bool fallbackToDefault)
{
    if (!_repository)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    // Recorded before the request so that retry() can repeat it with the same arguments.
    _lastClientId = clientId;
    _lastInitialId = initialId;
    _lastRemember = remember;
    _lastFallbackToDefault = fallbackToDefault;
    const int generation = ++_bootstrapGeneration;
    ++_listGeneration;
    ++_detailGeneration;
    _searchTimer.stop();
    // Saved views hold pages and records of the old client and must not reappear under the new
    // one.
    _views.clear();
    setState([&] {
        _search.clear();
        _loadingBootstrap = true;
        _bootstrapError.reset();
        _bootstrap.reset();
        _filter = defaultFilter(_section);
        _ruleFilters = {};
        _serviceFilters = {};
        _checkedIds.clear();
        _page.reset();
        _record.reset();
        _selectedId = initialId;
        _detailsOpen = initialId.has_value();
    });
    Q_EMIT searchTextReplaced(QString());
    MaintenanceRepository *repository = _repository.get();
    try {
        std::optional<MaintenanceBootstrap> loaded;
        try {
            loaded = co_await repository->bootstrap(clientId);
        } catch (const MaintenanceException &error) {
            // A missing status becomes 0 and is rethrown like any other failure. Only 403 or 404
            // leaves loaded empty, which leads to the second request below.
            const int status = error.statusCode().value_or(0);
            if (!fallbackToDefault || error.sessionExpired() || (status != 403 && status != 404))
                throw;
        }
        if (!self || generation != _bootstrapGeneration)
            co_return;
        if (!loaded) {
            // The remembered client is no longer open to the account: the
            // server's default opens instead, the choice left as it was.
            _lastClientId.reset();
            loaded = co_await repository->bootstrap(std::nullopt);
            if (!self || generation != _bootstrapGeneration)
                co_return;
        }
        setState([&] {
            _bootstrap = loaded;
            _loadingBootstrap = false;
            // The default was chosen before the server's features were known. For example, without
            // service_status the service section offers only open and cleared, so incomplete turns
            // into an empty filter.
            _filter = offeredFilter(_filter);
            // Runs after the default filter is settled, because a stored rules view may replace
            // it.
            if (_section == MaintenanceSection::rules)
                restoreRuleView();
        });
        if (remember)
            rememberClient(_bootstrap->selectedClientId);
        notifyDestination();
        co_await loadList(false, false, initialId);
        if (!self || generation != _bootstrapGeneration)
            co_return;
        // A shared client that changed during loading was parked in _pendingSharedClient and is
        // picked up now.
        applySharedClient();
    } catch (...) {
        if (!self || generation != _bootstrapGeneration)
            co_return;
        bootstrapFailed(std::current_exception());
    }
}

void MaintenanceWorkspaceController::reportFailure(const std::exception_ptr &error)
{
    handleSession(error);
    Q_EMIT message(maintenanceErrorMessage(error), 4s);
}

// Fetches the bootstrap again for the same client without touching the page or selection. It needs
// a loaded bootstrap on entry. An empty result means no failure; otherwise the error text is
// returned, even if a newer load has made the reply outdated.
QCoro::Task<std::optional<QString>>
MaintenanceWorkspaceController::refreshBootstrap(MaintenanceRepository *repository)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    // The counter is read but not raised, so list and detail requests under way stay valid.
    const int generation = _bootstrapGeneration;
    std::exception_ptr failure;
    try {
        const MaintenanceBootstrap fresh
            = co_await repository->bootstrap(_bootstrap->selectedClientId);
        if (self && generation == _bootstrapGeneration)
            setState([&] { _bootstrap = fresh; });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    if (self && generation == _bootstrapGeneration)
        handleSession(failure);
    const QString why = maintenanceErrorMessage(failure);
    co_return why;
}

// Clears the loading flag as well; left set, it would keep applySharedClient() and autoRefresh()
// blocked.
void MaintenanceWorkspaceController::bootstrapFailed(const std::exception_ptr &error)
{
    handleSession(error);
    const QString message = maintenanceErrorMessage(error);
    setState([&] {
        _bootstrapError = message;
        _loadingBootstrap = false;
    });
}

// Without a repository the failure came before one was made, so the whole start is repeated;
// otherwise only the last bootstrap request is.
void MaintenanceWorkspaceController::retry()
{
    if (!_repository) {
        initialize();
        return;
    }
    loadBootstrap(_lastClientId, _lastInitialId, _lastRemember, _lastFallbackToDefault);
}

// Keeps ticks only for rows on the page: with a and b ticked and a new page of b and c, only b
// stays ticked.
void MaintenanceWorkspaceController::untickMissing()
{
    if (!_page)
        return;
    QSet<QString> shown;
    for (const MaintenanceRecord &item : _page->items)
        shown.insert(item.id);
    _checkedIds.intersect(shown);
}

// Loads the first page, or the next one when more is set, then decides which record to show. A
// quiet load keeps an error to itself if there is still a page to show. selectId takes precedence
// over the current selection.
QCoro::Task<void> MaintenanceWorkspaceController::loadList(bool more, bool quiet,
                                                           std::optional<QString> selectId)
{
    if (!_bootstrap || !_repository)
        co_return;
    if (more && (_loadingMore || !_page || !_page->nextCursor))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int bootstrapGeneration = _bootstrapGeneration;
    // A reload takes a new number and so cancels any older load. Loading more keeps the current
    // number, because it extends the list that number stands for and must be dropped if a reload
    // overtakes it.
    const int listGeneration = more ? _listGeneration : ++_listGeneration;
    std::optional<QString> sort;
    if (_section == MaintenanceSection::rules && supports(u"rule_sort"))
        sort = _ruleSort;
    if (_section == MaintenanceSection::service && supports(u"service_filters"))
        sort = _serviceSort;
    setState([&] {
        _listError.reset();
        if (more) {
            _loadingMore = true;
        } else {
            _loadingMore = false;
            _loadingList = true;
        }
    });
    MaintenanceQuery extra;
    if (_section == MaintenanceSection::rules)
        extra = _ruleFilters.query();
    if (_section == MaintenanceSection::service && supports(u"service_filters"))
        extra = _serviceFilters.query();
    if (sort && (_section == MaintenanceSection::rules || _section == MaintenanceSection::service))
        extra.append({QStringLiteral("sort"), *sort});
    // The request's inputs are copied before suspending, so they describe one moment even if the
    // user moves on while it runs.
    const MaintenanceSection section = _section;
    const std::optional<QString> cursor = more ? _page->nextCursor : std::nullopt;
    const QString clientId = _bootstrap->selectedClientId;
    const QString filter = _filter;
    const QString search = _search.trimmed();
    // The order of the tests matters: self is checked before the counters, which are members and
    // cannot be read once the controller is gone.
    const auto current = [&] {
        return self && bootstrapGeneration == _bootstrapGeneration
            && listGeneration == _listGeneration;
    };
    std::exception_ptr failure;
    try {
        MaintenancePage loaded
            = co_await _repository->list(section, clientId, cursor, filter, extra, search);
        if (!current())
            co_return;
        // Rows may shift between requests, so ids already shown are skipped: a, b followed by b, c
        // gives a, b, c. The cursor comes from the new page, and its counts replace those with the
        // same key.
        if (more && _page) {
            MaintenancePage merged = *_page;
            QSet<QString> ids;
            for (const MaintenanceRecord &item : merged.items)
                ids.insert(item.id);
            for (MaintenanceRecord &item : loaded.items) {
                if (!ids.contains(item.id)) {
                    ids.insert(item.id);
                    merged.items.append(std::move(item));
                }
            }
            merged.nextCursor = loaded.nextCursor;
            for (const auto &[key, count] : loaded.counts) {
                bool replaced = false;
                for (auto &entry : merged.counts) {
                    if (entry.first == key) {
                        entry.second = count;
                        replaced = true;
                    }
                }
                if (!replaced)
                    merged.counts.append({key, count});
            }
            merged.upcoming.append(loaded.upcoming);
            loaded = std::move(merged);
        }
        setState([&] {
            _page = std::move(loaded);
            _loadedAt = clock();
            _loadingList = false;
            _loadingMore = false;
            // Appending removes no rows, so ticks need checking only after a reload.
            if (!more)
                untickMissing();
        });
        if (more)
            co_return;
        // _selectedId is read after the reply, so a row picked while the list was loading stays
        // selected.
        std::optional<QString> shown = selectId ? selectId : _selectedId;
        // These sections open their first row when nothing is selected; in the others the details
        // stay empty.
        const bool firstByDefault = _section == MaintenanceSection::orders
            || _section == MaintenanceSection::guides || _section == MaintenanceSection::parts;
        if (!shown && firstByDefault && !_page->items.isEmpty())
            shown = _page->items.first().id;
        if (shown) {
            loadDetail(*shown);
            co_return;
        }
        // With nothing to show, a record still loading must not arrive and fill the cleared
        // details.
        ++_detailGeneration;
        setState([&] {
            _selectedId.reset();
            _record.reset();
            _loadingDetail = false;
            _detailError.reset();
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures are handled outside the catch block because C++ does not allow co_await inside a
    // handler, and the retry below needs it.
    if (!failure || !current())
        co_return;
    handleSession(failure);
    const std::optional<MaintenanceException> maintenance = asMaintenanceException(failure);
    // The sort sent with this request is tested, not the member. Clearing the member makes the
    // next attempt run without a sort, so this branch cannot repeat itself.
    if (!more && isDueSort(sort) && maintenance && maintenance->statusCode() == 400) {
        // The server refuses to sort that many rows by due date.
        const bool rules = _section == MaintenanceSection::rules;
        if (rules) {
            _ruleSort.reset();
            saveRuleView();
        } else {
            _serviceSort.reset();
        }
        Q_EMIT message(
            rules ? QStringLiteral("There are too many rules to sort by next due, so they’re "
                                   "shown newest first. Filter the list to sort by next due.")
                  : QStringLiteral("There are too many notifications to sort by due, so "
                                   "they’re shown newest first. Filter the list to sort by due."),
            4s);
        co_await loadList(false, true, selectId);
        co_return;
    }
    const QString error = maintenanceErrorMessage(failure);
    setState([&] {
        if (!quiet || !_page)
            _listError = error;
        _loadingList = false;
        _loadingMore = false;
    });
}

// Selects the record at once and then loads it. Each call raises the detail counter, so when rows
// are clicked quickly only the last one is shown.
QCoro::Task<void> MaintenanceWorkspaceController::loadDetail(QString id)
{
    if (!_repository || !_bootstrap)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int bootstrapGeneration = _bootstrapGeneration;
    const MaintenanceSection section = _section;
    const int detailGeneration = ++_detailGeneration;
    setState([&] {
        _selectedId = id;
        // The same record stays visible while it reloads; another id, or the same id from another
        // section, is cleared first.
        if (_record && (_record->id != id || _record->section != section))
            _record.reset();
        _detailError.reset();
        _loadingDetail = true;
    });
    notifyDestination();
    const auto current = [&] {
        return self && bootstrapGeneration == _bootstrapGeneration
            && detailGeneration == _detailGeneration;
    };
    try {
        const MaintenanceRecord loaded
            = co_await _repository->detail(section, id, _bootstrap->selectedClientId);
        if (!current())
            co_return;
        setState([&] {
            _record = loaded;
            _loadingDetail = false;
        });
    } catch (...) {
        if (!current())
            co_return;
        handleSession(std::current_exception());
        const QString error = maintenanceErrorMessage(std::current_exception());
        setState([&] {
            _detailError = error;
            _loadingDetail = false;
        });
    }
}

// Stores the section being left and restores the one being entered, so its old page shows while
// loadList() fetches a new one. A given id overrides the saved selection and opens the details.
void MaintenanceWorkspaceController::changeSection(MaintenanceSection section,
                                                   std::optional<QString> id)
{
    if (section == _section && !id)
        return;
    _searchTimer.stop();
    // Storing comes before the lookup. When an id is opened in the current section, the lookup
    // then finds this very view and keeps its search, filter and page.
    _views.insert(_section, {_search, _filter, _selectedId, _page, _record, _detailsOpen});
    const std::optional<MaintenanceViewState> saved
        = _views.contains(section) ? std::optional(_views.value(section)) : std::nullopt;
    ++_listGeneration;
    ++_detailGeneration;
    setState([&] {
        _search = saved ? saved->search : QString();
        // Must be set before offeredFilter(), which checks the key against the filters of
        // _section.
        _section = section;
        _checkedIds.clear();
        _filter = offeredFilter(saved ? saved->filter : defaultFilter(section));
        _page = saved ? saved->page : std::nullopt;
        _record = !id && saved ? saved->record : std::nullopt;
        _loadingDetail = false;
        _detailError.reset();
        _listError.reset();
        _selectedId = id ? id : (saved ? saved->selectedId : std::nullopt);
        _detailsOpen = id ? true : (saved ? saved->detailsOpen : false);
        // A stored rules view applies on the first visit only; later visits use what was left in
        // _views.
        if (section == MaintenanceSection::rules && !saved)
            restoreRuleView();
    });
    Q_EMIT searchTextReplaced(_search);
    notifyDestination();
    loadList(false, false, id ? id : (saved ? saved->selectedId : std::nullopt));
}

void MaintenanceWorkspaceController::openRecord(const QString &id)
{
    setState([&] { _detailsOpen = true; });
    loadDetail(id);
}

void MaintenanceWorkspaceController::setDetailsOpen(bool open)
{
    if (open != _detailsOpen)
        setState([&] { _detailsOpen = open; });
}

// Drops what was tied to the old rows, including a record still loading and a pending search. It
// does not emit changed(), so callers run it inside setState() and then start a new load.
void MaintenanceWorkspaceController::forgetRows()
{
    _searchTimer.stop();
    ++_detailGeneration;
    _checkedIds.clear();
    _page.reset();
    _record.reset();
    _selectedId.reset();
    _loadingDetail = false;
    _detailError.reset();
}

void MaintenanceWorkspaceController::changeFilter(const QString &key)
{
    setState([&] {
        forgetRows();
        _filter = key;
    });
    if (_section == MaintenanceSection::rules)
        saveRuleView();
    loadList();
}

void MaintenanceWorkspaceController::searchChanged(const QString &text)
{
    // Results for the old text are outdated at once, not only when the delayed request starts.
    ++_listGeneration;
    setState([&] {
        forgetRows();
        _search = text;
        // Shows the list as loading during the delay too, since forgetRows() has just emptied it.
        _loadingList = true;
    });
    notifyDestination();
    _searchTimer.start();
}

// Skips the rest of the delay; the timer is stopped so the same search is not sent twice.
void MaintenanceWorkspaceController::submitSearch()
{
    _searchTimer.stop();
    loadList();
}

// Compares with and writes to the filters of the open section. Equal filters return early and keep
// the rows, ticks and selection.
void MaintenanceWorkspaceController::changeRuleFilters(const MaintenanceRuleFilters &filters)
{
    if (filters == listFilters())
        return;
    setState([&] {
        forgetRows();
        if (_section == MaintenanceSection::rules)
            _ruleFilters = filters;
        else
            _serviceFilters = filters;
        _detailsOpen = false;
    });
    if (_section == MaintenanceSection::rules)
        saveRuleView();
    loadList();
}

// A new order does not change which record is selected, so only the page is dropped, and the
// selection is passed on to the reload. Ticks are trimmed once the new page arrives.
void MaintenanceWorkspaceController::changeRuleSort(const std::optional<QString> &sort)
{
    if (sort == _ruleSort)
        return;
    _searchTimer.stop();
    setState([&] {
        _ruleSort = sort;
        _page.reset();
    });
    saveRuleView();
    loadList(false, false, _selectedId);
}

// Works like changeRuleSort() but is not written to the preferences.
void MaintenanceWorkspaceController::changeServiceSort(const std::optional<QString> &sort)
{
    if (sort == _serviceSort)
        return;
    _searchTimer.stop();
    setState([&] {
        _serviceSort = sort;
        _page.reset();
    });
    loadList(false, false, _selectedId);
}

void MaintenanceWorkspaceController::setChecked(const QString &id, bool checked)
{
    setState([&] {
        if (checked)
            _checkedIds.insert(id);
        else
            _checkedIds.remove(id);
    });
}

// Covers the loaded rows only. Rows the user may not edit, or that lack the set_active action, are
// skipped in both directions.
void MaintenanceWorkspaceController::setAllChecked(bool checked)
{
    if (!_page)
        return;
    setState([&] {
        for (const MaintenanceRecord &rule : _page->items) {
            if (!rule.canEdit || !rule.hasAction(u"set_active"))
                continue;
            if (checked)
                _checkedIds.insert(rule.id);
            else
                _checkedIds.remove(rule.id);
        }
    });
}

void MaintenanceWorkspaceController::clearChecked()
{
    if (!_checkedIds.isEmpty())
        setState([&] { _checkedIds.clear(); });
}

// Flips the tick of the selected rule, under the same conditions as setAllChecked(). Nothing
// happens if that rule is not on the loaded page.
void MaintenanceWorkspaceController::toggleChecked()
{
    if (_section != MaintenanceSection::rules || !_page || !_selectedId)
        return;
    for (const MaintenanceRecord &item : _page->items) {
        if (item.id != *_selectedId)
            continue;
        if (item.canEdit && item.hasAction(u"set_active"))
            setChecked(item.id, !_checkedIds.contains(item.id));
        return;
    }
}

// Applies the stored view as far as this server supports it. It emits nothing itself and is called
// from within setState().
void MaintenanceWorkspaceController::restoreRuleView()
{
    if (!_ruleView || !_bootstrap)
        return;
    // An empty filter is a valid stored choice. One the server no longer offers is ignored and the
    // present filter stays.
    if (_ruleView->filter.isEmpty() || offeredFilter(_ruleView->filter) == _ruleView->filter)
        _filter = _ruleView->filter;
    if (supports(u"rule_filters")) {
        QStringList types;
        for (const QString &type : _ruleView->types) {
            if (maintenanceTypeCodes().contains(type))
                types.append(type);
        }
        // A scope belongs to one client: stored under client A, it is dropped when client B opens,
        // while types and kinds carry over.
        const bool sameClient = _ruleView->scopeClientId == _bootstrap->selectedClientId;
        _ruleFilters = MaintenanceRuleFilters(types, _ruleView->kinds,
                                              sameClient ? _ruleView->scope : std::nullopt);
    }
    _ruleSort = supports(u"rule_sort") ? _ruleView->sort : std::nullopt;
    _ruleDetailsWidth = _ruleView->detailsWidth;
}

// Captures the current rules view and writes it in the background. Without a scope, bootstrap or
// store, nothing is kept.
void MaintenanceWorkspaceController::saveRuleView()
{
    if (!_preferencesScope || !_bootstrap || !_defaultPreferences)
        return;
    MaintenanceRuleView view;
    view.filter = _filter;
    view.types = _ruleFilters.types();
    view.kinds = _ruleFilters.kinds();
    view.scope = _ruleFilters.scope();
    if (view.scope)
        view.scopeClientId = _bootstrap->selectedClientId;
    view.sort = _ruleSort;
    view.detailsWidth = _ruleDetailsWidth;
    // The copy in memory is updated first, so a later restoreRuleView() gets the newest view even
    // if the write fails.
    _ruleView = view;
    // The lambda captures nothing because its closure is gone after this statement while the
    // coroutine may still be suspended; parameters are copied into the coroutine and stay valid.
    [](MaintenanceClientPreferencesStore *store, MaintenancePreferencesScope scope,
       MaintenanceRuleView written) -> QCoro::Task<void> {
        try {
            co_await store->saveRuleView(scope, written);
        } catch (const std::exception &) {
            // A lost rules view costs only the next tab's first look.
        }
    }(_defaultPreferences.get(), *_preferencesScope, view);
}

QCoro::Task<void> MaintenanceWorkspaceController::rememberClient(QString clientId)
{
    if (!_preferencesScope || !_defaultPreferences)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const MaintenancePreferencesScope scope = *_preferencesScope;
    try {
        co_await _defaultPreferences->save(scope, clientId);
    } catch (const std::exception &) {
        // initialize() resets the scope, so a failure that belongs to an earlier session shows no
        // message.
        if (self && _preferencesScope == scope)
            Q_EMIT message(
                QStringLiteral(
                    "Client selected. Your preference could not be saved on this device."),
                4s);
    }
}

// Reacts to the shared selection. A value seen before the bootstrap is loaded is parked for later;
// no value, or the client already open, cancels whatever was parked.
void MaintenanceWorkspaceController::sharedClientChanged()
{
    if (!_followSharedClient || !_sharedClient)
        return;
    const std::optional<QString> value = _sharedClient->value();
    if (value && _bootstrap && *value != _bootstrap->selectedClientId) {
        _pendingSharedClient = value;
        applySharedClient();
        return;
    }
    if (value && !_bootstrap) {
        _pendingSharedClient = value;
        return;
    }
    _pendingSharedClient.reset();
}

// Switches to the parked client when nothing stands in the way. While a dialog is open or a
// bootstrap is loading the value stays parked, and this is called again when either ends.
void MaintenanceWorkspaceController::applySharedClient()
{
    if (!_pendingSharedClient || !_followSharedClient || _loadingBootstrap || _dialogDepth > 0)
        return;
    if (!_bootstrap)
        return;
    const QString client = *_pendingSharedClient;
    // Cleared before the checks below, so a client that is not in the bootstrap's list is dropped
    // rather than tried again.
    _pendingSharedClient.reset();
    if (client == _bootstrap->selectedClientId)
        return;
    const bool listed
        = std::any_of(_bootstrap->clients.cbegin(), _bootstrap->clients.cend(),
                      [&](const MaintenanceChoice &choice) { return choice.id == client; });
    if (listed)
        loadBootstrap(client);
}

// Without an id, a parked shared client gets its chance. An explicit choice discards the parked
// one, and choosing the client already open only stores the preference, without reloading.
QCoro::Task<void> MaintenanceWorkspaceController::chooseClient(std::optional<QString> clientId)
{
    if (!_bootstrap)
        co_return;
    if (!clientId) {
        applySharedClient();
        co_return;
    }
    _pendingSharedClient.reset();
    if (*clientId == _bootstrap->selectedClientId) {
        co_await rememberClient(*clientId);
        co_return;
    }
    _followSharedClient = true;
    co_await loadBootstrap(*clientId, std::nullopt, true);
}

void MaintenanceWorkspaceController::raiseDialogDepth()
{
    ++_dialogDepth;
}

void MaintenanceWorkspaceController::lowerDialogDepth()
{
    // Never goes below zero. With two dialogs open, closing one leaves 1 and a parked client
    // waits; closing the second applies it.
    _dialogDepth = std::max(0, _dialogDepth - 1);
    if (_dialogDepth == 0)
        applySharedClient();
}

void MaintenanceWorkspaceController::setVisible(bool visible)
{
    _visible = visible;
}

void MaintenanceWorkspaceController::setAppResumed(bool resumed)
{
    _resumed = resumed;
    if (resumed)
        autoRefresh();
}

// Losing the window's focus starts absorbing input at once; regaining it ends that only after the
// guard time, so the click that activates the window does not also act on what lies under it.
void MaintenanceWorkspaceController::setWindowActive(bool active)
{
    // Stopped in both cases, so a guard started by a brief activation cannot lift the absorbing
    // after focus is lost again.
    _resumeTimer.stop();
    if (active) {
        _resumeTimer.start();
        autoRefresh();
        return;
    }
    if (!_absorbing)
        setState([&] { _absorbing = true; });
}

// Marks a press that landed while input was absorbed, which holds the guard until endFocusClick().
void MaintenanceWorkspaceController::pointerDown()
{
    if (_absorbing)
        _focusClick = true;
}

void MaintenanceWorkspaceController::endFocusClick()
{
    if (!_focusClick)
        return;
    _focusClick = false;
    _resumeTimer.stop();
    setState([&] { _absorbing = false; });
}

// Reloads an ageing rules list quietly, and only when nobody would be disturbed: no load or dialog
// is open, and the view is visible and resumed. Until a first list has loaded there is no age, so
// nothing is due.
void MaintenanceWorkspaceController::autoRefresh()
{
    const bool due = _loadedAt && _loadedAt->secsTo(clock()) >= kAutoRefreshAgeSeconds;
    const qsizetype rows = _page ? _page->items.size() : 0;
    if (_section != MaintenanceSection::rules || !due || _loadingBootstrap || _loadingList
        || _loadingMore || _dialogDepth > 0 || _bootstrapError || rows > kAutoRefreshRows
        || !_visible || !_resumed)
        return;
    // A failed quiet reload leaves _loadedAt as it was, so the list remains due and a later tick
    // tries again.
    loadList(false, true, _selectedId);
}
