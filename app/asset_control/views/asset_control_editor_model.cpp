/*
 * Holds the draft of one asset record and takes it through loading, account verification, display
 * and saving. A load fills the draft but leaves it hidden until _reveal() has verified the
 * account; edits then change the draft, which is compared with the loaded fields to decide what a
 * save sends. The coroutines hold the model through a QPointer and check the load generation after
 * their awaits, so a result for a deleted model or a superseded load is dropped. A save that ends
 * while the draft is hidden is remembered and finishes the dialog at the next reveal.
 */
#include "app/asset_control/views/asset_control_editor_model.h"

#include "app/asset_control/data/native_asset_control_api.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace {

const QString kNotLoaded
    = QStringLiteral("Could not load the asset editor. Check your connection and try again.");
const QString kUnconfirmed = QStringLiteral(
    "The save could not be confirmed. Reload the asset before trying again. Your changes have "
    "been kept.");
// The fields a new asset is created with.
const QStringList kNewAssetFields {QStringLiteral("reference"), QStringLiteral("name"),
                                   QStringLiteral("site_id"), QStringLiteral("category_ids")};

// A value that is not an array gives an empty set. Order and repeats are lost, which is what lets
// two lists be compared as sets.
QSet<QString> textSet(const QJsonValue &value)
{
    QSet<QString> texts;
    for (const QJsonValue &item : value.toArray())
        texts.insert(item.toString());
    return texts;
}

// Whether a failed save may have changed the record, so that it must be
// reloaded before another. A value refused here was never sent: the user
// corrects it.
bool leftInDoubt(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AssetControlException &error) {
        const bool local = dynamic_cast<const AssetControlArgumentException *>(&error)
            || dynamic_cast<const AssetControlFormatException *>(&error);
        const std::optional<int> status = error.statusCode();
        // A status of 400 without a conflict gives false, so the user can correct the draft and
        // save again. A 503, or no status at all, gives true unless the refusal was local.
        return !local && (error.conflict() || !status || *status >= 500);
    } catch (...) {
        // Another type of exception does not tell whether the request got through, so it counts as
        // doubt.
        return true;
    }
}

// ["2","1"] equals ["1","2"], so choosing the same categories in another order is no change. An
// array and a null are compared directly and differ.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isArray() && b.isArray())
        return textSet(a) == textSet(b);
    return a == b;
}

} // namespace

AssetControlEditorModel::AssetControlEditorModel(NativeAssetControlApi *client,
                                                 std::optional<QString> assetId,
                                                 std::optional<QString> siteId,
                                                 AssetControlEditorVisibilityNotifier *visibility,
                                                 SessionError onSessionError, QObject *parent)
    : AssetControlDialogModel(client, visibility, std::move(onSessionError), parent)
    , m_assetId(std::move(assetId))
    , m_siteId(std::move(siteId))
{ }

bool AssetControlEditorModel::interactive() const
{
    return m_revealed && !m_saving && !m_verifying && !m_closed;
}

bool AssetControlEditorModel::editable(const QString &field) const
{
    return m_data && m_data->editableFields.contains(field);
}

void AssetControlEditorModel::setReference(const QString &text)
{
    if (m_reference == text)
        return;
    m_reference = text;
    Q_EMIT changed();
}

void AssetControlEditorModel::setName(const QString &text)
{
    if (m_name == text)
        return;
    m_name = text;
    Q_EMIT changed();
}

// Values set here for "reference" or "name" do not reach a save: changes() and _payload() take
// those two from m_reference and m_name.
void AssetControlEditorModel::setDraftValue(const QString &field, const QJsonValue &value)
{
    m_draft.insert(field, value);
    Q_EMIT changed();
}

void AssetControlEditorModel::removeCategory(const QString &id)
{
    QJsonArray kept;
    for (const QJsonValue &category : m_draft.value(u"category_ids").toArray()) {
        if (category.toString() != id)
            kept.append(category);
    }
    setDraftValue(QStringLiteral("category_ids"), kept);
}

void AssetControlEditorModel::setCategories(QStringList ids)
{
    // Sorted by code units, so that "10" comes before "9".
    std::sort(ids.begin(), ids.end());
    setDraftValue(QStringLiteral("category_ids"), QJsonArray::fromStringList(ids));
}

QJsonObject AssetControlEditorModel::changes() const
{
    // Without a loaded record, or once closed, nothing counts as changed, so dirty() is false and
    // no discard needs to be asked for.
    if (!m_data || m_closed)
        return {};
    // The draft still holds the reference and name as loaded; the typed texts replace them before
    // the comparison.
    QJsonObject current = m_draft;
    current.insert(QStringLiteral("reference"), m_reference);
    current.insert(QStringLiteral("name"), m_name);
    QJsonObject changed;
    for (const QString &field : m_data->editableFields) {
        const QJsonValue value = current.value(field);
        if (!sameValue(value, m_data->fields.value(field)))
            changed.insert(field, value);
    }
    return changed;
}

// Field errors are not part of this answer: it may be true while identityError() or siteError()
// reports something, and _save() checks those itself. A new asset needs no change to be savable.
bool AssetControlEditorModel::canSave() const
{
    return interactive() && !m_needsReload && m_data && !m_data->editableFields.isEmpty()
        && (creating() || dirty());
}

// For a new asset either text is enough, so the first check looks at both members and not at the
// argument. An existing record may have both blank.
std::optional<QString> AssetControlEditorModel::identityError(const QString &text) const
{
    if (creating() && m_reference.trimmed().isEmpty() && m_name.trimmed().isEmpty())
        return QStringLiteral("Enter an asset reference or name.");
    if (assetControlHasControl(text))
        return QStringLiteral("Remove control characters.");
    return std::nullopt;
}

std::optional<QString> AssetControlEditorModel::siteError() const
{
    const QJsonValue site = m_draft.value(u"site_id");
    if (creating() && (!site.isString() || site.toString().isEmpty()))
        return QStringLiteral("Choose a site for the new asset.");
    return std::nullopt;
}

// The work is in a static coroutine that takes a QPointer, because the model may be deleted while
// it is suspended; reveal() and save() do the same.
QCoro::Task<void> AssetControlEditorModel::load()
{
    co_await _load(this);
}

QCoro::Task<void> AssetControlEditorModel::reveal()
{
    co_await _reveal(this);
}

QCoro::Task<void> AssetControlEditorModel::save()
{
    co_await _save(this);
}

QCoro::Task<void> AssetControlEditorModel::_load(QPointer<AssetControlEditorModel> self)
{
    const quint64 generation = self->_startLoad();
    self->m_notice.reset();
    Q_EMIT self->changed();
    const auto current = [&self, generation] { return _loadCurrent(self, generation); };
    // Kept in a local so that the later awaits do not have to reach it through self, which may be
    // null by then.
    NativeAssetControlApi *client = self->m_client;
    std::optional<AssetControlEditorData> loaded;
    std::exception_ptr failure;
    try {
        co_await client->verifyAccount();
        if (current()) {
            if (self->m_assetId)
                loaded = co_await client->loadEditor(*self->m_assetId);
            else
                loaded = co_await client->loadNewEditor(self->m_siteId);
            // The account is verified on both sides of the load. If this second check throws, the
            // loaded data is discarded, since the failure branch returns before m_data is set.
            co_await client->verifyAccount();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (failure) {
        const std::optional<QString> notice = self->_failureMessage(failure, kNotLoaded);
        if (!notice)
            co_return;
        self->m_notice = notice;
        self->m_loading = false;
        self->m_verifying = false;
        // This load brought no draft to protect, so the notice may show without the verification
        // in _reveal().
        self->m_revealed = self->active();
        Q_EMIT self->changed();
        co_return;
    }
    self->m_data = loaded;
    self->m_draft = loaded->fields;
    self->m_reference = loaded->fields.value(u"reference").toString();
    self->m_name = loaded->fields.value(u"name").toString();
    self->m_loading = false;
    self->m_needsReload = false;
    Q_EMIT self->changed();
    // While the owner keeps the dialog hidden, the loaded draft waits here unrevealed until
    // reveal() is called.
    if (self->active())
        co_await _reveal(self);
}

QCoro::Task<void> AssetControlEditorModel::_reveal(QPointer<AssetControlEditorModel> self)
{
    const QPointer<AssetControlDialogModel> model(self.data());
    const bool verified = co_await _verify(model);
    if (!verified || !self)
        co_return;
    // The save had succeeded while the draft was hidden: there is nothing left to edit, so the
    // dialog finishes with that id.
    if (self->m_savedId) {
        self->finish(self->m_savedId);
        co_return;
    }
    self->_show();
}

void AssetControlEditorModel::_verificationFailed(const QString &message)
{
    m_notice = message;
}

QJsonObject AssetControlEditorModel::_payload() const
{
    if (!creating())
        return changes();
    // Only what a new asset is created with, and no nulls: the rest of its
    // record is set up on the platform's own pages.
    QJsonObject payload;
    for (const QString &field : m_data->editableFields) {
        if (!kNewAssetFields.contains(field))
            continue;
        QJsonValue value = m_draft.value(field);
        if (field == u"reference")
            value = m_reference.trimmed();
        else if (field == u"name")
            value = m_name.trimmed();
        // A site that is null or absent is left out, but a name of blanks is trimmed to an empty
        // text and still sent.
        if (!value.isUndefined() && !value.isNull())
            payload.insert(field, value);
    }
    return payload;
}

QCoro::Task<void> AssetControlEditorModel::_save(QPointer<AssetControlEditorModel> self)
{
    // No await lies between these checks and m_saving being set, so a second call made during a
    // save stops at interactive().
    if (!self->m_data || !self->interactive() || self->m_needsReload
        || self->identityError(self->m_reference) || self->identityError(self->m_name)
        || self->siteError())
        co_return;
    const QJsonObject payload = self->_payload();
    if (!self->creating() && payload.isEmpty())
        co_return;
    // 100 categories pass and 101 stop here, before anything is sent. An absent field counts as 0.
    if (payload.value(u"category_ids").toArray().size() > 100) {
        self->m_notice = QStringLiteral("Choose up to 100 categories before saving.");
        Q_EMIT self->changed();
        co_return;
    }
    // Takes the present generation without starting a new one: a load begun during the save makes
    // its result stale.
    const quint64 generation = self->m_loadGeneration;
    self->m_saving = true;
    self->m_notice.reset();
    Q_EMIT self->changed();
    const auto current = [&self, generation] { return _loadCurrent(self, generation); };
    NativeAssetControlApi *client = self->m_client;
    std::optional<QString> savedId;
    std::exception_ptr failure;
    try {
        if (self->creating()) {
            const AssetControlDetail created
                = co_await client->createAsset(payload, payload.value(u"site_id").toString());
            savedId = created.asset.id;
        } else {
            const QString assetId = *self->m_assetId;
            const QString revision = self->m_data->revision;
            const AssetControlEditorData saved
                = co_await client->saveEditor(assetId, revision, payload);
            savedId = saved.assetId;
        }
        // If this check throws, the save is handled as failed although the client call returned,
        // and the user is told it is unconfirmed.
        co_await client->verifyAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (failure) {
        self->m_saving = false;
        const std::optional<QString> notice = self->_failureMessage(failure, kUnconfirmed);
        if (!notice)
            co_return;
        self->m_notice = notice;
        self->m_needsReload = leftInDoubt(failure);
        Q_EMIT self->changed();
        co_return;
    }
    // m_saving stays true after success, so the draft cannot be edited or saved again while the id
    // waits for a reveal.
    self->m_savedId = savedId;
    if (self->active() && self->m_revealed)
        self->finish(savedId);
    Q_EMIT self->changed();
}

void AssetControlEditorModel::finish(std::optional<QString> savedId)
{
    if (m_closed)
        return;
    // Set before the signal, so that its receivers already see finishing() as true.
    m_finishing = true;
    Q_EMIT finished(savedId);
}

// Without m_data, editable() and canSave() are false and changes() is empty. Clearing the saved id
// keeps a later reveal from finishing with it.
void AssetControlEditorModel::_dropDraft()
{
    m_saving = false;
    m_data.reset();
    m_draft = {};
    m_savedId.reset();
}
