#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/rules/maintenance_rule_dialog.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The bookkeeping of one action run over rules, one after another.
class MaintenanceRuleBulkRun
{
public:
    explicit MaintenanceRuleBulkRun(QList<MaintenanceRecord> records);

    bool finished() const { return m_index >= m_records.size(); }
    const MaintenanceRecord &current() const { return m_records.at(m_index); }
    // Once a rule failed on an expired session, the rest are not sent: they
    // fail with the same message.
    std::optional<QString> expiredMessage() const { return m_expired; }
    void succeeded();
    // Whether the error is the first expired session of the run.
    bool failed(std::exception_ptr error);
    void failedUnsent();

    // 0..1; none while there is nothing to run.
    std::optional<double> fraction() const;
    // "2 of 5 · Oil change".
    QString progressLine() const;
    // "Oil change: " for each failure; "Rule: " for an id not run here.
    QString failureTitle(const QString &id) const;
    const MaintenanceBulkResult &result() const { return m_result; }

private:
    QList<MaintenanceRecord> m_records;
    qsizetype m_index = 0;
    MaintenanceBulkResult m_result;
    std::optional<QString> m_expired;
};

// The progress of a bulk run, then what failed. Refuses Escape and close
// while it runs.
class MaintenanceRuleBulkProgress : public MaintenanceRuleDialogCard
{
    Q_OBJECT

public:
    MaintenanceRuleBulkProgress(QString title, QString donePhrase,
                                std::shared_ptr<MaintenanceRuleBulkRun> run,
                                std::function<QCoro::Task<void>(MaintenanceRecord)> action,
                                std::function<void()> onSessionExpired, QWidget *parent = nullptr);

    bool showsSummary() const { return m_summary; }
    QCoro::Task<void> start();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void showSummary();

    QString m_donePhrase;
    std::shared_ptr<MaintenanceRuleBulkRun> m_run;
    std::function<QCoro::Task<void>(MaintenanceRecord)> m_action;
    std::function<void()> m_onSessionExpired;
    bool m_summary = false;
    QLabel *m_title = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_line = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

QCoro::Task<MaintenanceBulkResult>
runMaintenanceRuleBulk(QWidget *context, QString title, QString donePhrase,
                       QList<MaintenanceRecord> records,
                       std::function<QCoro::Task<void>(MaintenanceRecord)> action,
                       std::function<void()> onSessionExpired);

// "Create 6 rules", or "Copy" while no asset is ticked.
QString maintenanceCopyRulesLabel(qsizetype rules, qsizetype assets);

// Which assets ticked rules are copied to, and whether the copies start
// active.
class MaintenanceCopyRulesDialog : public MaintenanceRuleDialogCard
{
    Q_OBJECT

public:
    MaintenanceCopyRulesDialog(qsizetype count,
                               std::function<QCoro::Task<QList<MaintenanceChoice>>()> loader,
                               std::function<void()> onSessionExpired, QWidget *parent = nullptr);

    QCoro::Task<void> load();
    QLineEdit *search() const { return m_search; }
    QListWidget *assets() const { return m_list; }
    QPushButton *saveButton() const { return m_save; }
    QCheckBox *activeSwitch() const { return m_active; }
    void setTicked(const QString &id, bool ticked);

private:
    void refresh();

    qsizetype m_count = 0;
    std::function<QCoro::Task<QList<MaintenanceChoice>>()> m_load;
    std::function<void()> m_onSessionExpired;
    std::optional<QList<MaintenanceChoice>> m_choices;
    QStringList m_ticked;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_error = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_none = nullptr;
    QCheckBox *m_active = nullptr;
    QPushButton *m_save = nullptr;
};

QCoro::Task<std::optional<MaintenanceRuleCopy>>
showMaintenanceCopyRules(QWidget *context, MaintenanceCopyRulesRequest request,
                         std::function<void()> onSessionExpired);
