#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/rules/maintenance_rule_dialog.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// One service of a meter rule that can be recorded before it is due.
struct MaintenanceCompletePoint
{
    QString id;
    QString kind;
    double interval = 0;
    std::optional<double> due;
    std::optional<double> current;
    std::optional<double> nextIfCurrent;
    std::optional<double> nextIfScheduled;
    // The platform sent next-due figures.
    bool hasNextDue = false;

    // "250 h service".
    QString label() const;
    // "1,250 h", "—" for none.
    QString reading(std::optional<double> value) const;
};

// The rule's "early_points" with an interval id, soonest due first.
QList<MaintenanceCompletePoint> maintenanceCompletePoints(const MaintenanceRecord &rule);
// The example under a next-service choice ("current" or "scheduled"), its
// parts alternately plain and bold; empty when the choice has none.
QStringList maintenanceCompleteExample(const MaintenanceCompletePoint &point, const QString &mode);

// "Record a service": which coming service was done early, and how the
// next one is counted. Closes with the recorded service's text.
class MaintenanceCompleteServiceDialog : public MaintenanceRuleDialogCard
{
    Q_OBJECT

public:
    MaintenanceCompleteServiceDialog(MaintenanceCompleteServiceRequest request,
                                     std::function<void(std::exception_ptr)> onError,
                                     QWidget *parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> save();
    void select(const QString &intervalId);
    void setNextFrom(const QString &mode);
    const QString &nextFrom() const { return m_nextFrom; }
    const std::optional<QString> &selected() const { return m_selected; }
    bool saving() const { return m_saving; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    const MaintenanceCompletePoint *point() const;
    void rebuild();
    QWidget *steps();

    MaintenanceCompleteServiceRequest m_request;
    std::function<void(std::exception_ptr)> m_onError;
    std::optional<MaintenanceRecord> m_fresh;
    QList<MaintenanceCompletePoint> m_points;
    std::optional<QString> m_selected;
    QString m_nextFrom = QStringLiteral("current");
    bool m_saving = false;
    std::optional<QString> m_saveError;
    std::optional<QString> m_loadError;
    QVBoxLayout *m_body = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

QCoro::Task<std::optional<QString>>
showMaintenanceCompleteService(QWidget *context, MaintenanceCompleteServiceRequest request,
                               std::function<void(std::exception_ptr)> onError);
