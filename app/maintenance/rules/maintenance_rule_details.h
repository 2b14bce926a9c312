#pragma once

#include "app/maintenance/data/maintenance_screens.h"

#include <QScrollArea>
#include <QString>

class QBoxLayout;
class QVBoxLayout;

// The rule's label of a meter input: "Ignition/E-stop", ... "Not
// available".
QString maintenanceRuleMeterLabel(const QString &input);
// "Site 4 · Truck 7": the subtitle and the bootstrap's asset label.
QString maintenanceRuleAssetLabel(const MaintenanceRecord &rule,
                                  const MaintenanceBootstrap *bootstrap);
// A recipient's name without a trailing "(...)", and its initials.
QString maintenanceRecipientName(const QString &label);
QString maintenanceRecipientInitials(const QString &label);
// The labels of guide ids, "Unavailable guide" for unknown ones, joined
// with ", ".
QString maintenanceRuleGuideNames(const MaintenanceValue &ids,
                                  const MaintenanceBootstrap *bootstrap);

// The read-only view of one rule in the details pane: header and state,
// toolbar, next service, schedule, service timeline and what the rule
// creates and tells. Every control goes through `actions`; the pane loads
// nothing but the timeline.
class MaintenanceRuleDetails : public QScrollArea
{
    Q_OBJECT

public:
    MaintenanceRuleDetails(MaintenanceRecord rule, std::optional<MaintenanceBootstrap> bootstrap,
                           MaintenanceDetailsActions actions, QWidget *parent = nullptr);

private:
    QWidget *header();
    QWidget *toolbar();
    QWidget *nextService();
    QWidget *schedule();
    QWidget *automation();
    QWidget *basis(const MaintenanceValue &basis);
    QList<MaintenanceMenuItem> moreItems() const;
    const MaintenanceBootstrap *bootstrap() const { return m_bootstrap ? &*m_bootstrap : nullptr; }

    MaintenanceRecord m_rule;
    std::optional<MaintenanceBootstrap> m_bootstrap;
    MaintenanceDetailsActions m_actions;
};
