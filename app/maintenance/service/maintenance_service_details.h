#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_screens.h"

#include <QWidget>

#include <optional>

// A service notification in the details pane: header with tags, title,
// asset and person; the buttons the workspace offers; then the due, rule,
// asset, work-order, notes and e-mail cards and, once completed, the
// service that was recorded. Stateless: the workspace builds a new one after
// every change, and every button calls back into it.
class MaintenanceServiceDetails : public QWidget
{
    Q_OBJECT

public:
    MaintenanceServiceDetails(const MaintenanceRecord &record,
                              std::optional<MaintenanceBootstrap> bootstrap,
                              MaintenanceDetailsActions actions, QWidget *parent = nullptr);

private:
    QWidget *header();
    QWidget *toolbar();
    QWidget *dueCard();
    QWidget *ruleCard();
    QWidget *assetCard();
    QWidget *workOrderCard();
    QWidget *notesCard();
    QWidget *mailCard();
    QWidget *recordedCard();

    MaintenanceRecord m_record;
    std::optional<MaintenanceBootstrap> m_bootstrap;
    MaintenanceDetailsActions m_actions;
    QString m_kind;
    bool m_completed = false;
};
