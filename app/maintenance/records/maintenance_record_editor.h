#pragma once

#include "app/maintenance/data/maintenance_screens.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class MaintenanceRecordForm;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SignatureController;
class CVProgressIndicator;

// The full-page form through which the workspace creates and edits work
// orders, guides, parts and service notifications and runs every record
// action that needs input: its section or action form, or a work order's
// inspection checklist, under a bar with the close and primary buttons.
// The write goes through the workspace's client; on success the page closes
// with its result. A changed form asks before it closes.
class MaintenanceRecordEditor : public QWidget
{
    Q_OBJECT

public:
    MaintenanceRecordEditor(MaintenanceScreenContext screen, MaintenanceEditorRequest request,
                            QWidget *parent = nullptr);
    ~MaintenanceRecordEditor() override;

    MaintenanceRecordForm *form() const { return m_form; }
    SignatureController *signature() const { return m_signature; }
    bool saving() const { return m_saving; }
    bool pickingPhoto() const { return m_pickingPhoto; }
    bool conflict() const { return m_conflict; }
    const std::optional<QString> &error() const { return m_error; }

    // Whether the tab may be left alone for an update: nothing changed and
    // nothing runs.
    bool canPrepareUpdate() const;
    // Whether the editor may go: no while a write or a photo pick runs; asks
    // when the form changed.
    QCoro::Task<bool> confirmDiscard();
    // Checks, refuses or sends the form; on success the editor closes.
    QCoro::Task<void> submit(bool saveDraft = false);
    // Without a result it asks first when the form changed.
    QCoro::Task<void> closeEditor(std::optional<MaintenanceMutationResult> result = std::nullopt);
    QCoro::Task<void> pickPhoto(QString questionId);

Q_SIGNALS:
    // The page is to go, with a MaintenanceMutationResult or nothing.
    void finished(QVariant result);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildFields();
    void scheduleRebuild();
    void refreshChrome();
    void setCompact(bool compact);
    void updateCompact();
    void showError(const QString &message);
    void reveal(QWidget *field, double fromTop);

    MaintenanceScreenContext m_screen;
    MaintenanceEditorRequest m_request;
    MaintenanceRecordForm *m_form = nullptr;
    SignatureController *m_signature = nullptr;
    bool m_saving = false;
    bool m_closing = false;
    bool m_pickingPhoto = false;
    bool m_conflict = false;
    bool m_compact = false;
    bool m_rebuildQueued = false;
    std::optional<QString> m_error;

    QWidget *m_topBar = nullptr;
    QWidget *m_topActions = nullptr;
    QWidget *m_bottomBar = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_progress = nullptr;
    CVProgressIndicator *m_spinner = nullptr;
    QScrollArea *m_scroll = nullptr;
    QFrame *m_errorPanel = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_reload = nullptr;
    QWidget *m_fields = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
    QLabel *m_unsaved = nullptr;
};

// Whether the editor is laid out compact, with its buttons in a bottom bar:
// when narrow, or when the text scale makes 14 larger than 21.
bool maintenanceEditorCompact(int width, double textScale);
// The top bar's height: taller when compact, for a title of up to 4 lines.
int maintenanceEditorBarHeight(bool compact, double textScale);

// The editor's title for its section, action and record.
QString maintenanceEditorTitle(MaintenanceSection section, const QString &action,
                               const std::optional<MaintenanceRecord> &record);

// Pushes the editor as a page of the navigator above `context`, registers
// its close guard and readiness with the tab while it is open, and ends
// with the write's result, or none when the user closed it.
QCoro::Task<std::optional<MaintenanceMutationResult>>
showMaintenanceRecordEditor(QWidget *context, MaintenanceScreenContext screen,
                            MaintenanceEditorRequest request);
