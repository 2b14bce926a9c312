#pragma once

#include "app/asset_control/views/asset_control_bulk_model.h"
#include "app/asset_control/views/asset_control_dialog_frame.h"
#include "toolkit/foundation/latch.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The bulk dialog: one operation applied to every selected asset or to
// none. It asks once before discarding a choice (a tab close and the close
// button share one question), cannot close while applying, and after a
// conflict or an unconfirmed outcome only closes.
class AssetControlBulkDialog : public AssetControlDialogFrame
{
    Q_OBJECT

public:
    AssetControlBulkDialog(NativeAssetControlApi *client, QList<AssetControlAsset> assets,
                           QString operation, AssetControlEditorVisibilityNotifier *visibility,
                           AssetControlBulkModel::SessionError onSessionError,
                           NativeWorkspaceTabScope *tabScope, QWidget *parent = nullptr);

    AssetControlBulkModel &model() { return *m_model; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<bool> _askDiscard(QPointer<AssetControlBulkDialog> self);
    static QCoro::Task<void> _cancel(QPointer<AssetControlBulkDialog> self);
    void refresh();
    QWidget *content();
    QWidget *operationPart(QWidget *parent);

    AssetControlBulkModel *m_model;
    std::shared_ptr<Latch<bool>> m_pendingDiscard;
    QPushButton *m_closeButton = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_lockedText = nullptr;
    QPushButton *m_lockedRetry = nullptr;
    QVBoxLayout *m_contentSlot = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
};

// Shows the dialog over `context`; completes with the platform's result,
// or nothing when it was cancelled or closed from outside.
QCoro::Task<std::optional<AssetControlBulkResult>>
showAssetControlBulkDialog(QWidget *context, QList<AssetControlAsset> assets,
                           AssetControlBulkModel::SessionError onSessionError, QString operation,
                           NativeAssetControlApi &client,
                           AssetControlEditorVisibilityNotifier *visibility);
