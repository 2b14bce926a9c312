#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/data/maintenance_value.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/records/maintenance_evidence_file.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The record tools of a work order or guide as the evidence screen works
// with them, without widgets: "evidence" (photos and signature, or a
// guide's reference images), "documents" (PDFs to preview or e-mail),
// "comments" (handover notes) and "guide_tools" (copying questions and the
// guide's work-order history). The newest read wins; one write, file fetch
// or upload runs at a time; every write carries the revision of the latest
// reply.
class MaintenanceEvidenceState : public QObject
{
    Q_OBJECT

public:
    MaintenanceEvidenceState(MaintenanceScreenContext screen, MaintenanceRecord record,
                             const QString &initialResource, QObject *parent = nullptr);
    ~MaintenanceEvidenceState() override;

    const MaintenanceRecord &record() const { return m_record; }
    const MaintenanceScreenContext &screen() const { return m_screen; }
    bool guide() const { return m_record.section == MaintenanceSection::guides; }
    // The tools offered for this record, by name with their labels.
    QList<QPair<QString, QString>> resources() const;
    const QString &resource() const { return m_resource; }
    const std::optional<QString> &revision() const { return m_revision; }
    const std::optional<MaintenanceValue> &data() const { return m_data; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    int previewSaves() const { return m_previewSaves; }
    bool noteOpen() const { return bool(m_noteGuard); }

    // Filters of the guide's history and the copy source.
    std::optional<QString> sourceId;
    std::optional<QString> assetId;
    std::optional<QString> startDay;
    std::optional<QString> endDay;
    QString status;
    QString search;
    // Ticked in this order.
    const QStringList &selectedQuestions() const { return m_selectedQuestions; }
    const QStringList &selectedRecipients() const { return m_selectedRecipients; }
    void tickQuestion(const QString &id, bool ticked);
    void tickRecipient(const QString &id, bool ticked);
    void clearQuestions();

    // The query of a read of the current tool.
    MaintenanceQuery query(const std::optional<QString> &cursor) const;
    QCoro::Task<void> load(std::optional<QString> cursor = std::nullopt);
    void changeResource(const QString &name);
    // One write of the current tool; the reply, or none when nothing was
    // written or it failed (the failure is in error()).
    QCoro::Task<std::optional<MaintenanceValue>> mutate(QString action, MaintenanceValue data,
                                                        bool reload = true);
    // Reads a saved image; none when it failed, is no longer linked or the
    // state went. The state stays busy until endFetch(), so that nothing
    // else runs while its viewer is open.
    QCoro::Task<std::optional<MaintenanceEvidenceFile>> fetchMedia(MaintenanceValue item);
    void endFetch();
    // Generates a PDF of `kind`; none when it failed.
    QCoro::Task<std::optional<MaintenanceEvidenceFile>> generate(QString kind);
    // Marks an image upload as running, or ends it with `error`.
    void beginUpload();
    void endUpload(std::optional<QString> error = std::nullopt);

    void previewSavingChanged(bool saving);
    void setNoteGuard(std::function<QCoro::Task<bool>()> guard);
    // The open note dialog's discard check.
    const std::function<QCoro::Task<bool>()> &noteGuard() const { return m_noteGuard; }
    // The screen may go without asking.
    bool leavesFreely() const;
    // The screen may not go at all now.
    bool refusesToLeave() const { return m_busy || previewSaves() > 0; }
    bool canPrepareUpdate() const;

    void failed(const std::exception_ptr &error);

Q_SIGNALS:
    void changed();

private:
    MaintenanceResourceRepository *api() const;

    MaintenanceScreenContext m_screen;
    MaintenanceRecord m_record;
    QString m_resource;
    std::optional<QString> m_revision;
    std::optional<MaintenanceValue> m_data;
    bool m_loading = true;
    bool m_busy = false;
    int m_previewSaves = 0;
    int m_loadGeneration = 0;
    std::optional<QString> m_error;
    QStringList m_selectedQuestions;
    QStringList m_selectedRecipients;
    std::function<QCoro::Task<bool>()> m_noteGuard;
};

// The elements of a list value that are maps; empty for anything else.
QList<MaintenanceValue> maintenanceObjects(const MaintenanceValue &value);
// What "remove_photo" sends of a photo's id: the part after its last ":".
QString maintenanceEvidencePhotoId(const MaintenanceValue &id);
// "WO-17" for a history row's digits, the id as it is otherwise, "—" for none.
QString maintenanceHistoryDisplayId(const MaintenanceValue &id);
