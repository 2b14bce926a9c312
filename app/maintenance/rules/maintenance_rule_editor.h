#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/rules/maintenance_rule_dialog.h"
#include "app/maintenance/rules/maintenance_rule_editor_state.h"

#include <QList>
#include <QPointer>

class MaintenanceRuleScheduleStep;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The stepped rule editor: "Rule & assets", "Service schedule",
// "Notifications", under a header with the step strip and over a footer.
// Closes with the stored rule, or without one when left; asks before
// unsaved changes go.
class MaintenanceRuleEditor : public MaintenanceRuleDialogCard
{
    Q_OBJECT

public:
    MaintenanceRuleEditor(MaintenanceRuleEditorState::Inputs inputs, bool page,
                          QWidget *parent = nullptr);

    MaintenanceRuleEditorState *state() const { return m_state; }
    bool copyRequested() const { return m_copyRequested; }
    // Whether unsaved work may go: asks when there is some.
    QCoro::Task<bool> confirmDiscard();
    QCoro::Task<void> requestClose();
    QCoro::Task<void> save(bool draft);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *header();
    QWidget *detailsStep();
    QWidget *notificationsStep();
    QWidget *footer();
    void refresh();
    void refreshDetails();
    void refreshRecipients();
    void refreshErrors();
    QCoro::Task<void> copyElsewhere();
    void finish(const QVariant &result);

    MaintenanceRuleEditorState *m_state = nullptr;
    bool m_page = false;
    bool m_closing = false;
    bool m_copyRequested = false;
    QLabel *m_hint = nullptr;
    QList<QPushButton *> m_steps;
    QLabel *m_compactStep = nullptr;
    QPushButton *m_close = nullptr;
    QFrame *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_reload = nullptr;
    QScrollArea *m_scroll = nullptr;
    QStackedWidget *m_pages = nullptr;
    MaintenanceRuleScheduleStep *m_schedule = nullptr;
    // Step 0.
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *m_active = nullptr;
    QLineEdit *m_assetSearch = nullptr;
    QListWidget *m_assetOptions = nullptr;
    QFrame *m_assetCard = nullptr;
    QLabel *m_assetLabel = nullptr;
    QPushButton *m_assetChange = nullptr;
    QLabel *m_assetNote = nullptr;
    QPushButton *m_copyElsewhere = nullptr;
    QList<QPushButton *> m_types;
    QList<QLabel *> m_errors;
    // Step 2.
    QWidget *m_recipientCards = nullptr;
    QLabel *m_recipientCount = nullptr;
    QLabel *m_hiddenNote = nullptr;
    QLineEdit *m_recipientSearch = nullptr;
    QListWidget *m_recipientOptions = nullptr;
    QStringList m_shownRecipients;
    // Footer.
    QLabel *m_unsaved = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_draft = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_saveButton = nullptr;
};

// Opens the editor above `context`: a dialog from 700 wide, a page
// below; registers its close guard with the tab while open.
QCoro::Task<MaintenanceRuleEditorResult>
showMaintenanceRuleEditor(QWidget *context, MaintenanceScreenContext screen,
                          MaintenanceRuleEditorRequest request);
