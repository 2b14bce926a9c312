/*
 * Runs an editing session that changes the categories of a fixed set of assets through a
 * repository. open() connects, loads an editor per asset and keeps their revisions along with the
 * categories common to them; replaceCategories() reloads the options, sends one bulk edit and
 * compares the reply with what was asked. Since the view may change or the session close during
 * any co_await, the checks are repeated after the waits. Failures travel as AssetControlException,
 * and m_busy and m_committed keep a second save from starting.
 */
#include "app/fleet_panel/map_category_assignment.h"

#include <QJsonArray>
#include <QSet>

namespace {

const QString kViewChanged = QStringLiteral("The fleet view changed. Open category editing again.");
const QString kPermission
    = QStringLiteral("You do not have permission to change these categories.");
const QString kInvalidEditor
    = QStringLiteral("Could not load valid category editing data. Reload the fleet.");

[[noreturn]] void fail(const QString &message)
{
    throw AssetControlException(message);
}

[[noreturn]] void fail(const QString &message, AssetControlException::Flags flags)
{
    throw AssetControlException(message, flags);
}

// Throws when the field is missing, is not an array or holds anything but strings, so a malformed
// reply is not mistaken for an asset without categories. An empty array is valid.
QStringList assignedCategories(const AssetControlEditorData &editor)
{
    const QJsonValue value = editor.fields.value(QLatin1StringView("category_ids"));
    if (!value.isArray())
        fail(kInvalidEditor);
    QStringList ids;
    for (const QJsonValue &id : value.toArray()) {
        if (!id.isString())
            fail(kInvalidEditor);
        ids.append(id.toString());
    }
    return mapAssignmentIds(ids, true, 1000);
}

void validateEditor(const AssetControlEditorData &editor, const QString &assetId)
{
    if (editor.assetId != assetId)
        fail(QStringLiteral("The asset identity changed. Reload the fleet."));
    // These calls are made for their exceptions and their results are dropped. Whatever message
    // they fail with, the caller gets kInvalidEditor.
    try {
        assetControlRevision(editor.revision);
        QStringList permitted;
        for (const AssetControlCategory &category : editor.categories)
            permitted.append(category.id);
        mapAssignmentIds(permitted, true, 10000);
        assignedCategories(editor);
    } catch (const AssetControlException &) {
        fail(kInvalidEditor);
    }
    // Kept outside the try block, which would turn this 403 into the message about invalid data.
    if (!editor.editableFields.contains(u"category_ids"))
        fail(kPermission, {.statusCode = 403});
}

// The result keeps the order of `kept`: 3, 1, 2 against 2, 3 gives 3, 2.
QStringList intersection(const QStringList &kept, const QStringList &other)
{
    QStringList result;
    for (const QString &id : kept) {
        if (other.contains(id))
            result.append(id);
    }
    return result;
}

} // namespace

// Returns the ids unchanged, in their order, or throws one message for a wrong count, a duplicate
// or a malformed id. `allowEmpty` also picks the wording: categories may be empty, assets may not.
QStringList mapAssignmentIds(const QStringList &ids, bool allowEmpty, int max)
{
    const QString message = allowEmpty
        ? QStringLiteral("Choose up to %1 distinct categories.").arg(max)
        : QStringLiteral("Choose between 1 and %1 distinct assets.").arg(max);
    if ((!allowEmpty && ids.isEmpty()) || ids.size() > max
        || QSet<QString>(ids.begin(), ids.end()).size() != ids.size())
        fail(message);
    for (const QString &id : ids) {
        try {
            assetControlId(id);
        } catch (const AssetControlException &) {
            fail(message);
        }
    }
    return ids;
}

bool mapAssignmentSameIds(const QStringList &a, const QStringList &b)
{
    const QSet<QString> left(a.begin(), a.end());
    const QSet<QString> right(b.begin(), b.end());
    // Order does not matter, but a duplicate on either side makes the lists differ: 1, 1 does not
    // match 1, though their sets are equal.
    return left.size() == a.size() && right.size() == b.size() && left == right;
}

MapAssignmentSession::MapAssignmentSession(Messages messages)
    : m_messages(std::move(messages))
{ }

MapAssignmentSession::~MapAssignmentSession()
{
    close();
}

// A missing callback counts as a changed view, so these checks fail until connect() has stored
// one.
void MapAssignmentSession::checkCurrent() const
{
    if (!m_isCurrent || !m_isCurrent())
        fail(m_messages.viewChanged);
}

void MapAssignmentSession::requireOpen() const
{
    checkCurrent();
    if (m_closed)
        fail(m_messages.closed);
}

void MapAssignmentSession::requireAvailable() const
{
    requireOpen();
    if (m_busy || m_committed)
        fail(m_messages.saveAgain);
}

// Can be called repeatedly. The repository is closed but stays in place, and an operation that is
// waiting on it stops at its next requireOpen().
void MapAssignmentSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_repository)
        m_repository->close();
}

QCoro::Task<void> MapAssignmentSession::connect(QStringList assetIds,
                                                MapCategoryRepositoryFactory repositoryFactory,
                                                std::function<bool()> isCurrent)
{
    m_assetIds = mapAssignmentIds(assetIds, false, 100);
    m_isCurrent = std::move(isCurrent);
    // Checked before the factory runs, so no repository is made for a view that has already gone.
    checkCurrent();
    m_repository = co_await repositoryFactory();
    // From here on the session owns the repository and closes it on failure.
    checkCurrent();
    if (!m_repository)
        fail(m_messages.unavailable, {.updateRequired = true});
    co_await m_repository->verifySession();
    checkCurrent();
}

// Unlike confirmOpen(), this does not look at m_closed; open() uses it while the session has not
// yet been handed out.
QCoro::Task<void> MapAssignmentSession::confirmCurrent()
{
    checkCurrent();
    co_await m_repository->verifySession();
    checkCurrent();
}

QCoro::Task<void> MapAssignmentSession::confirmOpen()
{
    requireOpen();
    co_await m_repository->verifySession();
    requireOpen();
}

QCoro::Task<AssetControlBulkOptions> MapAssignmentSession::reloadOptions()
{
    co_await m_repository->verifySession();
    requireOpen();
    const AssetControlBulkOptions options = co_await m_repository->loadBulkOptions(m_revisions);
    co_await confirmOpen();
    co_return options;
}

QCoro::Task<AssetControlBulkResult>
MapAssignmentSession::commit(QString operation, QJsonObject fields, std::optional<QString> siteId)
{
    // Set before the request goes out: if it fails, its effect is unknown, and requireAvailable()
    // then refuses another save with the same revisions.
    m_committed = true;
    AssetControlBulkResult result
        = co_await m_repository->bulkMutate(m_revisions, operation, fields, siteId);
    // A throw here comes after the bulk edit has returned and does not take the change back.
    co_await confirmOpen();
    co_return result;
}

MapCategoryAssignmentSession::MapCategoryAssignmentSession()
    : MapAssignmentSession(
        {.viewChanged = kViewChanged,
         .closed = QStringLiteral("Category editing was closed. Open it again to continue."),
         .unavailable = QStringLiteral("Category editing is unavailable for this account."),
         .saveAgain = QStringLiteral("Reload category editing before saving again.")})
{ }

QCoro::Task<std::unique_ptr<MapCategoryAssignmentSession>>
MapCategoryAssignmentSession::open(QStringList assetIds,
                                   MapCategoryRepositoryFactory repositoryFactory,
                                   std::function<bool()> isCurrent)
{
    // Owned from the start, so that a throw further down destroys the session, whose destructor
    // closes the repository.
    std::unique_ptr<MapCategoryAssignmentSession> session(new MapCategoryAssignmentSession);
    co_await session->connect(std::move(assetIds), std::move(repositoryFactory),
                              std::move(isCurrent));
    QStringList permitted;
    QStringList assigned;
    for (qsizetype index = 0; index < session->assetIds().size(); ++index) {
        const QString assetId = session->assetIds()[index];
        AssetControlEditorData editor = co_await session->m_repository->loadEditor(assetId);
        co_await session->confirmCurrent();
        validateEditor(editor, assetId);
        QStringList editorPermitted;
        for (const AssetControlCategory &category : editor.categories)
            editorPermitted.append(category.id);
        const QStringList editorAssigned = assignedCategories(editor);
        // The first editor seeds both lists, as intersecting with an empty list would stay empty.
        // If one asset permits 1, 2, 3 and the next 2, 3, 4, then 2 and 3 remain.
        permitted = index == 0 ? editorPermitted : intersection(permitted, editorPermitted);
        assigned = index == 0 ? editorAssigned : intersection(assigned, editorAssigned);
        // reloadOptions() and commit() send these revisions, so a save refers to the records as
        // they were loaded here.
        session->m_revisions.append({assetId, editor.revision});
        session->m_editors.append(std::move(editor));
    }
    // There is a first editor because connect() refuses an empty asset list. Its order becomes the
    // order of the shared categories.
    for (const AssetControlCategory &category : session->m_editors.first().categories) {
        if (permitted.contains(category.id))
            session->m_categories.append(category);
    }
    session->m_commonCategoryIds = assigned;
    co_return session;
}

QCoro::Task<AssetControlBulkResult>
MapCategoryAssignmentSession::replaceCategories(QStringList categoryIds)
{
    // The given ids become the whole category set of each asset, and an empty list clears it.
    // These first checks throw before m_busy is set, so a refused call leaves the session usable.
    requireAvailable();
    const QStringList ids = mapAssignmentIds(categoryIds, true, 100);
    for (const QString &id : ids) {
        if (std::none_of(m_categories.begin(), m_categories.end(),
                         [&id](const AssetControlCategory &category) { return category.id == id; }))
            fail(QStringLiteral("A selected category is unavailable for these assets."));
    }
    // Blocks a second call made while this one is suspended at a co_await.
    m_busy = true;
    try {
        const AssetControlBulkOptions options = co_await reloadOptions();
        // Checked against the freshly loaded options, since what the assets allow may have changed
        // since open().
        if (!mapAssignmentSameIds(options.assetIds, assetIds()))
            fail(QStringLiteral("The asset selection changed. Open category editing again."));
        if (!options.editableFields.contains(u"category_ids"))
            fail(kPermission, {.statusCode = 403});
        for (const QString &id : ids) {
            if (std::none_of(
                    options.categories.begin(), options.categories.end(),
                    [&id](const AssetControlCategory &category) { return category.id == id; }))
                fail(QStringLiteral(
                    "A selected category is no longer available. Reload and try again."));
        }
        const QJsonObject fields {
            {QStringLiteral("category_ids"), QJsonArray::fromStringList(ids)}};
        const QString operation = QStringLiteral("edit");
        AssetControlBulkResult result = co_await commit(operation, fields);
        QStringList updated;
        bool categoriesMatch = true;
        for (const AssetControlAsset &item : result.items) {
            updated.append(item.id);
            categoriesMatch = categoriesMatch && mapAssignmentSameIds(item.categoryIds(), ids);
        }
        // The reply has to name the same assets twice, as applied ids and as items, and each item
        // has to carry exactly the requested set. A mismatch throws although the edit was sent.
        if (result.operation != u"edit" || !mapAssignmentSameIds(result.appliedIds, assetIds())
            || !mapAssignmentSameIds(updated, assetIds()) || !categoriesMatch)
            fail(
                QStringLiteral("Could not verify the updated asset categories. Reload the fleet."));
        m_busy = false;
        co_return result;
    } catch (...) {
        // Another try is possible if the failure came before commit(); after it, m_committed still
        // blocks.
        m_busy = false;
        throw;
    }
}

QCoro::Task<void> MapCategoryAssignmentSession::addCategory(QString categoryId)
{
    requireAvailable();
    if (assetIds().size() != 1)
        fail(QStringLiteral("Drag one asset at a time to add a category."));
    try {
        assetControlId(categoryId);
    } catch (const AssetControlException &) {
        fail(QStringLiteral("This category cannot be added."));
    }
    // The edit replaces the whole set, so the new id is sent with the present ones: 4 and 7 plus 9
    // goes out as 4, 7, 9.
    const QStringList frozen = assignedCategories(m_editors.first());
    if (!frozen.contains(categoryId)) {
        QStringList categories = frozen;
        categories.append(categoryId);
        co_await replaceCategories(categories);
        requireOpen();
        co_return;
    }
    // Already there when the session opened: confirm it still is.
    m_busy = true;
    try {
        co_await m_repository->verifySession();
        requireOpen();
        const AssetControlEditorData fresh = co_await m_repository->loadEditor(assetIds().first());
        co_await confirmOpen();
        validateEditor(fresh, assetIds().first());
        // A category removed in the meantime is reported as a conflict and not added again.
        if (!assignedCategories(fresh).contains(categoryId))
            fail(QStringLiteral("The asset categories changed. Open category editing again."),
                 {.conflict = true});
        // Nothing was written and m_committed is still false, so the session can still save.
        m_busy = false;
    } catch (...) {
        m_busy = false;
        throw;
    }
}
