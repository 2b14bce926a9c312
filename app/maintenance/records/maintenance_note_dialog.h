#pragma once

#include "app/maintenance/rules/maintenance_rule_dialog.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// What the handover note dialog is opened for.
struct MaintenanceNoteRequest
{
    QString initialText;
    QString title;
    // Resolution notes, which may be empty.
    bool resolving = false;
    // Writes the trimmed text; none on success, else the error to show.
    std::function<QCoro::Task<std::optional<QString>>(QString text)> onSave;
    // Handed the dialog's discard check while it is open, none after.
    std::function<void(std::function<QCoro::Task<bool>()>)> onGuard;
};

// The modal dialog in which a handover note is added, edited or resolved.
// It owns the text and the discard question; the write is the opener's.
// Only its buttons close it: back and Escape ask as "Cancel" does.
class MaintenanceNoteDialog : public MaintenanceRuleDialogCard
{
    Q_OBJECT

public:
    static constexpr int kMostCharacters = 4000;

    explicit MaintenanceNoteDialog(MaintenanceNoteRequest request, QWidget *parent = nullptr);
    ~MaintenanceNoteDialog() override;

    QPlainTextEdit *field() const { return m_field; }
    bool saving() const { return m_saving; }
    const std::optional<QString> &error() const { return m_error; }

    QCoro::Task<void> save();
    // Without `saved` it asks first when the text changed.
    QCoro::Task<void> closeDialog(bool saved = false);
    // Whether the dialog may go without saving.
    QCoro::Task<bool> confirmDiscard();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    MaintenanceNoteRequest m_request;
    QPlainTextEdit *m_field = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_primary = nullptr;
    bool m_saving = false;
    bool m_closing = false;
    std::optional<QString> m_error;
};

// Shows the dialog over the navigator above `context`; true when it closed
// after a save.
QCoro::Task<bool> showMaintenanceNoteDialog(QWidget *context, MaintenanceNoteRequest request);
