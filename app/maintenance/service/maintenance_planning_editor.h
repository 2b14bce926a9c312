#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/service/maintenance_planning_rows.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The dialog in which every planning write is confirmed, filled in and
// sent; it ends with the server's reply, or none when cancelled. While it
// is open it is the tab's close guard, and the tab is never ready for an
// update.
class MaintenancePlanningEditor : public QDialog
{
    Q_OBJECT

public:
    MaintenancePlanningEditor(MaintenanceScreenContext screen, MaintenancePlanningEdit edit,
                              QList<MaintenanceValue> targetAssets, QWidget *parent);
    ~MaintenancePlanningEditor() override;

    // Checks the form and sends the write; closes with the reply.
    QCoro::Task<void> save();
    // Closes without a result once discarding is confirmed.
    QCoro::Task<void> cancel();
    // Whether the editor may close now: never during a write; asks when
    // something was changed.
    QCoro::Task<bool> confirmDiscard();

    bool busy() const { return m_busy; }
    const std::optional<MaintenanceValue> &reply() const { return m_reply; }

protected:
    void reject() override;

private:
    QLineEdit *input(QWidget *form, const QString &label, const QString &name, bool number = false);
    void addAssets(QWidget *form);
    void addServiceFields(QWidget *form);
    MaintenancePlanningForm form() const;
    void showErrors(const MaintenancePlanningErrors &errors);
    void setBusy(bool busy);
    void finish(std::optional<MaintenanceValue> reply);

    MaintenanceScreenContext m_screen;
    MaintenancePlanningEdit m_edit;
    QList<MaintenanceValue> m_targets;
    QStringList m_ticked;
    bool m_busy = false;
    bool m_dirty = false;
    bool m_closing = false;
    bool m_asking = false;
    std::optional<MaintenanceValue> m_reply;
    std::function<QCoro::Task<bool>()> m_guard;

    QPlainTextEdit *m_notes = nullptr;
    QLineEdit *m_hours = nullptr;
    QLineEdit *m_odometer = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QLineEdit *m_ruleName = nullptr;
    QLineEdit *m_interval = nullptr;
    QComboBox *m_kind = nullptr;
    QComboBox *m_guide = nullptr;
    QCheckBox *m_active = nullptr;
    QLabel *m_assetsHeading = nullptr;
    QList<QCheckBox *> m_assetBoxes;
    QList<QPair<QWidget *, QLabel *>> m_fieldErrors;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_primary = nullptr;
};

// Shows the editor and waits for it: the write's reply, or none.
QCoro::Task<std::optional<MaintenanceValue>>
showMaintenancePlanningEditor(QWidget *context, MaintenanceScreenContext screen,
                              MaintenancePlanningEdit edit, QList<MaintenanceValue> targetAssets);
