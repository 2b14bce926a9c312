#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_rule_filters.h"
#include "app/maintenance/rules/maintenance_rule_dialog.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// One customer, site or asset a list can be narrowed to.
struct MaintenanceRuleScopeOption
{
    // "customer-4", "site-14", "asset-7".
    QString id;
    // "Customer", "Site", "Asset".
    QString kind;
    QString label;
};

// Customers, then sites, then assets, each in bootstrap order.
QList<MaintenanceRuleScopeOption>
maintenanceRuleScopeOptions(const MaintenanceBootstrap &bootstrap);
// The first 25 options whose label contains the trimmed query or whose kind
// starts with it, ignoring case; the first 25 of all for a blank query.
QList<MaintenanceRuleScopeOption>
maintenanceRuleScopeMatches(const QList<MaintenanceRuleScopeOption> &options, const QString &query);
// "Site · Depot"; "Site · unavailable" when the bootstrap no longer has it.
QString maintenanceRuleScopeLabel(const QString &scope, const MaintenanceBootstrap *bootstrap);
// "Engine hours", "Distance", "Calendar"; none for another kind.
std::optional<QString> maintenanceRuleIntervalKindLabel(const QString &kind);

// The removable chips of the filters in use, and "Clear all".
class MaintenanceRuleFilterChips : public QWidget
{
    Q_OBJECT

public:
    MaintenanceRuleFilterChips(const MaintenanceRuleFilters &filters,
                               const MaintenanceBootstrap &bootstrap,
                               std::function<void(MaintenanceRuleFilters)> onChange,
                               QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addChip(const QString &key, const QString &text, MaintenanceRuleFilters without);

    std::function<void(MaintenanceRuleFilters)> m_onChange;
};

// The filter dialog's content: type and interval chips, the location
// search or its chip, and the buttons. Closes with the filters applied.
class MaintenanceRuleFilterDialog : public MaintenanceRuleDialogCard
{
    Q_OBJECT

public:
    MaintenanceRuleFilterDialog(MaintenanceBootstrap bootstrap,
                                const MaintenanceRuleFilters &filters, bool intervalTypes,
                                const QString &title, QWidget *parent = nullptr);

    MaintenanceRuleFilters chosen() const;
    QPushButton *chip(const QString &key) const;
    QPushButton *resetButton() const { return m_reset; }
    // The location search and its offers, while no location is chosen.
    QLineEdit *scopeSearch() const { return m_search; }
    QListWidget *scopeOffers() const { return m_offers; }
    void chooseScope(const std::optional<QString> &scope);

private:
    QWidget *chips(const QList<QPair<QString, QString>> &labels, QStringList &set,
                   const QString &prefix);
    void refresh();
    void refreshOffers();

    MaintenanceBootstrap m_bootstrap;
    QList<MaintenanceRuleScopeOption> m_options;
    QStringList m_types;
    QStringList m_kinds;
    std::optional<QString> m_scope;
    QList<QPushButton *> m_chips;
    QLineEdit *m_search = nullptr;
    QListWidget *m_offers = nullptr;
    QWidget *m_scopeChip = nullptr;
    QLabel *m_scopeChipText = nullptr;
    QPushButton *m_reset = nullptr;
};

// The filters the user applied, or none when the dialog was closed.
QCoro::Task<std::optional<MaintenanceRuleFilters>>
showMaintenanceRuleFilters(QWidget *context, MaintenanceBootstrap bootstrap,
                           MaintenanceRuleFilters filters, bool intervalTypes, QString title);
