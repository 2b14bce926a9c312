#pragma once

#include "app/asset_control/records/asset_control_editor_records.h"
#include "app/asset_control/views/asset_control_dialog_model.h"

#include <QJsonObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

// The bulk dialog's state without its widgets: one operation over a fixed
// selection of assets, all or nothing. What the selection permits comes
// from the platform; the change is sent with every asset's revision. Like
// the editor it shows nothing before the account is verified again and
// closes at once when the session ends or the owner closes.
class AssetControlBulkModel : public AssetControlDialogModel
{
    Q_OBJECT

public:
    AssetControlBulkModel(NativeAssetControlApi *client, QList<AssetControlAsset> assets,
                          QString operation, AssetControlEditorVisibilityNotifier *visibility,
                          SessionError onSessionError, QObject *parent = nullptr);

    // "Move assets", "Change asset settings", ...
    static QString title(const QString &operation);
    // The eight settings a bulk edit may replace, in order, with their
    // labels here.
    static const QList<QPair<QString, QString>> &settings();

    const QList<AssetControlAsset> &assets() const { return m_assets; }
    const QString &operation() const { return m_operation; }
    const std::optional<AssetControlBulkOptions> &options() const { return m_options; }
    const QJsonObject &draft() const { return m_draft; }
    const std::optional<QString> &destination() const { return m_destination; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &verificationMessage() const { return m_verificationMessage; }
    bool applying() const { return m_applying; }
    bool done() const { return m_done; }
    bool conflict() const { return m_conflict; }
    bool needsRefresh() const { return m_needsRefresh; }
    bool permitted() const;
    bool dirty() const { return m_destination || !m_draft.isEmpty(); }
    bool canApply() const;
    bool resultWaiting() const { return m_result.has_value(); }

    void setDestination(const QString &siteId);
    // Ticked: the setting's starting value; cleared: the asset's own stays.
    void setSettingTicked(const QString &field, bool ticked);
    void setSettingValue(const QString &field, const QJsonValue &value);
    void setReplaceCategories(bool replace);
    void setCategorySelected(const QString &id, bool selected);

    QCoro::Task<void> load();
    QCoro::Task<void> reveal() override;
    QCoro::Task<void> apply();
    void finish(std::optional<AssetControlBulkResult> result);

Q_SIGNALS:
    void finished(std::optional<AssetControlBulkResult> result);

private:
    static QCoro::Task<void> _load(QPointer<AssetControlBulkModel> self);
    static QCoro::Task<void> _reveal(QPointer<AssetControlBulkModel> self);
    static QCoro::Task<void> _apply(QPointer<AssetControlBulkModel> self);
    QList<AssetControlRevision> _revisions() const;
    void _handleError(std::exception_ptr error, bool mutation);
    void _verificationStarted() override;
    void _verificationFailed(const QString &message) override;
    void _dropDraft() override;

    QList<AssetControlAsset> m_assets;
    QString m_operation;

    std::optional<AssetControlBulkOptions> m_options;
    std::optional<AssetControlBulkResult> m_result;
    QJsonObject m_draft;
    std::optional<QString> m_destination;
    std::optional<QString> m_error;
    std::optional<QString> m_verificationMessage;
    bool m_applying = false;
    bool m_done = false;
    bool m_conflict = false;
    bool m_needsRefresh = false;
};
