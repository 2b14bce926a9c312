#pragma once

#include "app/maintenance/records/maintenance_evidence_file.h"
#include "app/maintenance/records/maintenance_tool_page.h"

#include <QPointer>

class MaintenanceEvidenceState;
class MaintenanceNoteDialog;
class QVBoxLayout;

// A record's photos and signature (a guide's reference images), documents,
// handover notes and, for a guide, question copying and its work-order
// history, one tool at a time under chips. Files open in the file viewer,
// notes in the note dialog. Ticked items, an open note, a write or a
// running save keep it from closing without a question.
class MaintenanceEvidenceScreen : public MaintenanceToolPage
{
    Q_OBJECT

public:
    MaintenanceEvidenceScreen(MaintenanceScreenContext screen, MaintenanceRecord record,
                              const QString &initialResource, QWidget *parent = nullptr);
    ~MaintenanceEvidenceScreen() override;

    MaintenanceEvidenceState *state() const { return m_state; }

    QCoro::Task<bool> confirmClose() override;
    bool canPrepareUpdate() const override;
    QCoro::Task<void> requestClose() override;
    void dismissOver() override;

    QCoro::Task<void> openMedia(MaintenanceValue item);
    QCoro::Task<void> removeMedia(MaintenanceValue item);
    QCoro::Task<void> upload(QList<MaintenanceValue> questions);
    QCoro::Task<void> generate(QString kind);
    QCoro::Task<void> email(QString kind);
    QCoro::Task<void> editNote(std::optional<MaintenanceValue> note, bool resolving = false);
    QCoro::Task<void> deleteNote(MaintenanceValue note);
    QCoro::Task<void> copyQuestions();
    QCoro::Task<void> openOrder(QString id);
    QCoro::Task<void> pickDates();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<bool> confirmDiscard();
    // Shows `file` in the viewer, its saving in the state.
    QCoro::Task<void> view(MaintenanceEvidenceFile file);
    void rebuild();
    void showMessage(const QString &text);

    MaintenanceEvidenceState *m_state = nullptr;
    QPointer<MaintenanceNoteDialog> m_note;
    bool m_closing = false;
};

// Pushes the evidence screen of `request`'s record over the navigator
// above `context`, on the tool `request.resource`; it ends with the work
// order chosen from the guide's history, if any.
QCoro::Task<std::optional<QString>> showMaintenanceEvidenceScreen(QWidget *context,
                                                                  MaintenanceScreenContext screen,
                                                                  MaintenanceToolRequest request);
