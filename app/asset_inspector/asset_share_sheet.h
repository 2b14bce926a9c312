#pragma once

#include "app/asset_inspector/asset_share_sheet_controller.h"
#include "app/platform_data/live_map_asset.h"
#include "toolkit/widgets/notifier.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class NativeAssetShareApi;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The share-link sheet's content: the history window, lifetime and label of
// a new link, the link just created, and the asset's existing links with
// copy and revoke. Thin over AssetShareSheetController.
class AssetShareSheet : public QWidget
{
    Q_OBJECT

public:
    AssetShareSheet(const LiveMapAsset &asset, std::shared_ptr<NativeAssetShareApi> api,
                    std::function<void()> onSessionExpired, ValueNotifier<bool> *active,
                    QWidget *parent = nullptr);
    ~AssetShareSheet() override;

    AssetShareSheetController &controller() const { return *m_controller; }

protected:
    bool event(QEvent *event) override;

private:
    void refreshView();
    QWidget *_linkCard(const AssetShareLink &link);
    QPushButton *_copyButton(const QUrl &url, const QString &name, QWidget *parent);
    QCoro::Task<> _pickDateTime(bool start);

    AssetShareSheetController *m_controller = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_uncertain = nullptr;
    QComboBox *m_window = nullptr;
    QWidget *m_custom = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_end = nullptr;
    QComboBox *m_expiry = nullptr;
    QLineEdit *m_label = nullptr;
    QPushButton *m_generate = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_createdCard = nullptr;
    QLabel *m_createdUrl = nullptr;
    QVBoxLayout *m_createdColumn = nullptr;
    QPushButton *m_createdCopy = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_empty = nullptr;
    QVBoxLayout *m_linksColumn = nullptr;
    QList<QWidget *> m_cards;
    bool m_shownOnce = false;
};

// "Anyone with the link …": opens the share-link sheet for `asset` over
// `context` (at most 0.9 of the window high) and completes when it closes,
// however it closes. An expired session closes the sheet first and then
// calls `onSessionExpired`. `active` (optional) going false hides the links.
QCoro::Task<> showAssetShareSheet(QWidget *context, LiveMapAsset asset,
                                  std::shared_ptr<NativeAssetShareApi> api,
                                  std::function<void()> onSessionExpired,
                                  ValueNotifier<bool> *active = nullptr);

// An instant as the sheet shows it: local weekday, day and month, then the
// time of day.
QString assetShareDateTime(const QDateTime &instant);
