#pragma once

#include "app/maintenance/data/maintenance_menu_item.h"
#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_rule_filters.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class MaintenanceRepository;
class QWidget;

// What the workspace hands every screen it opens.
struct MaintenanceScreenContext
{
    MaintenanceRepository *repository = nullptr;
    MaintenanceBootstrap bootstrap;
    std::function<void()> onSessionExpired;
    // The tab's close-guard registrations, handed on unchanged.
    std::function<void(std::function<QCoro::Task<bool>()>)> registerCloseGuard;
    std::function<void(std::function<QCoro::Task<bool>()>, std::function<bool()>)>
        registerCloseGuardReadiness;
    // Takes the tab's back step while a page is pushed over the workspace:
    // the step answers whether it was taken; none withdraws it.
    std::function<void(std::function<QCoro::Task<bool>()>)> registerBackStep;
};

// What the record editor is opened for.
struct MaintenanceEditorRequest
{
    MaintenanceSection section = MaintenanceSection::orders;
    std::optional<MaintenanceRecord> record;
    QString action = QStringLiteral("create");
    QVariantMap initialValues;
};

// What the rule editor is opened for, and how it ended.
struct MaintenanceRuleEditorRequest
{
    std::optional<MaintenanceRecord> record;
    bool copyRule = false;
    bool pickAsset = false;
};
struct MaintenanceRuleEditorResult
{
    std::optional<MaintenanceMutationResult> saved;
    // The editor closed through its copy action.
    bool copyRequested = false;
};

// A tool screen of a bootstrap resource; it may name a work order to show
// when it closes.
struct MaintenanceToolRequest
{
    QString resource;
    std::optional<MaintenanceRecord> record;
    std::optional<QString> startId;
};

// What a run of one action over several rules did.
struct MaintenanceBulkResult
{
    QSet<QString> done;
    // The failure message of each rule that failed, in the order they failed.
    QList<QPair<QString, QString>> failures;
};

// Recording a service against a rule, also before it is due.
struct MaintenanceCompleteServiceRequest
{
    MaintenanceRecord rule;
    QString assetLabel;
    std::optional<QString> intervalId;
    // Reads the rule afresh.
    std::function<QCoro::Task<MaintenanceRecord>()> loadRule;
    // Writes the service over the freshly read rule: the interval and the
    // basis of the next service.
    std::function<QCoro::Task<MaintenanceMutationResult>(MaintenanceRecord rule, QString intervalId,
                                                         QString nextServiceFrom)>
        save;
};

// A rule's coming services and past notifications.
struct MaintenanceRuleNotificationsRequest
{
    MaintenanceRecord rule;
    QString assetLabel;
    // Records one interval's service early; true when one was recorded.
    std::function<QCoro::Task<bool>(QString intervalId)> completeEarly;
    std::function<void(QString orderId)> openOrder;
    bool offersBooking = false;
};

// Editing a service notification's notes.
struct MaintenanceEditNotesRequest
{
    QString notes;
    // Writes `notes` over `base`; a conflict when the notes changed meanwhile.
    std::function<QCoro::Task<void>(QString notes, QString base)> save;
    // After the conflict `error`: the fresh notes to check and save again,
    // or none when the notification can no longer be edited (the screen
    // closes and the conflict is reported).
    std::function<QCoro::Task<std::optional<QString>>(std::exception_ptr error)> conflict;
};

// Marking a notification complete with service notes of its own.
struct MaintenanceMarkCompleteRetry
{
    // The notification's notes are not empty, so the service notes are
    // appended to them.
    bool appended = false;
    // Characters left for the service notes.
    int room = 0;
};
struct MaintenanceMarkCompleteRequest
{
    int room = 0;
    bool hasNotes = false;
    // Writes the completion with the service notes; the server's reply.
    std::function<QCoro::Task<MaintenanceValue>(QString notes)> save;
    // After the conflict `error`: how the user may try again, or none when
    // the notification can no longer be completed here (the screen closes
    // and the conflict is reported).
    std::function<QCoro::Task<std::optional<MaintenanceMarkCompleteRetry>>(
        std::exception_ptr error)>
        conflict;
};

// Booking the service of a notification with a technician.
struct MaintenanceBookServiceRequest
{
    QString title;
    // The "service_technicians" reply for the notification.
    std::function<QCoro::Task<MaintenanceValue>()> loadTechnicians;
};

// Where ticked rules are copied to.
struct MaintenanceRuleCopy
{
    QStringList assetIds;
    bool active = true;
};
struct MaintenanceCopyRulesRequest
{
    qsizetype count = 0;
    std::function<QCoro::Task<QList<MaintenanceChoice>>()> loadTargets;
};

// What a details view may ask of the workspace for its record. An empty
// entry is an action the record, the user or the server does not offer.
struct MaintenanceDetailsActions
{
    // Neither a load nor an action of the record is running.
    bool enabled = true;
    // The record editor with this action ("save", "record_service", ...).
    std::function<void(QString action)> edit;
    std::function<void(QString orderId)> openOrder;
    std::function<void(QString ruleId)> openRule;
    std::function<void(QString resource)> openResource;
    // Rules.
    std::function<void()> copyRule;
    std::function<void(bool active)> setActive;
    bool busy = false;
    std::function<void()> notifications;
    std::function<QCoro::Task<MaintenanceRuleTimelines>()> loadTimeline;
    std::function<void()> recordService;
    // Service notifications.
    QList<MaintenanceMenuItem> menu;
    std::function<void()> markComplete;
    std::function<void()> assign;
    std::function<void()> editNotes;
};

// What a list's footer shows, the plain list's and both tables' alike: why
// the last load failed (in red, over the rest); then "Loading…" while a
// further page loads, "Load more" ("Retry loading more" after a failure)
// while there is one, else the loaded counts.
struct MaintenanceListFooter
{
    std::optional<QString> error;
    bool loadingMore = false;
    bool hasMore = false;
    QString loaded;

    bool operator==(const MaintenanceListFooter &) const = default;
};

// What the rules table shows; the workspace sets it again on every change.
struct MaintenanceRulesTableContent
{
    QList<MaintenanceRecord> rules;
    std::optional<MaintenanceBootstrap> bootstrap;
    std::optional<QString> selectedId;
    // Rules whose on/off write is in flight.
    QSet<QString> activeBusyIds;
    QSet<QString> checkedIds;
    // A sort key, the key with a leading "-" (descending), or none (newest
    // first).
    std::optional<QString> sort;
    // The headings sort only where the server sorts rules.
    bool sortable = false;
    bool canCopy = false;
    // A first page is loading over the rows shown.
    bool loading = false;
    MaintenanceListFooter footer;
    // The list shown (its search and quick filter): each keeps where it was
    // scrolled to.
    QString stateKey;
};
// What the rules table asks of the workspace.
struct MaintenanceRulesTableActions
{
    std::function<void(QString id)> open;
    std::function<void(MaintenanceRecord rule, bool active)> toggleActive;
    std::function<void(MaintenanceRecord rule)> completeService;
    std::function<QList<MaintenanceMenuItem>(const MaintenanceRecord &rule)> ruleMenu;
    // Shows a maintenance menu at `at` (global).
    std::function<void(QList<MaintenanceMenuItem> items, QPoint at)> showMenu;
    std::function<void(MaintenanceRecord rule)> openNotifications;
    // Asked only while the content is sortable.
    std::function<void(std::optional<QString> sort)> sort;
    std::function<void(QString id, bool checked)> check;
    std::function<void(bool checked)> checkAll;
    std::function<void()> clearChecked;
    std::function<void(bool active)> bulkSetActive;
    std::function<void()> bulkCopy;
    std::function<void()> loadMore;
};
class MaintenanceRulesTableView
{
public:
    virtual ~MaintenanceRulesTableView() = default;
    virtual QWidget *widget() = 0;
    virtual void setContent(MaintenanceRulesTableContent content) = 0;
    // Scrolls the rule's row into view.
    virtual void revealRule(const QString &id) = 0;
};

// The screens of the rule, service and work-order features that the
// workspace opens. Each entry is optional: an empty one hides what opens
// it, lists then use the plain record list at every width, and details a
// block of title, status and metadata. `context` is a widget of the
// workspace, under which the screen shows.
struct MaintenanceScreens
{
    // The rules list from 560 wide, owned by `parent`; the plain record
    // list stands in without it.
    std::function<MaintenanceRulesTableView *(QWidget *parent,
                                              MaintenanceRulesTableActions actions)>
        rulesTable;
    std::function<QCoro::Task<std::optional<MaintenanceMutationResult>>(
        QWidget *context, MaintenanceScreenContext screen, MaintenanceEditorRequest request)>
        recordEditor;
    std::function<QCoro::Task<MaintenanceRuleEditorResult>(
        QWidget *context, MaintenanceScreenContext screen, MaintenanceRuleEditorRequest request)>
        ruleEditor;
    // The tool screen of each bootstrap resource that has one; it ends with
    // the work order the screen chose to show, if any.
    using ToolScreen = std::function<QCoro::Task<std::optional<QString>>(
        QWidget *context, MaintenanceScreenContext screen, MaintenanceToolRequest request)>;
    QHash<QString, ToolScreen> toolScreens;
    // The details view of a record of any section but service.
    std::function<QWidget *(QWidget *parent, const MaintenanceRecord &record,
                            const MaintenanceBootstrap &bootstrap,
                            MaintenanceDetailsActions actions)>
        recordInspector;
    // The details view of a service notification.
    std::function<QWidget *(QWidget *parent, const MaintenanceRecord &record,
                            const MaintenanceBootstrap &bootstrap,
                            MaintenanceDetailsActions actions)>
        serviceDetails;
    // The technician a notification's work order goes to, or none.
    std::function<QCoro::Task<std::optional<MaintenanceChoice>>(
        QWidget *context, QList<MaintenanceChoice> technicians, QString assigned)>
        assignTechnician;
    // Runs `action` on each record in turn, showing the progress; what was
    // done and what failed.
    std::function<QCoro::Task<MaintenanceBulkResult>(
        QWidget *context, QString title, QString donePhrase, QList<MaintenanceRecord> records,
        std::function<QCoro::Task<void>(MaintenanceRecord record)> action)>
        runBulk;
    // Ends with the text of the recorded service, or none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context,
                                                      MaintenanceScreenContext screen,
                                                      MaintenanceCompleteServiceRequest request)>
        completeService;
    // True when something changed while it was open.
    std::function<QCoro::Task<bool>(QWidget *context, MaintenanceScreenContext screen,
                                    MaintenanceRuleNotificationsRequest request)>
        ruleNotifications;
    // Whether the notification with this id goes (its work order history
    // is kept).
    std::function<QCoro::Task<bool>(QWidget *context, QString notificationId)>
        confirmNotificationDelete;
    // The list filters of rules or notifications; none when dismissed.
    // `intervalTypes` offers the interval types (rules only).
    std::function<QCoro::Task<std::optional<MaintenanceRuleFilters>>(
        QWidget *context, MaintenanceBootstrap bootstrap, MaintenanceRuleFilters filters,
        bool intervalTypes, QString title)>
        ruleFilters;
    // The chips of the list filters in use; each change comes to `onChange`.
    std::function<QWidget *(QWidget *parent, const MaintenanceRuleFilters &filters,
                            const MaintenanceBootstrap &bootstrap,
                            std::function<void(MaintenanceRuleFilters filters)> onChange)>
        ruleFilterChips;
    // The reply of the completion, or none when closed.
    std::function<QCoro::Task<std::optional<MaintenanceValue>>(
        QWidget *context, MaintenanceScreenContext screen, MaintenanceMarkCompleteRequest request)>
        markComplete;
    // True when the notes were saved.
    std::function<QCoro::Task<bool>(QWidget *context, MaintenanceScreenContext screen,
                                    MaintenanceEditNotesRequest request)>
        editNotes;
    std::function<QCoro::Task<void>(QWidget *context, MaintenanceScreenContext screen,
                                    MaintenanceBookServiceRequest request)>
        bookService;
    std::function<QCoro::Task<std::optional<MaintenanceRuleCopy>>(
        QWidget *context, MaintenanceScreenContext screen, MaintenanceCopyRulesRequest request)>
        copyRules;
};

// Fills the tool screens `names` that are still empty with `show`, over
// `host` when the caller gives no context.
using MaintenanceToolShow
    = QCoro::Task<std::optional<QString>> (*)(QWidget *context, MaintenanceScreenContext screen,
                                              MaintenanceToolRequest request);
void addMaintenanceToolScreens(MaintenanceScreens &screens, const QStringList &names,
                               QPointer<QWidget> host, MaintenanceToolShow show);
