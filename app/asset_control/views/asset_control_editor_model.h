#pragma once

#include "app/asset_control/records/asset_control_editor_records.h"
#include "app/asset_control/views/asset_control_dialog_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The asset editor's state without its widgets: the draft of one asset
// record (or of a new one), loaded, hidden and revealed as the owner's
// visibility allows, checked, and saved with the record's revision. The
// draft is shown only once the account was verified again; a session
// failure or the owner's "closed" drops it at once.
class AssetControlEditorModel : public AssetControlDialogModel
{
    Q_OBJECT

public:
    AssetControlEditorModel(NativeAssetControlApi *client, std::optional<QString> assetId,
                            std::optional<QString> siteId,
                            AssetControlEditorVisibilityNotifier *visibility,
                            SessionError onSessionError, QObject *parent = nullptr);

    bool creating() const { return !m_assetId; }
    bool saving() const { return m_saving; }
    bool finishing() const { return m_finishing; }
    bool needsReload() const { return m_needsReload; }
    // Revealed, and not saving, verifying or closed.
    bool interactive() const;
    const std::optional<QString> &notice() const { return m_notice; }
    const std::optional<AssetControlEditorData> &data() const { return m_data; }
    const QJsonObject &draft() const { return m_draft; }
    const QString &reference() const { return m_reference; }
    const QString &name() const { return m_name; }
    bool editable(const QString &field) const;

    void setReference(const QString &text);
    void setName(const QString &text);
    void setDraftValue(const QString &field, const QJsonValue &value);
    // Every occurrence of the id.
    void removeCategory(const QString &id);
    // Sorted as text.
    void setCategories(QStringList ids);

    // The fields that differ from the loaded record (lists as sets).
    QJsonObject changes() const;
    bool dirty() const { return !changes().isEmpty(); }
    bool canSave() const;
    // The reference's or the name's error, or none.
    std::optional<QString> identityError(const QString &text) const;
    std::optional<QString> siteError() const;

    QCoro::Task<void> load();
    QCoro::Task<void> reveal() override;
    // Whether the save was sent (a local refusal or a failed check is not).
    QCoro::Task<void> save();
    // Tells that a closing was allowed: the dialog finishes with nothing.
    void finish(std::optional<QString> savedId);

Q_SIGNALS:
    // The dialog may pop with the saved id, or nothing.
    void finished(std::optional<QString> savedId);

private:
    static QCoro::Task<void> _load(QPointer<AssetControlEditorModel> self);
    static QCoro::Task<void> _reveal(QPointer<AssetControlEditorModel> self);
    static QCoro::Task<void> _save(QPointer<AssetControlEditorModel> self);
    void _verificationFailed(const QString &message) override;
    void _dropDraft() override;
    QJsonObject _payload() const;

    std::optional<QString> m_assetId;
    std::optional<QString> m_siteId;

    std::optional<AssetControlEditorData> m_data;
    QJsonObject m_draft;
    QString m_reference;
    QString m_name;
    bool m_saving = false;
    bool m_finishing = false;
    bool m_needsReload = false;
    std::optional<QString> m_notice;
    std::optional<QString> m_savedId;
};
