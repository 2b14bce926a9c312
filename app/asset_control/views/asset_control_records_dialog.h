#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "app/asset_control/views/asset_control_dialog_frame.h"
#include "app/asset_control/views/asset_control_editor_visibility.h"
#include "app/asset_control/views/asset_control_history_panel.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

// "Asset records": an asset's change log or device log in a modal dialog,
// shown only once the account was verified again, hidden while the tab is
// inactive, gone at once when the owner closes it or the session ends.
class AssetControlRecordsDialog : public AssetControlDialogFrame
{
    Q_OBJECT

public:
    AssetControlRecordsDialog(NativeAssetControlHistoryApi *api, AssetControlAsset asset,
                              AssetControlEditorVisibilityNotifier *visibility,
                              std::function<void()> onOpenAssetPage,
                              std::function<void(const AssetControlException &)> onSessionError,
                              QWidget *parent = nullptr);
    ~AssetControlRecordsDialog() override;

    bool revealed() const { return m_revealed; }
    AssetControlHistoryKind kind() const { return m_kind; }
    void setKind(AssetControlHistoryKind kind);
    NativeAssetControlHistoryPanel *panel() const { return m_panel; }
    QCoro::Task<void> reveal();

private:
    static QCoro::Task<void> _reveal(QPointer<AssetControlRecordsDialog> self);
    void visibilityChanged();
    void forceClose();
    void panelError(const AssetControlException &error);
    void refresh();

    NativeAssetControlHistoryApi *m_api;
    AssetControlAsset m_asset;
    QPointer<AssetControlEditorVisibilityNotifier> m_visibility;
    std::function<void()> m_onOpenAssetPage;
    std::function<void(const AssetControlException &)> m_onSessionError;
    AssetControlHistoryKind m_kind = AssetControlHistoryKind::changes;
    bool m_revealed = false;
    bool m_verifying = true;
    bool m_closed = false;
    std::optional<QString> m_message;
    quint64 m_revealGeneration = 0;
    QWidget *m_header = nullptr;
    QComboBox *m_selector = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_messageText = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_panelHolder = nullptr;
    NativeAssetControlHistoryPanel *m_panel = nullptr;
};

// Shows the dialog over `context`; completes once it has gone.
QCoro::Task<void> showAssetControlRecords(
    QWidget *context, AssetControlAsset asset, NativeAssetControlHistoryApi &api,
    AssetControlEditorVisibilityNotifier *visibility, std::function<void()> onOpenAssetPage,
    std::function<void(const AssetControlException &)> onSessionError);
