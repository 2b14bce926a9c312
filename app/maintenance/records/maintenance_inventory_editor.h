#pragma once

#include "app/maintenance/records/maintenance_inventory_fields.h"

#include <QDialog>
#include <QHash>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The one form dialog behind every inventory form: a control per field,
// each entry checked by its field's kind when submitted, the values handed
// to the submit handler. It stays open with all input when the handler
// fails or answers false, and a changed form asks before it goes.
class MaintenanceInventoryEditor : public QDialog
{
    Q_OBJECT

public:
    using Guard = std::function<QCoro::Task<bool>()>;

    struct Options
    {
        QString title;
        QList<MaintenanceInventoryField> fields;
        // Initial values by field id; a field's own initial value stands in.
        MaintenanceValue values = MaintenanceValue::map({});
        QString submitLabel = QStringLiteral("Save");
        QString description;
        // Given the dialog's discard check while it is open, none after.
        std::function<void(Guard)> onGuard;
        // True closes the dialog; a failure's message shows at its top.
        std::function<QCoro::Task<bool>(MaintenanceValue values)> onSubmit;
    };

    explicit MaintenanceInventoryEditor(Options options, QWidget *parent = nullptr);
    ~MaintenanceInventoryEditor() override;

    // The values the dialog closed with; none when it was cancelled.
    const std::optional<MaintenanceValue> &submitted() const { return m_submitted; }
    bool dirty() const { return m_dirty; }
    bool saving() const { return m_saving; }

    // Checks every field and submits.
    QCoro::Task<void> save();
    // Asks to discard and closes.
    QCoro::Task<void> cancel();
    // Whether the dialog may close without saving: no while saving, yes
    // when unchanged, else the user's answer.
    QCoro::Task<bool> confirmDiscard();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Control
    {
        QWidget *input = nullptr;
        QLabel *error = nullptr;
    };

    void addControl(const MaintenanceInventoryField &field, const MaintenanceValue &value,
                    QVBoxLayout *column);
    QString textOf(const MaintenanceInventoryField &field) const;
    MaintenanceValue valueOf(const MaintenanceInventoryField &field) const;
    bool validate();
    void setSaving(bool on);
    void showError(const std::optional<QString> &message);
    void markDirty() { m_dirty = true; }
    void pickDate(const QString &id);

    Options m_options;
    QHash<QString, Control> m_controls;
    std::optional<MaintenanceValue> m_submitted;
    bool m_dirty = false;
    bool m_closing = false;
    bool m_saving = false;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
};

// A question with a "keep" and a confirming answer; true for the
// confirming one, false when dismissed.
QCoro::Task<bool> askMaintenanceInventory(QWidget *parent, QString title, QString message,
                                          QString confirmLabel,
                                          QString keepLabel = QStringLiteral("Keep unchanged"));
