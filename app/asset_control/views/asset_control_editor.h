#pragma once

#include "app/asset_control/views/asset_control_dialog_frame.h"
#include "app/asset_control/views/asset_control_editor_model.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The asset editor: one asset record, or a new one, in a modal dialog. It
// shows the draft only once the account was verified again, hides it while
// the owner says the tab or the application is inactive, asks before
// discarding changes, and closes without asking when the session ends or
// the owner closes. Its form follows the record's editable fields.
class AssetControlEditor : public AssetControlDialogFrame
{
    Q_OBJECT

public:
    AssetControlEditor(NativeAssetControlApi *client, std::optional<QString> assetId,
                       std::optional<QString> siteId,
                       AssetControlEditorVisibilityNotifier *visibility,
                       AssetControlEditorModel::SessionError onSessionError,
                       NativeWorkspaceTabScope *tabScope, QWidget *parent = nullptr);

    AssetControlEditorModel &model() { return *m_model; }

    // True when the dialog may close: nothing unsaved, or the user chose to
    // discard it. False while saving.
    QCoro::Task<bool> confirmDiscard();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<void> _close(QPointer<AssetControlEditor> self);
    static QCoro::Task<void> _reload(QPointer<AssetControlEditor> self);
    static QCoro::Task<bool> _confirmDiscard(QPointer<AssetControlEditor> self);
    static QCoro::Task<void> _chooseCategories(QPointer<AssetControlEditor> self);
    void refresh();
    void buildForm();
    void refreshForm();
    QWidget *categoryChips();
    QWidget *settingRow(const QString &field);
    void trySave();

    AssetControlEditorModel *m_model;
    QLabel *m_title = nullptr;
    QPushButton *m_closeButton = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_lockedText = nullptr;
    QPushButton *m_lockedRetry = nullptr;
    QLabel *m_unavailableText = nullptr;
    QWidget *m_formHolder = nullptr;
    QWidget *m_form = nullptr;
    QString m_formRevision;
    QVBoxLayout *m_noticeSlot = nullptr;
    QVBoxLayout *m_categorySlot = nullptr;
    QLineEdit *m_reference = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_referenceError = nullptr;
    QLabel *m_nameError = nullptr;
    QComboBox *m_site = nullptr;
    QLabel *m_siteError = nullptr;
    QPushButton *m_chooseCategories = nullptr;
    QList<QWidget *> m_settings;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    bool m_validated = false;
};

// Shows the editor over `context` and completes with the id of the asset
// saved or created, or nothing.
QCoro::Task<std::optional<QString>>
showAssetControlEditor(QWidget *context, std::optional<QString> assetId,
                       std::optional<QString> siteId, NativeAssetControlApi &client,
                       AssetControlEditorVisibilityNotifier *visibility,
                       AssetControlEditorModel::SessionError onSessionError);
