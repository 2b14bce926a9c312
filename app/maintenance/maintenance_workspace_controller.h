#pragma once

#include "app/maintenance/data/maintenance_menu_item.h"
#include "app/maintenance/data/maintenance_preferences.h"
#include "app/maintenance/data/maintenance_rule_filters.h"
#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/storage/account_json_file.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What the host gives a maintenance workspace.
struct MaintenanceWorkspaceInputs
{
    // A server client for the signed-in account; the workspace owns it.
    std::function<QCoro::Task<std::unique_ptr<MaintenanceRepository>>()> createRepository;
    MaintenanceSection initialSection = MaintenanceSection::orders;
    std::optional<QString> initialRecordId;
    std::optional<QString> initialClientId;
    // The tab's back action; none outside a workspace tab.
    std::function<void()> onBack;
    std::function<void()> onSessionExpired;
    std::function<void(std::function<QCoro::Task<bool>()>)> registerCloseGuard;
    std::function<void(std::function<QCoro::Task<bool>()>, std::function<bool()>)>
        registerCloseGuardReadiness;
    // A pushed page's back step, as MaintenanceScreenContext::registerBackStep.
    std::function<void(std::function<QCoro::Task<bool>()>)> registerBackStep;
    // Replaces the tab's request, so that its title and the recovery file
    // follow section, record and client.
    std::function<void(MaintenanceSection section, std::optional<QString> recordId,
                       std::optional<QString> clientId)>
        onDestinationChanged;
    // The platform origin the preference files may speak for, and where
    // they lie.
    QUrl platformOrigin;
    SupportDirectoryProvider supportDirectory;
    MaintenanceScreens screens;
    // Asks a yes/no question (title, message, confirm label); the workspace
    // answers with its own dialog.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)> confirm;
};

// The saved view of a section the user left.
struct MaintenanceViewState
{
    QString search;
    QString filter;
    std::optional<QString> selectedId;
    std::optional<MaintenancePage> page;
    std::optional<MaintenanceRecord> record;
    bool detailsOpen = false;
};

// The state and loading of one maintenance workspace, without widgets: the
// server client, the chosen client's bootstrap, the current section with
// its list page and selected record, quick filter, search, list filters
// and sorts, the saved view of every section, the account-wide client
// choice and the timers. Every load notes a generation and drops its result
// when a newer load of its kind (or anything it depends on) started, or the
// controller went away. Views read the getters and call the operations;
// changed() asks them to redraw.
class MaintenanceWorkspaceController : public QObject
{
    Q_OBJECT

public:
    explicit MaintenanceWorkspaceController(MaintenanceWorkspaceInputs inputs,
                                            QObject *parent = nullptr);
    ~MaintenanceWorkspaceController() override;

    // Every reading of the current time, for the freshness text and the
    // refresh rules.
    static std::function<QDateTime()> clock;

    const MaintenanceWorkspaceInputs &inputs() const { return m_inputs; }
    MaintenanceRepository *repository() const { return _repository.get(); }
    // The repository when it is the platform client: tool screens and rule
    // timelines need it.
    NativeMaintenanceApi *platformClient() const;
    const std::optional<MaintenanceBootstrap> &bootstrap() const { return _bootstrap; }
    MaintenanceSection section() const { return _section; }
    const std::optional<MaintenancePage> &page() const { return _page; }
    const std::optional<MaintenanceRecord> &record() const { return _record; }
    const std::optional<QString> &selectedId() const { return _selectedId; }
    const std::optional<QString> &bootstrapError() const { return _bootstrapError; }
    const std::optional<QString> &listError() const { return _listError; }
    const std::optional<QString> &detailError() const { return _detailError; }
    const QString &filter() const { return _filter; }
    const QString &search() const { return _search; }
    bool loadingBootstrap() const { return _loadingBootstrap; }
    bool loadingList() const { return _loadingList; }
    bool loadingDetail() const { return _loadingDetail; }
    bool loadingMore() const { return _loadingMore; }
    bool detailsOpen() const { return _detailsOpen; }
    const std::optional<QDateTime> &loadedAt() const { return _loadedAt; }
    // What the current list's footer shows: the loaded records (in service
    // with the services coming up), "Load more" and why a load failed.
    MaintenanceListFooter listFooter() const;
    const MaintenanceRuleFilters &listFilters() const;
    bool hasListFilters() const;
    const std::optional<QString> &ruleSort() const { return _ruleSort; }
    const std::optional<QString> &serviceSort() const { return _serviceSort; }
    const QSet<QString> &checkedIds() const { return _checkedIds; }
    const QSet<QString> &busyRuleIds() const { return _busyRuleIds; }
    const QSet<QString> &busyServiceIds() const { return _busyServiceIds; }
    std::optional<double> detailsWidth() const;
    int dialogDepth() const { return _dialogDepth; }
    bool followsSharedClient() const { return _followSharedClient; }
    bool hasRepository() const { return bool(_repository); }
    bool supports(QStringView feature) const;
    // The section's quick filters as offered by this server.
    QList<QPair<QString, QString>> filters() const;
    // Tools the bootstrap offers whose screen exists, in their order.
    QList<QPair<QString, QString>> tools() const;

    // Starts over (also the retry of a failed start).
    QCoro::Task<void> initialize();
    // Repeats the last bootstrap load, or starts over without a client.
    void retry();
    QCoro::Task<void> loadBootstrap(std::optional<QString> clientId,
                                    std::optional<QString> initialId = std::nullopt,
                                    bool remember = false, bool fallbackToDefault = false);
    void changeSection(MaintenanceSection section, std::optional<QString> id = std::nullopt);
    QCoro::Task<void> loadList(bool more = false, bool quiet = false,
                               std::optional<QString> selectId = std::nullopt);
    QCoro::Task<void> loadDetail(QString id);
    // A row was opened: its details show (as a page when narrow).
    void openRecord(const QString &id);
    void setDetailsOpen(bool open);
    void changeFilter(const QString &key);
    void searchChanged(const QString &text);
    // Enter in the search field: load now.
    void submitSearch();
    void changeRuleFilters(const MaintenanceRuleFilters &filters);
    // The filter screen of the section's list filters.
    QCoro::Task<void> openRuleFilters();
    void changeRuleSort(const std::optional<QString> &sort);
    void changeServiceSort(const std::optional<QString> &sort);
    // `save` stores the rules view with it (the end of a drag, a reset).
    void setDetailsWidth(std::optional<double> width, bool save = true);
    void setChecked(const QString &id, bool checked);
    // Ticks or unticks every loaded rule the user may switch on or off;
    // the others are never ticked.
    void setAllChecked(bool checked);
    void clearChecked();
    // Space on the selected rule.
    void toggleChecked();
    // The client picker's answer: none when dismissed.
    QCoro::Task<void> chooseClient(std::optional<QString> clientId);
    QCoro::Task<void> rememberClient(QString clientId);
    // Applies a client chosen in another tab once this one is idle.
    void applySharedClient();
    // Dialogs and screens opened from the workspace hold off refreshes and
    // shared-client changes while open.
    void raiseDialogDepth();
    void lowerDialogDepth();
    void saveRuleView();

    // The tab is shown (its animations are enabled).
    void setVisible(bool visible);
    // One of the app's windows shows (AppLifecycle): auto refresh waits
    // while none does.
    void setAppResumed(bool resumed);
    // The workspace's window has the focus (WindowActivity): in every other
    // state the focus-click guard is on, so that the click that brings the
    // window back does not act on the screen.
    void setWindowActive(bool active);
    // The quiet reload of a small rules list that is 5 minutes old.
    void autoRefresh();
    // The focus-click guard: input is swallowed while it is on.
    bool absorbing() const { return _absorbing; }
    void pointerDown();
    void endFocusClick();

    // Editors and tool screens.
    QCoro::Task<void> openResource(QString name, std::optional<MaintenanceRecord> record = {});
    QCoro::Task<void> edit(QString action = QStringLiteral("create"), bool copyRule = false,
                           QVariantMap initialValues = {}, bool pickAsset = false,
                           std::optional<MaintenanceRecord> record = {},
                           std::optional<MaintenanceSection> section = {});
    QCoro::Task<void> editRule(MaintenanceRecord rule, bool copy = false, bool pickAsset = false);

    // Service and rule actions.
    QCoro::Task<void> toggleRuleActive(MaintenanceRecord rule, bool active);
    QCoro::Task<void> markServiceComplete(MaintenanceRecord notification);
    QCoro::Task<void> reopenService(MaintenanceRecord notification);
    QCoro::Task<void> assignService(MaintenanceRecord notification);
    // The ticked rules that are not drafts and not yet in that state.
    QCoro::Task<void> bulkSetActive(bool active);
    // The ticked rules, in page order.
    QList<MaintenanceRecord> checkedRecords() const;
    bool canBulk() const { return bool(m_inputs.screens.runBulk); }
    // Records a service against a rule, also early; true when one was
    // recorded. `refresh` reports it and reloads the list.
    QCoro::Task<bool> completeService(MaintenanceRecord rule,
                                      std::optional<QString> intervalId = std::nullopt,
                                      bool refresh = true);
    // "Complete early" of a coming-up service: only rules that offer it.
    QCoro::Task<void> completeUpcoming(MaintenanceValue entry);
    // The rule's notifications screen, or the service list searched for
    // the rule where the server has no schedule.
    QCoro::Task<void> openRuleNotifications(MaintenanceRecord rule);
    QCoro::Task<void> deleteService(MaintenanceRecord notification);
    QCoro::Task<void> editServiceNotes(MaintenanceRecord notification);
    QCoro::Task<void> bookService(MaintenanceRecord notification);
    // Copies the ticked rules, drafts and inactive ones included.
    QCoro::Task<void> bulkCopy();
    bool canBookService(const MaintenanceRecord &notification) const;
    bool canCopyRules() const;
    // The rule's asset as the bootstrap names it, else its subtitle.
    QString ruleAssetLabel(const MaintenanceRecord &rule) const;
    void openRule(const QString &id);
    void openOrder(const QString &id);
    // What the feature's details view of `record` may ask.
    MaintenanceDetailsActions detailsActions(const MaintenanceRecord &record);
    QList<MaintenanceMenuItem> serviceMenu(const MaintenanceRecord &notification);
    QList<MaintenanceMenuItem> upcomingMenu(const MaintenanceValue &entry);
    QList<MaintenanceMenuItem> ruleMenu(const MaintenanceRecord &rule);
    bool hasResource(QStringView name) const;

    // Calls the host's session-expired callback for an expired session, once
    // per server client.
    void handleSession(const std::exception_ptr &error);

Q_SIGNALS:
    void changed();
    // A snack bar for the user.
    void message(const QString &text, std::chrono::milliseconds duration);
    // The search field's text changed from here (a section switch, a
    // rule's notifications).
    void searchTextReplaced(const QString &text);

private:
    // The result of a service action: its message and a work order to show.
    struct ActionResult
    {
        QString message;
        std::optional<QString> workOrder;
    };
    using ServiceAction = std::function<QCoro::Task<std::optional<ActionResult>>()>;

    void setState(const std::function<void()> &change);
    void notifyDestination();
    QString defaultFilter(MaintenanceSection section) const;
    QString offeredFilter(const QString &key) const;
    void restoreRuleView();
    QCoro::Task<std::optional<QString>> bindClientPreferences(MaintenanceRepository *repository,
                                                              int generation);
    void sharedClientChanged();
    MaintenanceScreenContext screenContext() const;
    void untickMissing();
    // Shows why the bootstrap failed, once it is the newest.
    void bootstrapFailed(const std::exception_ptr &error);
    // Tells the user why an action failed.
    void reportFailure(const std::exception_ptr &error);
    // Reads the bootstrap again once a tool or an editor may have changed
    // what it offers; why it failed, if it did (an expired session is
    // reported). Nothing applies once another bootstrap started.
    QCoro::Task<std::optional<QString>> refreshBootstrap(MaintenanceRepository *repository);
    // Forgets the rows, the ticks and the record shown, before other rows
    // load; no read of the record started before applies.
    void forgetRows();
    void suspendRepository();
    QCoro::Task<void> serviceAction(MaintenanceRecord notification, ServiceAction action);
    QCoro::Task<std::optional<ActionResult>> completeInPlace(MaintenanceRecord notification);
    QCoro::Task<std::optional<ActionResult>>
    historyAction(MaintenanceRecord notification, QString action,
                  MaintenanceValue data = MaintenanceValue());
    QCoro::Task<std::optional<ActionResult>> removeNotification(MaintenanceRecord notification);
    QCoro::Task<std::optional<ActionResult>> rewriteNotes(MaintenanceRecord notification);
    QCoro::Task<MaintenanceValue> serviceHistoryItem(MaintenanceRecord notification);
    static ActionResult historyResult(const MaintenanceValue &reply);
    bool canAssignService(const MaintenanceRecord &notification) const;
    QCoro::Task<std::optional<ActionResult>> reassign(MaintenanceRecord notification);
    QCoro::Task<void> bulk(QList<MaintenanceRecord> records, QString done,
                           std::function<QCoro::Task<void>(MaintenanceRecord)> action,
                           QString title);
    QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel);
    void selectOrderAfterTool(const QString &id);

    MaintenanceWorkspaceInputs m_inputs;
    QString _search;
    QHash<MaintenanceSection, MaintenanceViewState> _views;
    std::unique_ptr<MaintenanceRepository> _repository;
    std::optional<MaintenanceBootstrap> _bootstrap;
    MaintenanceSection _section;
    std::optional<MaintenancePage> _page;
    std::optional<MaintenanceRecord> _record;
    std::optional<QString> _selectedId;
    std::optional<QString> _bootstrapError;
    std::optional<QString> _listError;
    std::optional<QString> _detailError;
    QString _filter;
    std::optional<QString> _lastClientId;
    std::optional<QString> _lastInitialId;
    bool _lastRemember = false;
    bool _lastFallbackToDefault = false;
    bool _loadingBootstrap = true;
    bool _loadingList = false;
    bool _loadingDetail = false;
    bool _loadingMore = false;
    bool _detailsOpen = false;
    int _bootstrapGeneration = 0;
    int _listGeneration = 0;
    int _detailGeneration = 0;
    QTimer _searchTimer;
    std::unique_ptr<MaintenanceClientPreferencesStore> _defaultPreferences;
    std::optional<MaintenancePreferencesScope> _preferencesScope;
    QPointer<MaintenanceClientSelection> _sharedClient;
    QMetaObject::Connection _sharedClientConnection;
    std::optional<QString> _pendingSharedClient;
    bool _followSharedClient = false;
    int _dialogDepth = 0;
    std::optional<QDateTime> _loadedAt;
    MaintenanceRuleFilters _ruleFilters;
    MaintenanceRuleFilters _serviceFilters;
    std::optional<QString> _ruleSort;
    std::optional<QString> _serviceSort;
    QSet<QString> _checkedIds;
    std::optional<MaintenanceRuleView> _ruleView;
    QTimer _refreshTimer;
    QSet<QString> _busyRuleIds;
    QSet<QString> _busyServiceIds;
    bool _absorbing = false;
    bool _focusClick = false;
    QTimer _resumeTimer;
    std::optional<double> _ruleDetailsWidth;
    std::optional<double> _serviceDetailsWidth;
    bool _visible = true;
    bool _resumed = true;
    // The work order a tool screen chose to show when it closes.
    std::optional<QString> _selectedOrder;
    bool _sessionReported = false;
};
