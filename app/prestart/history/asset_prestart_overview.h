#pragma once

#include "app/prestart/history/prestart_history_records.h"
#include "app/prestart_data/store/cache_rows.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class AssetCache;
class ChangeNotifier;
class CVCard;
class QVBoxLayout;

// The platform's history of one asset as the overview's pages read it.
struct AssetHistorySource
{
    AssetPageLoader list;
    PrestartDetailLoader detail;
    PrestartMediaLoader media;
};

// Makes the history client of an asset for a person (a website user id),
// with the overview's current test; fails with the text the pages show.
using AssetHistorySourceFactory = std::function<QCoro::Task<AssetHistorySource>(
    qint64 assetId, qint64 personId, std::function<bool()> isCurrent)>;

struct AssetPrestartOverviewInputs
{
    CachedAsset asset;
    std::shared_ptr<AssetCache> cache;
    // None without an online pre-start client.
    AssetHistorySourceFactory historySource;
    // None: the cache's account.
    std::optional<qint64> personId;
    bool historyAllowed = true;
    bool showRecentIssues = true;
    // Only an answer of false counts.
    std::function<bool()> isCurrent;
    // Fires when the account, handset or kiosk binding may have changed.
    QPointer<ChangeNotifier> accessChanges;
    // Called instead of closing the page when access is lost.
    std::function<void()> onAccessLost;
    // Shows a history page in place of pushing it; completes when it closed.
    std::function<QCoro::Task<>(QWidget *page)> openPage;
    QWidget *bottom = nullptr;
};

// The frame around the start of one asset's pre-start: a card when recent
// pre-starts reported issues, the history button, and the owner's body.
class AssetPrestartOverview : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kNoClient
        = QStringLiteral("Connect to the platform to view this asset’s pre-start history.");
    static inline const QString kSignInAgain
        = QStringLiteral("Sign in again to view this asset’s pre-start history.");

    AssetPrestartOverview(AssetPrestartOverviewInputs inputs, QWidget *body,
                          QWidget *parent = nullptr);
    ~AssetPrestartOverview() override;

    const std::optional<QJsonObject> &recentIssues() const { return m_recent; }
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    CVCard *issuesCard() const { return m_issues; }

    void loadRecent();
    // The owner's later word on what history may be read, and whose: a
    // change starts over with a new client.
    void setHistoryAccess(bool allowed, bool showRecentIssues, std::optional<qint64> personId);
    // The list, or with an id that pre-start's answers.
    void openHistory(std::optional<qint64> historyId = std::nullopt);
    void accessChanged();

private:
    bool current(int generation) const;
    QCoro::Task<AssetHistorySource> historySource();
    static QCoro::Task<AssetHistorySource> createSource(QPointer<AssetPrestartOverview> self,
                                                        int generation);
    static QCoro::Task<> loadRecentWith(QPointer<AssetPrestartOverview> self, int generation);
    static QCoro::Task<> openHistoryWith(QPointer<AssetPrestartOverview> self,
                                         std::optional<qint64> historyId);
    static QCoro::Task<QJsonObject> listVia(QPointer<AssetPrestartOverview> self, int limit,
                                            std::optional<QString> cursor);
    static QCoro::Task<QJsonObject> detailVia(QPointer<AssetPrestartOverview> self, qint64 id);
    static QCoro::Task<QByteArray> mediaVia(QPointer<AssetPrestartOverview> self, QString path);
    void rebuildSummary();

    AssetPrestartOverviewInputs m_inputs;
    std::shared_ptr<std::optional<AssetHistorySource>> m_source;
    std::optional<QJsonObject> m_recent;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_opening = false;
    int m_generation = 0;
    QWidget *m_historyButton = nullptr;
    QVBoxLayout *m_summary = nullptr;
    CVCard *m_issues = nullptr;
};
