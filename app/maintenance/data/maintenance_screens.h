#pragma once

#include "app/maintenance/data/maintenance_records.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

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

// The screens of the rule, service and work-order features that the
// workspace opens. Each entry is optional: an empty one hides what opens
// it, lists then use the plain record list at every width, and details a
// block of title, status and metadata. `context` is a widget of the
// workspace, under which the screen shows.
struct MaintenanceScreens
{
    std::function<QCoro::Task<std::optional<MaintenanceMutationResult>>(
        QWidget *context, MaintenanceScreenContext screen, MaintenanceEditorRequest request)>
        recordEditor;
    std::function<QCoro::Task<MaintenanceRuleEditorResult>(
        QWidget *context, MaintenanceScreenContext screen, MaintenanceRuleEditorRequest request)>
        ruleEditor;
    // Ends with the work order the screen chose to show, if any.
    std::function<QCoro::Task<std::optional<QString>>(
        QWidget *context, MaintenanceScreenContext screen, MaintenanceToolRequest request)>
        toolScreen;
    // The details view of a record of any section but service.
    std::function<QWidget *(QWidget *parent, const MaintenanceRecord &record,
                            const MaintenanceBootstrap &bootstrap)>
        recordInspector;
    // The details view of a service notification.
    std::function<QWidget *(QWidget *parent, const MaintenanceRecord &record,
                            const MaintenanceBootstrap &bootstrap)>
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
};
