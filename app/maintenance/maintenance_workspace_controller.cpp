#include "app/maintenance/maintenance_workspace_controller.h"

#include "app/maintenance/data/maintenance_texts.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto kSearchDelay = 300ms;
constexpr auto kRefreshInterval = 30s;
constexpr auto kResumeGuard = 400ms;
constexpr qint64 kAutoRefreshAgeSeconds = 300;
constexpr qsizetype kAutoRefreshRows = 40;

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

bool isDueSort(const std::optional<QString> &sort)
{
    return sort && (*sort == u"due" || *sort == u"-due");
}

QString text(const MaintenanceValue &value)
{
    return maintenanceText(value);
}

} // namespace

std::function<QDateTime()> MaintenanceWorkspaceController::clock
    = [] { return QDateTime::currentDateTime(); };

MaintenanceWorkspaceController::MaintenanceWorkspaceController(MaintenanceWorkspaceInputs inputs,
                                                               QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , _section(m_inputs.initialSection)
{
    _filter = defaultFilter(_section);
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
        if (!_focusClick && _absorbing)
            setState([&] { _absorbing = false; });
    });
    if (m_inputs.supportDirectory)
        _defaultPreferences
            = std::make_unique<MaintenanceClientPreferencesStore>(m_inputs.supportDirectory);
    initialize();
}

MaintenanceWorkspaceController::~MaintenanceWorkspaceController()
{
    ++_bootstrapGeneration;
    ++_listGeneration;
    ++_detailGeneration;
    QObject::disconnect(_sharedClientConnection);
    if (_repository)
        _repository->close();
}

void MaintenanceWorkspaceController::setState(const std::function<void()> &change)
{
    change();
    Q_EMIT changed();
}

NativeMaintenanceApi *MaintenanceWorkspaceController::platformClient() const
{
    return dynamic_cast<NativeMaintenanceApi *>(_repository.get());
}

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

QList<QPair<QString, QString>> MaintenanceWorkspaceController::tools() const
{
    QList<QPair<QString, QString>> offered;
    if (!platformClient() || !_bootstrap || !m_inputs.screens.toolScreen)
        return offered;
    for (const auto &tool : kTools) {
        if (_bootstrap->offersResource(tool.first))
            offered.append(tool);
    }
    return offered;
}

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

void MaintenanceWorkspaceController::notifyDestination()
{
    if (!_bootstrap || !m_inputs.onDestinationChanged)
        return;
    m_inputs.onDestinationChanged(_section, _selectedId, _bootstrap->selectedClientId);
}

void MaintenanceWorkspaceController::suspendRepository()
{
    if (_repository)
        _repository->close();
    _repository.reset();
}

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
        if (!self || generation != _bootstrapGeneration) {
            if (made)
                made->close();
            co_return;
        }
        _repository = std::move(made);
        MaintenanceRepository *repository = _repository.get();
        const std::optional<QString> remembered
            = co_await bindClientPreferences(repository, generation);
        if (!self || generation != _bootstrapGeneration || _repository.get() != repository)
            co_return;
        std::optional<QString> client = m_inputs.initialClientId;
        if (!client && !m_inputs.initialRecordId)
            client = remembered;
        const bool fallback = !m_inputs.initialClientId && !m_inputs.initialRecordId && remembered;
        co_await loadBootstrap(client, m_inputs.initialRecordId, false, fallback);
    } catch (...) {
        if (!self || generation != _bootstrapGeneration)
            co_return;
        handleSession(std::current_exception());
        const QString error = maintenanceErrorMessage(std::current_exception());
        setState([&] {
            _loadingBootstrap = false;
            _bootstrapError = error;
        });
    }
}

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
        _preferencesScope = scope;
        const std::optional<MaintenanceRuleView> view = co_await store->loadRuleView(scope);
        if (!self || generation != _bootstrapGeneration)
            co_return std::nullopt;
        _ruleView = view;
        _sharedClient = selection;
        _sharedClientConnection
            = connect(selection, &ChangeNotifier::changed, this, [this] { sharedClientChanged(); });
        const std::optional<QString> client = selection->value() ? selection->value() : remembered;
        if (client && isMaintenanceId(*client))
            co_return client;
    } catch (const std::exception &) { }
    co_return std::nullopt;
}

QCoro::Task<void> MaintenanceWorkspaceController::loadBootstrap(std::optional<QString> clientId,
                                                                std::optional<QString> initialId,
                                                                bool remember,
                                                                bool fallbackToDefault)
{
    if (!_repository)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    _lastClientId = clientId;
    _lastInitialId = initialId;
    _lastRemember = remember;
    _lastFallbackToDefault = fallbackToDefault;
    const int generation = ++_bootstrapGeneration;
    ++_listGeneration;
    ++_detailGeneration;
    _searchTimer.stop();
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
            _filter = offeredFilter(_filter);
            if (_section == MaintenanceSection::rules)
                restoreRuleView();
        });
        if (remember)
            rememberClient(_bootstrap->selectedClientId);
        notifyDestination();
        co_await loadList(false, false, initialId);
        if (!self || generation != _bootstrapGeneration)
            co_return;
        applySharedClient();
    } catch (...) {
        if (!self || generation != _bootstrapGeneration)
            co_return;
        handleSession(std::current_exception());
        const QString error = maintenanceErrorMessage(std::current_exception());
        setState([&] {
            _bootstrapError = error;
            _loadingBootstrap = false;
        });
    }
}

void MaintenanceWorkspaceController::retry()
{
    if (!_repository) {
        initialize();
        return;
    }
    loadBootstrap(_lastClientId, _lastInitialId, _lastRemember, _lastFallbackToDefault);
}

void MaintenanceWorkspaceController::untickMissing()
{
    if (!_page)
        return;
    QSet<QString> shown;
    for (const MaintenanceRecord &item : _page->items)
        shown.insert(item.id);
    _checkedIds.intersect(shown);
}

QCoro::Task<void> MaintenanceWorkspaceController::loadList(bool more, bool quiet,
                                                           std::optional<QString> selectId)
{
    if (!_bootstrap || !_repository)
        co_return;
    if (more && (_loadingMore || !_page || !_page->nextCursor))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int bootstrapGeneration = _bootstrapGeneration;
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
    const MaintenanceSection section = _section;
    const std::optional<QString> cursor = more ? _page->nextCursor : std::nullopt;
    const QString clientId = _bootstrap->selectedClientId;
    const QString filter = _filter;
    const QString search = _search.trimmed();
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
            if (!more)
                untickMissing();
        });
        if (more)
            co_return;
        std::optional<QString> shown = selectId ? selectId : _selectedId;
        const bool firstByDefault = _section == MaintenanceSection::orders
            || _section == MaintenanceSection::guides || _section == MaintenanceSection::parts;
        if (!shown && firstByDefault && !_page->items.isEmpty())
            shown = _page->items.first().id;
        if (shown) {
            loadDetail(*shown);
            co_return;
        }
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
    if (!failure || !current())
        co_return;
    handleSession(failure);
    const std::optional<MaintenanceException> maintenance = asMaintenanceException(failure);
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

void MaintenanceWorkspaceController::changeSection(MaintenanceSection section,
                                                   std::optional<QString> id)
{
    if (section == _section && !id)
        return;
    _searchTimer.stop();
    _views.insert(_section, {_search, _filter, _selectedId, _page, _record, _detailsOpen});
    const std::optional<MaintenanceViewState> saved
        = _views.contains(section) ? std::optional(_views.value(section)) : std::nullopt;
    ++_listGeneration;
    ++_detailGeneration;
    setState([&] {
        _search = saved ? saved->search : QString();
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

void MaintenanceWorkspaceController::changeFilter(const QString &key)
{
    _searchTimer.stop();
    ++_detailGeneration;
    setState([&] {
        _filter = key;
        _checkedIds.clear();
        _page.reset();
        _record.reset();
        _selectedId.reset();
        _loadingDetail = false;
        _detailError.reset();
    });
    if (_section == MaintenanceSection::rules)
        saveRuleView();
    loadList();
}

void MaintenanceWorkspaceController::searchChanged(const QString &text)
{
    _searchTimer.stop();
    ++_listGeneration;
    ++_detailGeneration;
    setState([&] {
        _search = text;
        _page.reset();
        _record.reset();
        _selectedId.reset();
        _checkedIds.clear();
        _loadingList = true;
        _loadingDetail = false;
        _detailError.reset();
    });
    notifyDestination();
    _searchTimer.start();
}

void MaintenanceWorkspaceController::submitSearch()
{
    _searchTimer.stop();
    loadList();
}

void MaintenanceWorkspaceController::changeRuleFilters(const MaintenanceRuleFilters &filters)
{
    if (filters == listFilters())
        return;
    _searchTimer.stop();
    ++_detailGeneration;
    setState([&] {
        if (_section == MaintenanceSection::rules)
            _ruleFilters = filters;
        else
            _serviceFilters = filters;
        _checkedIds.clear();
        _page.reset();
        _record.reset();
        _selectedId.reset();
        _detailsOpen = false;
        _loadingDetail = false;
        _detailError.reset();
    });
    if (_section == MaintenanceSection::rules)
        saveRuleView();
    loadList();
}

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

void MaintenanceWorkspaceController::clearChecked()
{
    if (!_checkedIds.isEmpty())
        setState([&] { _checkedIds.clear(); });
}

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

void MaintenanceWorkspaceController::restoreRuleView()
{
    if (!_ruleView || !_bootstrap)
        return;
    if (_ruleView->filter.isEmpty() || offeredFilter(_ruleView->filter) == _ruleView->filter)
        _filter = _ruleView->filter;
    if (supports(u"rule_filters")) {
        QStringList types;
        for (const QString &type : _ruleView->types) {
            if (maintenanceTypeCodes().contains(type))
                types.append(type);
        }
        const bool sameClient = _ruleView->scopeClientId == _bootstrap->selectedClientId;
        _ruleFilters = MaintenanceRuleFilters(types, _ruleView->kinds,
                                              sameClient ? _ruleView->scope : std::nullopt);
    }
    _ruleSort = supports(u"rule_sort") ? _ruleView->sort : std::nullopt;
    _ruleDetailsWidth = _ruleView->detailsWidth;
}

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
    _ruleView = view;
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
        if (self && _preferencesScope == scope)
            Q_EMIT message(
                QStringLiteral(
                    "Client selected. Your preference could not be saved on this device."),
                4s);
    }
}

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

void MaintenanceWorkspaceController::applySharedClient()
{
    if (!_pendingSharedClient || !_followSharedClient || _loadingBootstrap || _dialogDepth > 0)
        return;
    if (!_bootstrap)
        return;
    const QString client = *_pendingSharedClient;
    _pendingSharedClient.reset();
    if (client == _bootstrap->selectedClientId)
        return;
    const bool listed
        = std::any_of(_bootstrap->clients.cbegin(), _bootstrap->clients.cend(),
                      [&](const MaintenanceChoice &choice) { return choice.id == client; });
    if (listed)
        loadBootstrap(client);
}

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
    _resumeTimer.stop();
    if (resumed) {
        _resumeTimer.start();
        autoRefresh();
        return;
    }
    if (!_absorbing)
        setState([&] { _absorbing = true; });
}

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

void MaintenanceWorkspaceController::autoRefresh()
{
    const bool due = _loadedAt && _loadedAt->secsTo(clock()) >= kAutoRefreshAgeSeconds;
    const qsizetype rows = _page ? _page->items.size() : 0;
    if (_section != MaintenanceSection::rules || !due || _loadingBootstrap || _loadingList
        || _loadingMore || _dialogDepth > 0 || _bootstrapError || rows > kAutoRefreshRows
        || !_visible || !_resumed)
        return;
    loadList(false, true, _selectedId);
}

MaintenanceScreenContext MaintenanceWorkspaceController::screenContext() const
{
    MaintenanceScreenContext context;
    context.repository = _repository.get();
    if (_bootstrap)
        context.bootstrap = *_bootstrap;
    context.onSessionExpired = m_inputs.onSessionExpired;
    context.registerCloseGuard = m_inputs.registerCloseGuard;
    context.registerCloseGuardReadiness = m_inputs.registerCloseGuardReadiness;
    return context;
}

void MaintenanceWorkspaceController::selectOrderAfterTool(const QString &id)
{
    _selectedOrder = id;
}

QCoro::Task<void>
MaintenanceWorkspaceController::openResource(QString name, std::optional<MaintenanceRecord> record)
{
    if (!_repository || !_bootstrap || !_bootstrap->offersResource(name)
        || !m_inputs.screens.toolScreen)
        co_return;
    static const QStringList recordTools {QStringLiteral("evidence"), QStringLiteral("documents"),
                                          QStringLiteral("comments"), QStringLiteral("guide_tools"),
                                          QStringLiteral("billing")};
    if (recordTools.contains(name) && !record)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    MaintenanceRepository *repository = _repository.get();
    MaintenanceToolRequest request {name, record, std::nullopt};
    if (record
        && ((name == u"rule_tools" && record->section == MaintenanceSection::rules)
            || (name == u"service_history" && record->section == MaintenanceSection::service)))
        request.startId = record->id;
    raiseDialogDepth();
    const auto lower = qScopeGuard([self] {
        if (self)
            self->lowerDialogDepth();
    });
    const MaintenanceScreenContext context = screenContext();
    const std::optional<QString> order
        = co_await m_inputs.screens.toolScreen(nullptr, context, request);
    if (!self || generation != _bootstrapGeneration || _repository.get() != repository)
        co_return;
    try {
        const MaintenanceBootstrap fresh
            = co_await repository->bootstrap(_bootstrap->selectedClientId);
        if (!self || generation != _bootstrapGeneration)
            co_return;
        setState([&] { _bootstrap = fresh; });
    } catch (...) {
        if (!self || generation != _bootstrapGeneration)
            co_return;
        handleSession(std::current_exception());
        Q_EMIT message(QStringLiteral("Refresh the workspace to update available choices. ")
                           + maintenanceErrorMessage(std::current_exception()),
                       4s);
    }
    if (order)
        changeSection(MaintenanceSection::orders, order);
    else
        co_await loadList(false, false, _selectedId);
}

QCoro::Task<void> MaintenanceWorkspaceController::edit(QString action, bool copyRule,
                                                       QVariantMap initialValues, bool pickAsset,
                                                       std::optional<MaintenanceRecord> record,
                                                       std::optional<MaintenanceSection> section)
{
    if (!_repository || !_bootstrap)
        co_return;
    const MaintenanceSection edited = section.value_or(_section);
    const bool ruleEditor
        = edited == MaintenanceSection::rules && (action == u"create" || action == u"save");
    if ((ruleEditor && !m_inputs.screens.ruleEditor)
        || (!ruleEditor && !m_inputs.screens.recordEditor))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    std::optional<MaintenanceMutationResult> saved;
    bool copyRequested = false;
    raiseDialogDepth();
    {
        const auto lower = qScopeGuard([self] {
            if (self)
                self->lowerDialogDepth();
        });
        const MaintenanceScreenContext context = screenContext();
        if (ruleEditor) {
            const MaintenanceRuleEditorRequest request {record, copyRule, pickAsset};
            const MaintenanceRuleEditorResult result
                = co_await m_inputs.screens.ruleEditor(nullptr, context, request);
            saved = result.saved;
            copyRequested = result.copyRequested;
        } else {
            const MaintenanceEditorRequest request {edited, record, action, initialValues};
            saved = co_await m_inputs.screens.recordEditor(nullptr, context, request);
        }
    }
    if (!self || generation != _bootstrapGeneration)
        co_return;
    if (!saved) {
        if (copyRequested && record) {
            co_await editRule(*record, true, true);
            co_return;
        }
        if (record)
            loadDetail(record->id);
        applySharedClient();
        co_return;
    }
    QString done = QStringLiteral("Changes saved.");
    if (_section == MaintenanceSection::rules && action == u"create") {
        const MaintenanceValue &data = saved->item.data;
        const bool draft = data[u"draft"].isTrue();
        setState([&] {
            _search.clear();
            _ruleFilters = {};
            if (draft)
                _filter = QStringLiteral("draft");
            else if (data[u"active"].isBool() && !data[u"active"].isTrue())
                _filter = supports(u"rule_status") ? QStringLiteral("inactive")
                                                   : QStringLiteral("paused");
            else
                _filter = QStringLiteral("active");
        });
        Q_EMIT searchTextReplaced(QString());
        done = draft ? QStringLiteral("Draft rule saved.")
                     : QStringLiteral("Maintenance rule saved.");
    }
    setState([&] { _loadingList = true; });
    try {
        const MaintenanceBootstrap fresh
            = co_await _repository->bootstrap(_bootstrap->selectedClientId);
        if (!self || generation != _bootstrapGeneration)
            co_return;
        setState([&] { _bootstrap = fresh; });
    } catch (...) {
        if (!self || generation != _bootstrapGeneration)
            co_return;
        handleSession(std::current_exception());
        done = QStringLiteral("Changes saved. Refresh this workspace to update available choices.");
    }
    if (saved->openSection && saved->openId)
        changeSection(*saved->openSection, saved->openId);
    else if (edited == _section)
        co_await loadList(false, false, saved->item.id);
    else
        changeSection(edited, saved->item.id);
    if (!self || generation != _bootstrapGeneration)
        co_return;
    Q_EMIT message(done, 4s);
    applySharedClient();
}

QCoro::Task<void> MaintenanceWorkspaceController::editRule(MaintenanceRecord rule, bool copy,
                                                           bool pickAsset)
{
    if (!_repository || !_bootstrap)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    try {
        const MaintenanceRecord fresh = co_await _repository->detail(
            MaintenanceSection::rules, rule.id, _bootstrap->selectedClientId);
        if (!self || generation != _bootstrapGeneration)
            co_return;
        const QString action = copy ? QStringLiteral("create") : QStringLiteral("save");
        const QVariantMap noValues;
        co_await edit(action, copy, noValues, pickAsset, fresh, MaintenanceSection::rules);
    } catch (...) {
        if (!self || generation != _bootstrapGeneration)
            co_return;
        handleSession(std::current_exception());
        Q_EMIT message(maintenanceErrorMessage(std::current_exception()), 4s);
    }
}

bool MaintenanceWorkspaceController::hasResource(QStringView name) const
{
    return platformClient() && _bootstrap && _bootstrap->offersResource(name);
}

QCoro::Task<void> MaintenanceWorkspaceController::toggleRuleActive(MaintenanceRecord rule,
                                                                   bool active)
{
    if (!_repository || !_bootstrap || _busyRuleIds.contains(rule.id))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    setState([&] { _busyRuleIds.insert(rule.id); });
    const auto release = qScopeGuard([self, id = rule.id] {
        if (self)
            self->setState([&] { self->_busyRuleIds.remove(id); });
    });
    const MaintenanceValue data = MaintenanceValue::map({{QStringLiteral("active"), active}});
    try {
        const MaintenanceMutationResult result = co_await _repository->mutate(
            MaintenanceSection::rules, QStringLiteral("set_active"), _bootstrap->selectedClientId,
            data, rule.id, rule.revision);
        if (!self || generation != _bootstrapGeneration)
            co_return;
        if (_page && _section == MaintenanceSection::rules) {
            MaintenancePage updated = *_page;
            const MaintenanceValue &after = result.item.data;
            const bool moved = !after[u"draft"].isTrue()
                && after[u"active"].isTrue() != rule.data[u"active"].isTrue();
            if (moved) {
                const bool nowActive = after[u"active"].isTrue();
                for (auto &[key, count] : updated.counts) {
                    if (key == u"active")
                        count = std::max<qint64>(0, count + (nowActive ? 1 : -1));
                    else if (key == u"inactive" || key == u"paused")
                        count = std::max<qint64>(0, count + (nowActive ? -1 : 1));
                }
            }
            for (MaintenanceRecord &item : updated.items) {
                if (item.id == result.item.id)
                    item = result.item;
            }
            updated.upcoming.clear();
            setState([&] { _page = std::move(updated); });
        }
        if (_selectedId == rule.id)
            loadDetail(rule.id);
        Q_EMIT message(
            active ? rule.title + QStringLiteral(" enabled.")
                   : rule.title
                    + QStringLiteral(" paused. No new service notifications will be created."),
            4s);
    } catch (...) {
        if (!self || generation != _bootstrapGeneration)
            co_return;
        handleSession(std::current_exception());
        Q_EMIT message(maintenanceErrorMessage(std::current_exception()), 4s);
        const std::optional<MaintenanceException> error
            = asMaintenanceException(std::current_exception());
        if (error && error->conflict())
            loadList(false, false, _selectedId);
    }
}

QCoro::Task<void> MaintenanceWorkspaceController::serviceAction(MaintenanceRecord notification,
                                                                ServiceAction action)
{
    if (_busyServiceIds.contains(notification.id))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    setState([&] { _busyServiceIds.insert(notification.id); });
    raiseDialogDepth();
    const auto release = qScopeGuard([self, id = notification.id] {
        if (!self)
            return;
        self->lowerDialogDepth();
        self->setState([&] { self->_busyServiceIds.remove(id); });
    });
    std::exception_ptr failure;
    try {
        const std::optional<ActionResult> result = co_await action();
        if (!result || !self || generation != _bootstrapGeneration)
            co_return;
        Q_EMIT message(result->message, 4s);
        if (result->workOrder && !result->workOrder->isEmpty())
            openOrder(*result->workOrder);
        else
            co_await loadList(false, false, _selectedId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || generation != _bootstrapGeneration)
        co_return;
    handleSession(failure);
    Q_EMIT message(maintenanceErrorMessage(failure), 4s);
    const std::optional<MaintenanceException> error = asMaintenanceException(failure);
    if (error && error->conflict())
        co_await loadList(false, false, _selectedId);
}

QCoro::Task<MaintenanceValue>
MaintenanceWorkspaceController::serviceHistoryItem(MaintenanceRecord notification)
{
    NativeMaintenanceApi *api = platformClient();
    if (!api || !_bootstrap)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceResourceCall call;
    call.id = notification.id;
    const MaintenanceValue reply = co_await api->resource(QStringLiteral("service_history"),
                                                          _bootstrap->selectedClientId, call);
    const MaintenanceValue item = reply[u"item"];
    co_return item.isMap() ? item : MaintenanceValue::map({});
}

MaintenanceWorkspaceController::ActionResult
MaintenanceWorkspaceController::historyResult(const MaintenanceValue &reply)
{
    ActionResult result;
    result.message = text(reply[u"message"]);
    if (result.message.isEmpty())
        result.message = QStringLiteral("Service notification updated.");
    const MaintenanceValue &open = reply[u"open"];
    if (open.isMap() && open[u"section"] == MaintenanceValue(QStringLiteral("orders")))
        result.workOrder = text(open[u"id"]);
    return result;
}

QCoro::Task<std::optional<MaintenanceWorkspaceController::ActionResult>>
MaintenanceWorkspaceController::historyAction(MaintenanceRecord notification, QString action)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const MaintenanceValue item = co_await serviceHistoryItem(notification);
    NativeMaintenanceApi *api = platformClient();
    if (!self || !api || !_bootstrap)
        co_return std::nullopt;
    MaintenanceResourceCall call;
    call.action = action;
    call.id = notification.id;
    if (item[u"revision"].isText())
        call.revision = item[u"revision"].toText();
    const MaintenanceValue reply = co_await api->resource(QStringLiteral("service_history"),
                                                          _bootstrap->selectedClientId, call);
    co_return historyResult(reply);
}

QCoro::Task<std::optional<MaintenanceWorkspaceController::ActionResult>>
MaintenanceWorkspaceController::completeInPlace(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const MaintenanceValue item = co_await serviceHistoryItem(notification);
    if (!self)
        co_return std::nullopt;
    QStringList actions;
    for (const MaintenanceValue &value : item[u"actions"].items())
        actions.append(text(value));
    if (actions.contains(u"restore")) {
        const bool restore = co_await confirm(
            QStringLiteral("Restore recorded service?"),
            QStringLiteral("Its work order was signed off ")
                + maintenanceDateTime(item[u"restore_completed_at"])
                + QStringLiteral(
                    ". The notification is marked complete with that service’s reading."),
            QStringLiteral("Restore"));
        if (!restore || !self)
            co_return std::nullopt;
        co_return co_await historyAction(notification, QStringLiteral("restore"));
    }
    if (!actions.contains(u"clear"))
        throw MaintenanceException(
            QStringLiteral("This notification can no longer be completed here."));
    const bool inOrder
        = !text(item[u"work_order_id"]).isEmpty() || item[u"requires_checklist"].isTrue();
    if (!inOrder) {
        // The notes dialog belongs to the service screens; without it the
        // completion goes through the work order or not at all.
        if (maintenanceServiceNoteRoom(item[u"notes"]) < 1)
            throw MaintenanceException(QStringLiteral(
                "This notification’s notes leave no room for service notes. Shorten them with "
                "Edit notes first."));
        co_return std::nullopt;
    }
    co_return co_await historyAction(notification, QStringLiteral("clear"));
}

QCoro::Task<void>
MaintenanceWorkspaceController::markServiceComplete(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const ServiceAction action
        = [self, notification]() -> QCoro::Task<std::optional<ActionResult>> {
        return self->completeInPlace(notification);
    };
    co_await serviceAction(notification, action);
}

QCoro::Task<void> MaintenanceWorkspaceController::reopenService(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const ServiceAction action
        = [self, notification]() -> QCoro::Task<std::optional<ActionResult>> {
        return self->historyAction(notification, QStringLiteral("unclear"));
    };
    co_await serviceAction(notification, action);
}

void MaintenanceWorkspaceController::openRule(const QString &id)
{
    changeSection(MaintenanceSection::rules, id);
}

void MaintenanceWorkspaceController::openOrder(const QString &id)
{
    changeSection(MaintenanceSection::orders, id);
}

QList<MaintenanceMenuItem>
MaintenanceWorkspaceController::serviceMenu(const MaintenanceRecord &notification)
{
    QList<MaintenanceMenuItem> items;
    QPointer<MaintenanceWorkspaceController> self(this);
    const bool history = notification.canEdit && hasResource(u"service_history");
    const bool cleared = notification.data[u"cleared"].isTrue();
    const QString order = text(notification.data[u"work_order_id"]);
    if (!order.isEmpty())
        items.append({QStringLiteral("View work order"), QStringLiteral("assignment"),
                      maintenanceDisplayId(MaintenanceSection::orders, order), [self, order] {
                          if (self)
                              self->openOrder(order);
                      }});
    if (history && !cleared)
        items.append({QStringLiteral("Mark complete"), QStringLiteral("task_alt"),
                      QStringLiteral("Record this service as done"), [self, notification] {
                          if (self)
                              self->markServiceComplete(notification);
                      }});
    if (history && cleared)
        items.append({QStringLiteral("Mark incomplete"), QStringLiteral("check_box_outline_blank"),
                      QStringLiteral("Reopen this notification"), [self, notification] {
                          if (self)
                              self->reopenService(notification);
                      }});
    const bool editor = bool(m_inputs.screens.recordEditor);
    if (editor && notification.canEdit && notification.hasAction(u"record_service"))
        items.append(
            {QStringLiteral("Record service"), QStringLiteral("fact_check"),
             QStringLiteral("Choose the completion date and final readings"), [self, notification] {
                 if (self)
                     self->edit(QStringLiteral("record_service"), false, {}, false, notification);
             }});
    if (editor && notification.canEdit && notification.hasAction(u"create_work_order"))
        items.append({QStringLiteral("Create work order"), QStringLiteral("post_add"),
                      QStringLiteral("Raise a work order for this service"), [self, notification] {
                          if (self)
                              self->edit(QStringLiteral("create_work_order"), false, {}, false,
                                         notification);
                      }});
    if (canAssignService(notification))
        items.append({text(notification.data[u"assigned_to_name"]).isEmpty()
                          ? QStringLiteral("Assign technician")
                          : QStringLiteral("Change technician"),
                      QStringLiteral("person_add"),
                      QStringLiteral("They’re emailed a link to the work order"),
                      [self, notification] {
                          if (self)
                              self->assignService(notification);
                      }});
    return items;
}

QList<MaintenanceMenuItem>
MaintenanceWorkspaceController::upcomingMenu(const MaintenanceValue &entry)
{
    QList<MaintenanceMenuItem> items;
    QPointer<MaintenanceWorkspaceController> self(this);
    const bool canEdit = entry[u"can_edit"].isTrue();
    const QString ruleId = text(entry[u"rule_id"]);
    if (canEdit && _bootstrap && _bootstrap->canCreateIn(MaintenanceSection::orders)
        && m_inputs.screens.recordEditor) {
        for (const MaintenanceValue &guide : entry[u"guides"].items()) {
            if (!guide.isMap())
                continue;
            const QString ruleName = text(entry[u"rule_name"]).trimmed();
            const QString interval = text(entry[u"interval_label"]).trimmed();
            QStringList title;
            for (const QString &part : {ruleName, interval}) {
                if (!part.isEmpty())
                    title.append(part);
            }
            const QVariantMap values {
                {QStringLiteral("asset_id"), text(entry[u"asset_id"])},
                {QStringLiteral("guide_id"), text(guide[u"id"])},
                {QStringLiteral("title"), title.join(QStringLiteral(" – "))},
                {QStringLiteral("details"),
                 interval.isEmpty() ? ruleName : interval + QStringLiteral(" due")},
            };
            items.append({QStringLiteral("Create work order"), QStringLiteral("post_add"),
                          text(guide[u"label"]), [self, values] {
                              if (self)
                                  self->edit(QStringLiteral("create"), false, values, false,
                                             std::nullopt, MaintenanceSection::orders);
                          }});
        }
    }
    if (!ruleId.isEmpty())
        items.append({QStringLiteral("Open rule"), QStringLiteral("account_tree"),
                      QStringLiteral("Its schedule and notifications"), [self, ruleId] {
                          if (self)
                              self->openRule(ruleId);
                      }});
    return items;
}

QList<MaintenanceMenuItem> MaintenanceWorkspaceController::ruleMenu(const MaintenanceRecord &rule)
{
    QList<MaintenanceMenuItem> items;
    QPointer<MaintenanceWorkspaceController> self(this);
    items.append({QStringLiteral("View details"), QStringLiteral("info"),
                  QStringLiteral("Schedule, next service and recipients"), [self, id = rule.id] {
                      if (self)
                          self->openRecord(id);
                  }});
    const bool editor = bool(m_inputs.screens.ruleEditor);
    if (editor && rule.canEdit && rule.hasAction(u"save"))
        items.append({QStringLiteral("Edit rule"), QStringLiteral("edit"),
                      QStringLiteral("Change its schedule or recipients"), [self, rule] {
                          if (self)
                              self->editRule(rule);
                      }});
    if (editor && _bootstrap && _bootstrap->canCreateIn(MaintenanceSection::rules))
        items.append({QStringLiteral("Copy rule"), QStringLiteral("content_copy"),
                      QStringLiteral("Start a new rule from this one"), [self, rule] {
                          if (self)
                              self->editRule(rule, true);
                      }});
    if (m_inputs.screens.toolScreen && hasResource(u"rule_tools"))
        items.append({QStringLiteral("Copy to several assets"), QStringLiteral("library_add"),
                      QStringLiteral("Clone, bulk create or delete rules"), [self, rule] {
                          if (self)
                              self->openResource(QStringLiteral("rule_tools"), rule);
                      }});
    return items;
}

QCoro::Task<bool> MaintenanceWorkspaceController::confirm(QString title, QString message,
                                                          QString confirmLabel)
{
    if (!m_inputs.confirm)
        co_return false;
    QPointer<MaintenanceWorkspaceController> self(this);
    raiseDialogDepth();
    const bool yes = co_await m_inputs.confirm(title, message, confirmLabel);
    if (self)
        lowerDialogDepth();
    co_return yes &&self;
}

bool MaintenanceWorkspaceController::canAssignService(const MaintenanceRecord &notification) const
{
    return m_inputs.screens.assignTechnician && notification.canEdit
        && !notification.data[u"cleared"].isTrue()
        && !text(notification.data[u"work_order_id"]).isEmpty() && _bootstrap
        && !_bootstrap->technicians.isEmpty();
}

QCoro::Task<std::optional<MaintenanceWorkspaceController::ActionResult>>
MaintenanceWorkspaceController::reassign(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const QList<MaintenanceChoice> technicians = _bootstrap->technicians;
    const std::optional<MaintenanceChoice> chosen = co_await m_inputs.screens.assignTechnician(
        nullptr, technicians, text(notification.data[u"assigned_to"]));
    if (!chosen || !self || !_repository || !_bootstrap)
        co_return std::nullopt;
    const QString client = _bootstrap->selectedClientId;
    const MaintenanceRecord order = co_await _repository->detail(
        MaintenanceSection::orders, text(notification.data[u"work_order_id"]), client);
    if (!self || !_repository)
        co_return std::nullopt;
    if (!order.hasAction(u"save"))
        throw MaintenanceException(QStringLiteral("This work order can no longer be reassigned."));
    const MaintenanceValue data
        = MaintenanceValue::map({{QStringLiteral("assigned_to"), chosen->id}});
    co_await _repository->mutate(MaintenanceSection::orders, QStringLiteral("save"), client, data,
                                 order.id, order.revision);
    ActionResult result;
    result.message = QStringLiteral("Assigned to ") + chosen->label
        + QStringLiteral(". They’ve been emailed a link to the work order.");
    co_return result;
}

QCoro::Task<void> MaintenanceWorkspaceController::assignService(MaintenanceRecord notification)
{
    if (!canAssignService(notification))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const ServiceAction action
        = [self, notification]() -> QCoro::Task<std::optional<ActionResult>> {
        return self->reassign(notification);
    };
    co_await serviceAction(notification, action);
}

QList<MaintenanceRecord> MaintenanceWorkspaceController::checkedRecords() const
{
    QList<MaintenanceRecord> ticked;
    if (!_page)
        return ticked;
    for (const MaintenanceRecord &item : _page->items) {
        if (_checkedIds.contains(item.id))
            ticked.append(item);
    }
    return ticked;
}

QCoro::Task<void> MaintenanceWorkspaceController::bulkSetActive(bool active)
{
    if (!_repository || !_bootstrap)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    QList<MaintenanceRecord> targets;
    for (const MaintenanceRecord &rule : checkedRecords()) {
        if (!rule.data[u"draft"].isTrue() && rule.data[u"active"].isTrue() != active)
            targets.append(rule);
    }
    if (targets.isEmpty())
        co_return;
    const auto rules = [](qsizetype count) {
        return QString::number(count)
            + (count == 1 ? QStringLiteral(" rule") : QStringLiteral(" rules"));
    };
    if (!active) {
        const bool yes = co_await confirm(
            QStringLiteral("Deactivate ") + rules(targets.size()) + u'?',
            QStringLiteral(
                "Deactivated rules raise no service notifications until they are activated again."),
            QStringLiteral("Deactivate"));
        if (!yes || !self)
            co_return;
    }
    const QString title = (active ? QStringLiteral("Activating ") : QStringLiteral("Deactivating "))
        + rules(targets.size());
    const QString done = (targets.size() == 1 ? QStringLiteral("rule") : QStringLiteral("rules"))
        + (active ? QStringLiteral(" activated") : QStringLiteral(" deactivated"));
    MaintenanceRepository *repository = _repository.get();
    const QString client = _bootstrap->selectedClientId;
    const std::function<QCoro::Task<void>(MaintenanceRecord)> action
        = [repository, client, active](MaintenanceRecord rule) -> QCoro::Task<void> {
        return [](MaintenanceRepository *repository, QString client, bool active,
                  MaintenanceRecord rule) -> QCoro::Task<void> {
            const MaintenanceValue data
                = MaintenanceValue::map({{QStringLiteral("active"), active}});
            co_await repository->mutate(MaintenanceSection::rules, QStringLiteral("set_active"),
                                        client, data, rule.id, rule.revision);
        }(repository, client, active, std::move(rule));
    };
    co_await bulk(targets, done, action, title);
}

QCoro::Task<void>
MaintenanceWorkspaceController::bulk(QList<MaintenanceRecord> records, QString done,
                                     std::function<QCoro::Task<void>(MaintenanceRecord)> action,
                                     QString title)
{
    if (records.isEmpty() || !m_inputs.screens.runBulk)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    raiseDialogDepth();
    const MaintenanceBulkResult result
        = co_await m_inputs.screens.runBulk(nullptr, title, done, records, action);
    if (!self)
        co_return;
    lowerDialogDepth();
    if (generation != _bootstrapGeneration)
        co_return;
    setState([&] { _checkedIds.subtract(result.done); });
    if (result.failures.isEmpty() && !result.done.isEmpty())
        Q_EMIT message(QString::number(result.done.size()) + u' ' + done + u'.', 4s);
    co_await loadList(false, false, _selectedId);
}
