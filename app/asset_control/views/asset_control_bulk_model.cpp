/*
 * Loads what the platform allows for the selected assets, collects the choices made from it and
 * sends them as one request. The public coroutines hand over to static ones that take a QPointer,
 * because the model may be destroyed while a request is pending. A load ends in a reveal when the
 * model is active, and a reveal starts a load when no options are held. A result that arrives
 * while the model is inactive or unrevealed waits in m_result until a later reveal passes
 * verification, and finish() then emits it once.
 */
#include "app/asset_control/views/asset_control_bulk_model.h"

#include "app/asset_control/data/native_asset_control_api.h"

#include <QJsonArray>

AssetControlBulkModel::AssetControlBulkModel(NativeAssetControlApi *client,
                                             QList<AssetControlAsset> assets, QString operation,
                                             AssetControlEditorVisibilityNotifier *visibility,
                                             SessionError onSessionError, QObject *parent)
    : AssetControlDialogModel(client, visibility, std::move(onSessionError), parent)
    , m_assets(std::move(assets))
    , m_operation(std::move(operation))
{ }

// An operation that matches none of the four names gets the activation ready title, while
// permitted() refuses a name it does not know.
QString AssetControlBulkModel::title(const QString &operation)
{
    if (operation == u"move")
        return QStringLiteral("Move assets");
    if (operation == u"edit")
        return QStringLiteral("Change asset settings");
    if (operation == u"activate")
        return QStringLiteral("Activate subscriptions");
    if (operation == u"deactivate")
        return QStringLiteral("Deactivate subscriptions");
    return QStringLiteral("Mark activation ready");
}

// Built on first use and kept for the rest of the program, so the reference stays valid.
// permitted() checks against the same list, so a row added here also widens what a bulk edit
// accepts.
const QList<QPair<QString, QString>> &AssetControlBulkModel::settings()
{
    static const QList<QPair<QString, QString>> labels {
        {QStringLiteral("installed"), QStringLiteral("Installed")},
        {QStringLiteral("mobility"), QStringLiteral("Mobility")},
        {QStringLiteral("api_hour_meter"), QStringLiteral("API hour meter")},
        {QStringLiteral("meter_source"), QStringLiteral("Distance source")},
        {QStringLiteral("hour_source"), QStringLiteral("Hour source")},
        {QStringLiteral("driver_id_peripheral"), QStringLiteral("Driver identification")},
        {QStringLiteral("use_server_time"), QStringLiteral("Use server time")},
        {QStringLiteral("pre_start_system_status"), QStringLiteral("Pre-start system")},
    };
    return labels;
}

// False until options have loaded. A move needs at least one site on offer besides the capability,
// and an edit needs one editable field that is category_ids or a name from settings().
bool AssetControlBulkModel::permitted() const
{
    if (!m_options)
        return false;
    const AssetControlCapabilities &can = m_options->capabilities;
    if (m_operation == u"move")
        return can.move && !m_options->sites.isEmpty();
    if (m_operation == u"edit") {
        for (const QString &field : m_options->editableFields) {
            if (field == u"category_ids")
                return true;
            for (const auto &[name, label] : settings()) {
                if (name == field)
                    return true;
            }
        }
        return false;
    }
    if (m_operation == u"activate")
        return can.activate;
    if (m_operation == u"deactivate")
        return can.deactivate;
    if (m_operation == u"activation_ready")
        return can.activationReady;
    return false;
}

// Does not cover a missing destination or an empty draft; _apply() answers those with a message.
bool AssetControlBulkModel::canApply() const
{
    return !m_loading && !m_applying && m_revealed && permitted() && !m_conflict && !m_needsRefresh;
}

// The revisions are those the assets carried when handed in; a load does not renew them.
QList<AssetControlRevision> AssetControlBulkModel::_revisions() const
{
    QList<AssetControlRevision> revisions;
    for (const AssetControlAsset &asset : m_assets)
        revisions.append({asset.id, asset.revision});
    return revisions;
}

void AssetControlBulkModel::setDestination(const QString &siteId)
{
    m_destination = siteId;
    Q_EMIT changed();
}

void AssetControlBulkModel::setSettingTicked(const QString &field, bool ticked)
{
    if (!ticked) {
        m_draft.remove(field);
    } else if (field == u"installed" || field == u"use_server_time") {
        // These two start at false. Other settings start at their first choice, or at an empty
        // string when there are no options or no choices.
        m_draft.insert(field, false);
    } else {
        const QList<AssetControlChoice> choices = m_options
            ? assetControlChoicesFor(m_options->choices, field)
            : QList<AssetControlChoice>();
        m_draft.insert(field, choices.isEmpty() ? QString() : choices.first().value);
    }
    Q_EMIT changed();
}

void AssetControlBulkModel::setSettingValue(const QString &field, const QJsonValue &value)
{
    m_draft.insert(field, value);
    Q_EMIT changed();
}

void AssetControlBulkModel::setReplaceCategories(bool replace)
{
    if (replace)
        m_draft.insert(QStringLiteral("category_ids"), QJsonArray());
    else
        m_draft.remove(QStringLiteral("category_ids"));
    Q_EMIT changed();
}

void AssetControlBulkModel::setCategorySelected(const QString &id, bool selected)
{
    // Dropping the id before appending it prevents duplicates: selecting "a" in ["a", "b"] gives
    // ["b", "a"]. Clearing the last id leaves an empty array under the key, so the draft still
    // counts as dirty.
    QJsonArray ids;
    for (const QJsonValue &held : m_draft.value(u"category_ids").toArray()) {
        if (held.toString() != id)
            ids.append(held);
    }
    if (selected)
        ids.append(id);
    m_draft.insert(QStringLiteral("category_ids"), ids);
    Q_EMIT changed();
}

QCoro::Task<void> AssetControlBulkModel::load()
{
    co_await _load(this);
}

QCoro::Task<void> AssetControlBulkModel::reveal()
{
    co_await _reveal(this);
}

QCoro::Task<void> AssetControlBulkModel::apply()
{
    co_await _apply(this);
}

QCoro::Task<void> AssetControlBulkModel::_load(QPointer<AssetControlBulkModel> self)
{
    const quint64 generation = self->_startLoad();
    self->m_error.reset();
    Q_EMIT self->changed();
    // Asked after each request and before self is used again, so a load that is no longer current
    // stops without changing anything.
    const auto current = [&self, generation] { return _loadCurrent(self, generation); };
    NativeAssetControlApi *client = self->m_client;
    const QList<AssetControlRevision> revisions = self->_revisions();
    std::optional<AssetControlBulkOptions> options;
    // C++ does not allow co_await inside a catch handler, so the failure is kept here and dealt
    // with after the block.
    std::exception_ptr failure;
    try {
        co_await client->verifyAccount();
        options = co_await client->loadBulkOptions(revisions);
        co_await client->verifyAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (!failure) {
        self->m_options = options;
        self->m_loading = false;
        Q_EMIT self->changed();
        if (self->active())
            co_await _reveal(self);
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const AssetControlException &error) {
        if (error.sessionExpired()) {
            self->_handleError(failure, false);
            co_return;
        }
    } catch (...) { }
    // Whether the account still holds, before the load's own failure shows.
    std::exception_ptr unverified;
    try {
        co_await client->verifyAccount();
    } catch (...) {
        unverified = std::current_exception();
    }
    if (!current())
        co_return;
    // A failed verification takes the place of the load's own error: m_error stays empty and the
    // content is hidden.
    if (unverified) {
        const std::optional<QString> message = self->_verificationFailure(unverified);
        if (!message)
            co_return;
        self->m_verificationMessage = message;
        self->m_loading = false;
        self->m_revealed = false;
        self->m_verifying = false;
        Q_EMIT self->changed();
        co_return;
    }
    // Set before _handleError(), whose changed() signal makes listeners read the state.
    self->m_loading = false;
    self->m_revealed = self->active();
    self->_handleError(failure, false);
}

QCoro::Task<void> AssetControlBulkModel::_reveal(QPointer<AssetControlBulkModel> self)
{
    const QPointer<AssetControlDialogModel> model(self.data());
    const bool verified = co_await _verify(model);
    if (!verified || !self)
        co_return;
    // _load() calls back into _reveal() only after storing options, so this branch is not taken
    // again and a failed load cannot make the two loop.
    if (!self->m_options && !self->m_loading) {
        co_await _load(self);
        co_return;
    }
    if (self->m_result) {
        self->finish(self->m_result);
        co_return;
    }
    self->_show();
}

void AssetControlBulkModel::_verificationStarted()
{
    m_verificationMessage.reset();
}

void AssetControlBulkModel::_verificationFailed(const QString &message)
{
    m_verificationMessage = message;
}

QCoro::Task<void> AssetControlBulkModel::_apply(QPointer<AssetControlBulkModel> self)
{
    if (!self->permitted() || self->m_applying || !self->m_revealed || self->m_conflict
        || self->m_needsRefresh)
        co_return;
    if (self->m_operation == u"move" && !self->m_destination) {
        self->m_error = QStringLiteral("Choose a destination site.");
        Q_EMIT self->changed();
        co_return;
    }
    if (self->m_operation == u"edit" && self->m_draft.isEmpty()) {
        self->m_error = QStringLiteral("Choose at least one setting to change.");
        Q_EMIT self->changed();
        co_return;
    }
    // Exactly 100 categories pass and 101 stop here. A draft without the key reads as an empty
    // array and passes.
    if (self->m_draft.value(u"category_ids").toArray().size() > 100) {
        self->m_error = QStringLiteral("Choose up to 100 categories before applying changes.");
        Q_EMIT self->changed();
        co_return;
    }
    self->m_applying = true;
    self->m_error.reset();
    Q_EMIT self->changed();
    NativeAssetControlApi *client = self->m_client;
    // The request works from local copies, so it does not depend on self across the awaits. Fields
    // go out only with an edit and a site only with a move.
    const QList<AssetControlRevision> revisions = self->_revisions();
    const QString operation = self->m_operation;
    const QJsonObject fields = operation == u"edit" ? self->m_draft : QJsonObject();
    const std::optional<QString> site = operation == u"move" ? self->m_destination : std::nullopt;
    std::optional<AssetControlBulkResult> result;
    std::exception_ptr failure;
    try {
        result = co_await client->bulkMutate(revisions, operation, fields, site);
        co_await client->verifyAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_closed)
        co_return;
    if (failure) {
        self->_handleError(failure, true);
        // Handling the error emits signals and may end the session, so both conditions are tested
        // again before self is touched.
        if (self && !self->m_closed) {
            self->m_applying = false;
            Q_EMIT self->changed();
        }
        co_return;
    }
    if (self->active() && self->m_revealed) {
        self->finish(result);
        co_return;
    }
    // Nobody can be shown the outcome yet, so it is kept for _reveal() to deliver.
    self->m_result = result;
    self->m_applying = false;
    Q_EMIT self->changed();
}

void AssetControlBulkModel::_handleError(std::exception_ptr error, bool mutation)
{
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException &failure) {
        if (failure.sessionExpired()) {
            _sessionError(failure);
            return;
        }
        m_error = failure.message();
        m_conflict = failure.conflict();
        const std::optional<int> status = failure.statusCode();
        // A mutation's outcome counts as known only with a status below 500: a 409 leaves this
        // false, while a 503 or an error without a status sets it and blocks another apply. For a
        // load it is always false.
        m_needsRefresh = mutation && !(status && *status < 500);
    } catch (...) {
        m_error
            = QStringLiteral("Could not update these assets. Check your connection and try again.");
        m_conflict = false;
        m_needsRefresh = mutation;
    }
    Q_EMIT changed();
}

void AssetControlBulkModel::finish(std::optional<AssetControlBulkResult> result)
{
    if (m_closed)
        return;
    // Set before the signals, so a listener that calls finish() again returns at the check above.
    m_closed = true;
    m_done = true;
    Q_EMIT changed();
    Q_EMIT finished(std::move(result));
}

void AssetControlBulkModel::_dropDraft()
{
    m_draft = {};
    m_destination.reset();
    m_options.reset();
    m_result.reset();
    m_done = true;
}
