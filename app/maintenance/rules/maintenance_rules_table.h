/*
 * Declares a widget that pairs the bulk bar with the rules canvas and takes its content and reveal
 * requests through the MaintenanceRulesTableView interface.
 */
#pragma once

#include "app/maintenance/rules/maintenance_rules_canvas.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The rules list: the bulk bar while rules are ticked, over the table.
class MaintenanceRulesTable : public QWidget, public MaintenanceRulesTableView
{
    Q_OBJECT

public:
    explicit MaintenanceRulesTable(MaintenanceRulesTableActions actions, QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    void setContent(MaintenanceRulesTableContent content) override;
    void revealRule(const QString &id) override;

    MaintenanceRulesCanvas *canvas() const { return m_canvas; }
    QWidget *bulkBar() const { return m_bulkBar; }

private:
    void buildBulkBar(const MaintenanceRulesTableActions &actions);

    // Created during construction and owned through Qt's parent chain, as are the widgets below,
    // so nothing here deletes them.
    MaintenanceRulesCanvas *m_canvas = nullptr;
    QWidget *m_bulkBar = nullptr;
    QLabel *m_bulkCount = nullptr;
    QPushButton *m_enable = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_copy = nullptr;
};
