#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/rules/maintenance_rule_schedule.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class MaintenanceRepository;

// The rule editor's state without widgets: the fields of its three steps,
// the schedule draft, the checks that guard moving on and saving, the
// asset's meters and the write.
class MaintenanceRuleEditorState : public QObject
{
    Q_OBJECT

public:
    struct Inputs
    {
        MaintenanceRepository *repository = nullptr;
        MaintenanceBootstrap bootstrap;
        std::optional<MaintenanceRecord> record;
        bool copyRule = false;
        bool pickAsset = false;
        std::function<void()> onSessionExpired;
    };

    explicit MaintenanceRuleEditorState(Inputs inputs, QObject *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }
    bool editing() const { return m_inputs.record && !m_inputs.copyRule; }
    QString title() const;
    // Editing a rule whose data does not say "asset_locked": false.
    bool assetLocked() const;
    const QList<MaintenanceChoice> &recipientChoices() const;
    bool offersTypes() const { return m_inputs.bootstrap.supports(u"rule_types"); }

    QString name;
    QString description;
    bool active = true;
    QString type = QStringLiteral("0");
    std::optional<QString> assetId;
    QStringList recipients;
    MaintenanceRuleScheduleDraft *schedule() const { return m_schedule; }

    int step() const { return m_step; }
    bool dirty() const { return m_dirty; }
    bool saving() const { return m_saving; }
    bool savingDraft() const { return m_savingDraft; }
    bool showScheduleProblem() const { return m_showScheduleProblem; }
    const std::optional<QString> &error() const { return m_error; }
    bool offerReload() const { return m_offerReload; }
    bool loadingMeters() const { return m_metersLoadingFor.has_value(); }
    const std::optional<QString> &metersError() const { return m_metersError; }
    // Whether the step tab can be tapped.
    bool canJumpTo(int step) const;

    // The field problems of a step, by field key; empty when it passes.
    QHash<QString, QString> problems(int step) const;
    // The problems shown, after a refused Next or save.
    const QHash<QString, QString> &shownProblems() const { return m_shown; }

    void goTo(int step);
    void markChanged();
    void clearDirty();
    void chooseAsset(const std::optional<QString> &id);
    // Checks the steps up to `upTo`, moving to the first that fails.
    bool validate(int upTo);
    void next();
    // The data of the write; throws MaintenanceRuleFormatError or
    // std::logic_error from the schedule.
    MaintenanceValue saveData(bool draft) const;
    // The stored rule, or none when the write failed or was refused.
    QCoro::Task<std::optional<MaintenanceMutationResult>> save(bool draft);
    QCoro::Task<void> loadMeters();

Q_SIGNALS:
    void changed();
    void stepChanged(int step);

private:
    void setUp();
    void useMeters(std::optional<MaintenanceRuleMeters> meters, bool readingsKnown);

    Inputs m_inputs;
    MaintenanceRuleScheduleDraft *m_schedule = nullptr;
    int m_step = 0;
    bool m_dirty = false;
    bool m_quiet = false;
    bool m_saving = false;
    bool m_savingDraft = false;
    bool m_showScheduleProblem = false;
    std::optional<QString> m_error;
    bool m_offerReload = false;
    std::optional<QString> m_metersFor;
    std::optional<QString> m_metersLoadingFor;
    std::optional<QString> m_metersError;
    QHash<QString, QString> m_shown;
};

// The checks of the schedule step's fields, by field key
// ("maintenance-rule-hours-interval-0", ...).
QHash<QString, QString> maintenanceRuleScheduleProblems(const MaintenanceRuleScheduleDraft &draft);
