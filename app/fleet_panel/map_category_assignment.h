#pragma once

#include "app/asset_control/records/asset_control_editor_records.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// What category editing and the map's asset settings need of asset
// control. The asset-control client provides it; the boot screen's
// repository factory makes one per session.
class MapCategoryEditingRepository
{
public:
    virtual ~MapCategoryEditingRepository() = default;
    virtual QCoro::Task<void> verifySession() = 0;
    virtual QCoro::Task<AssetControlDetail> detail(QString assetId) = 0;
    virtual QCoro::Task<AssetControlEditorData> loadEditor(QString assetId) = 0;
    virtual QCoro::Task<AssetControlBulkOptions>
    loadBulkOptions(QList<AssetControlRevision> revisions) = 0;
    // "edit" with `fields`, or "move" to `siteId`.
    virtual QCoro::Task<AssetControlBulkResult>
    bulkMutate(QList<AssetControlRevision> revisions, QString operation, QJsonObject fields,
               std::optional<QString> siteId = std::nullopt)
        = 0;
    virtual void close() = 0;
};

using MapCategoryRepositoryFactory
    = std::function<QCoro::Task<std::unique_ptr<MapCategoryEditingRepository>>()>;

// The ids in order when they are distinct asset-control ids, at most `max`
// and at least one unless `allowEmpty`; else AssetControlException "Choose
// up to <max> distinct categories." (allowEmpty) or "Choose between 1 and
// <max> distinct assets.".
QStringList mapAssignmentIds(const QStringList &ids, bool allowEmpty, int max);
// Both free of repeats and holding the same ids, in any order.
bool mapAssignmentSameIds(const QStringList &a, const QStringList &b);

// What the assignment sessions share: the 1 to 100 selected assets, the
// repository the session owns from opening on, and the checks after every
// wait (the fleet view still current, the session still open). Each session
// names its own messages.
class MapAssignmentSession
{
public:
    struct Messages
    {
        QString viewChanged;
        QString closed;
        QString unavailable;
        QString saveAgain;
    };

    MapAssignmentSession(const MapAssignmentSession &) = delete;
    MapAssignmentSession &operator=(const MapAssignmentSession &) = delete;

    const QStringList &assetIds() const { return m_assetIds; }
    bool busy() const { return m_busy; }
    bool committed() const { return m_committed; }
    // Idempotent.
    void close();

protected:
    explicit MapAssignmentSession(Messages messages);
    ~MapAssignmentSession();

    void checkCurrent() const;
    void requireOpen() const;
    void requireAvailable() const;
    // Takes the selection and the factory's repository and verifies the
    // platform session.
    QCoro::Task<void> connect(QStringList assetIds, MapCategoryRepositoryFactory repositoryFactory,
                              std::function<bool()> isCurrent);
    // After a wait while opening: still current, also once the platform
    // session is verified again.
    QCoro::Task<void> confirmCurrent();
    // After a wait once open: still open, also once the platform session is
    // verified again.
    QCoro::Task<void> confirmOpen();
    // The selection's bulk options, fresh before a save.
    QCoro::Task<AssetControlBulkOptions> reloadOptions();
    // The session's one bulk write; committed from here on.
    QCoro::Task<AssetControlBulkResult> commit(QString operation, QJsonObject fields,
                                               std::optional<QString> siteId = std::nullopt);

    std::unique_ptr<MapCategoryEditingRepository> m_repository;
    QList<AssetControlRevision> m_revisions;
    bool m_busy = false;

private:
    Messages m_messages;
    std::function<bool()> m_isCurrent;
    QStringList m_assetIds;
    bool m_closed = false;
    bool m_committed = false;
};

// Changes the categories of 1 to 100 selected assets. Every asset's editor
// data is loaded and frozen first; only categories permitted for all of them
// are offered. After every wait the fleet view must still be the one the
// session was opened for and the session unchanged; at most one bulk write
// is sent, and its result is accepted only when it matches the request.
class MapCategoryAssignmentSession : public MapAssignmentSession
{
public:
    // Fails with AssetControlException.
    static QCoro::Task<std::unique_ptr<MapCategoryAssignmentSession>>
    open(QStringList assetIds, MapCategoryRepositoryFactory repositoryFactory,
         std::function<bool()> isCurrent);

    const QList<AssetControlCategory> &categories() const { return m_categories; }
    const QStringList &commonCategoryIds() const { return m_commonCategoryIds; }

    // Exactly these categories on every selected asset (none: uncategorised).
    QCoro::Task<AssetControlBulkResult> replaceCategories(QStringList categoryIds);
    // One more category on the session's only asset.
    QCoro::Task<void> addCategory(QString categoryId);

private:
    MapCategoryAssignmentSession();

    QList<AssetControlEditorData> m_editors;
    QList<AssetControlCategory> m_categories;
    QStringList m_commonCategoryIds;
};
