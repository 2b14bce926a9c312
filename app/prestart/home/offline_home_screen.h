#pragma once

#include "app/prestart/history/prestart_history_records.h"
#include "app/prestart/home/prestart_gate.h"
#include "app/prestart_data/store/cache_rows.h"
#include "app/prestart_data/store/queue_rows.h"
#include "toolkit/widgets/notifier.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class CVBanner;
class NativePreferencesSync;
class CVButton;
class CVIconButton;
class OfflineHomeModel;
class PrestartAssetPhoto;
class QuestionImageCache;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;

struct OfflineHomeInputs
{
    // The gate's services; the home fills in its own context and the
    // "after" callback.
    PrestartGateInputs gate;
    std::function<QCoro::Task<std::optional<QString>>()> refreshOfflineData;
    std::function<void(const CachedAsset &)> openWebPrestart;
    std::function<void()> openWebPrestarts;
    std::function<void()> openWebInductions;
    std::function<QCoro::Task<QSet<qint64>>(qint64 websiteUserId)> loadFavouriteAssetIds;
    // The signed-in account's preference sync. Followed while it is the
    // cached assets' own account on this platform: each round that ends
    // synced reads the favourites again; a sync of another account shows
    // none.
    QPointer<ValueNotifier<QPointer<NativePreferencesSync>>> accountSync;
    // The account or the handset's credential changed: the list is read
    // again.
    QPointer<ChangeNotifier> revision;
    CompletedPageLoader loadHistory;
    PrestartDetailLoader loadDetail;
    PrestartMediaLoader loadMedia;
    std::optional<qint64> historyAccountId;
    SubmissionFilter historyFilter;
    // The clock of the last-sync text; the system's unless given.
    std::function<QDateTime()> now;
};

// The pre-start home: the assets this device may pre-start, from the
// offline cache, with search, sticker scan, the cache's freshness and the
// upload queue's notices; an asset runs the gate.
class OfflineHomeScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kRouteName = QStringLiteral("/prestart/home");

    explicit OfflineHomeScreen(OfflineHomeInputs inputs, QWidget *parent = nullptr);
    ~OfflineHomeScreen() override;

    QLineEdit *search() const { return m_search; }
    QListView *list() const { return m_list; }
    const QList<CachedAsset> &assets() const { return m_assets; }
    const std::optional<QString> &message() const { return m_message; }
    bool syncing() const { return m_syncing; }
    const QSet<qint64> &favourites() const { return m_favourites; }
    QList<CVBanner *> banners() const;

    void load();
    void refresh();
    void scan();
    void openAsset(const CachedAsset &asset);
    void openHistory();

private:
    static QCoro::Task<> refreshWith(QPointer<OfflineHomeScreen> self);
    static QCoro::Task<> scanWith(QPointer<OfflineHomeScreen> self);
    static QCoro::Task<> openAssetWith(QPointer<OfflineHomeScreen> self, CachedAsset asset);
    static QCoro::Task<> openHistoryWith(QPointer<OfflineHomeScreen> self);
    static QCoro::Task<> loadFavouritesWith(QPointer<OfflineHomeScreen> self, int generation,
                                            qint64 account);
    void loadFavourites();
    // The account sync that belongs to the cached account, or none.
    NativePreferencesSync *matchingSync() const;
    // Moves the synced listener to the matching sync.
    void attachAccountSync();
    // The held list filtered by the search text, by the cache's own rule.
    void applySearch();
    void refreshList();
    void refreshChrome();
    QDateTime now() const;
    // The photo of an asset's tile, kept while its address stays the same.
    PrestartAssetPhoto *photoOf(const CachedAsset &asset);

    OfflineHomeInputs m_inputs;
    // Every cached asset, its serials as shown and as searched; the shown
    // assets.
    QList<CachedAsset> m_all;
    QHash<qint64, QString> m_serials;
    QHash<qint64, QString> m_serialIndex;
    QList<CachedAsset> m_assets;
    std::optional<SyncMetaRow> m_meta;
    bool m_stale = false;
    QueueUiSummary m_summary;
    QSet<qint64> m_favourites;
    std::optional<qint64> m_account;
    QPointer<NativePreferencesSync> m_attachedSync;
    QMetaObject::Connection m_syncStatus;
    int m_listGeneration = 0;
    int m_favouriteGeneration = 0;
    bool m_syncing = false;
    bool m_opening = false;
    bool m_openingOnline = false;
    std::optional<QString> m_message;
    std::shared_ptr<QuestionImageCache> m_assetImages;
    QHash<qint64, PrestartAssetPhoto *> m_photos;

    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    OfflineHomeModel *m_model = nullptr;
    QLabel *m_syncText = nullptr;
    CVIconButton *m_syncButton = nullptr;
    CVIconButton *m_webButton = nullptr;
    QWidget *m_banners = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_empty = nullptr;
};

// The home's way into the gate: an online-only asset without an online
// client opens the platform's page (or explains the connection it needs);
// otherwise the gate decides, and its answer is acted on.
QCoro::Task<> openPrestart(PrestartGateInputs gate, CachedAsset asset, std::function<void()> after,
                           std::function<void()> openWebInductions,
                           std::function<void()> openOnline);
