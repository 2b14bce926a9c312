/*
 * Decides when a dialog's draft may show and which late answers still count. Hiding the owner
 * locks the draft but keeps it, and showing it again starts a reveal; closing it, or an expired
 * session, runs forceClose, which drops the draft for good. Two counters protect the awaits: a
 * step remembers its number and gives up once the counter has moved on.
 */
#include "app/asset_control/views/asset_control_dialog_model.h"

#include "app/asset_control/data/native_asset_control_api.h"

AssetControlDialogModel::AssetControlDialogModel(NativeAssetControlApi *client,
                                                 AssetControlEditorVisibilityNotifier *visibility,
                                                 SessionError onSessionError, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_visibility(visibility)
    , m_onSessionError(std::move(onSessionError))
{
    if (m_visibility)
        m_visibility->addListener(this, [this] { _visibilityChanged(); });
}

AssetControlDialogModel::~AssetControlDialogModel()
{
    ++m_loadGeneration;
    ++m_revealGeneration;
}

bool AssetControlDialogModel::active() const
{
    return m_visibility && m_visibility->value() == AssetControlEditorVisibility::active;
}

quint64 AssetControlDialogModel::_startLoad()
{
    m_loading = true;
    return ++m_loadGeneration;
}

bool AssetControlDialogModel::_loadCurrent(const AssetControlDialogModel *self, quint64 generation)
{
    // If loads 1 and 2 overlap, the counter stands at 2, so the result of load 1 is refused
    // whichever of them ends first.
    return self && !self->m_closed && self->m_loadGeneration == generation;
}

QCoro::Task<bool> AssetControlDialogModel::_verify(QPointer<AssetControlDialogModel> self)
{
    if (self->m_closed || !self->active())
        co_return false;
    // Taking a new number also overtakes a verification that is still in flight.
    const quint64 generation = ++self->m_revealGeneration;
    self->m_revealed = false;
    self->m_verifying = true;
    self->m_unlocked.setValue(false);
    self->_verificationStarted();
    Q_EMIT self->changed();
    NativeAssetControlApi *client = self->m_client;
    std::exception_ptr failure;
    try {
        co_await client->verifyAccount();
    } catch (...) {
        // Kept for later, so that the check below comes first and a late failure cannot put its
        // message over a newer reveal.
        failure = std::current_exception();
    }
    // During the await the model may have been destroyed, closed, hidden or asked to reveal again.
    // m_verifying is left alone here, as it now belongs to whatever overtook this call.
    if (!self || self->m_closed || !self->active() || self->m_revealGeneration != generation)
        co_return false;
    if (!failure)
        co_return true;
    const std::optional<QString> message = self->_verificationFailure(failure);
    // The session has ended and forceClose has already run, so there is no message to show.
    if (!message)
        co_return false;
    self->_verificationFailed(*message);
    self->m_verifying = false;
    Q_EMIT self->changed();
    co_return false;
}

void AssetControlDialogModel::_show()
{
    m_revealed = true;
    m_verifying = false;
    m_unlocked.setValue(true);
    Q_EMIT changed();
}

std::optional<QString> AssetControlDialogModel::_failureMessage(std::exception_ptr failure,
                                                                const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AssetControlException &error) {
        if (!error.sessionExpired())
            return error.message();
        _sessionError(error);
        return std::nullopt;
    } catch (...) {
        return fallback;
    }
}

std::optional<QString> AssetControlDialogModel::_verificationFailure(std::exception_ptr failure)
{
    return _failureMessage(failure, QStringLiteral("Could not verify your account. Try again."));
}

void AssetControlDialogModel::_sessionError(const AssetControlException &error)
{
    // Closing comes first, so the draft is gone before the owner hears of the error. If the owner
    // then closes the dialog too, m_closed turns that into a no-op.
    forceClose();
    if (m_onSessionError)
        m_onSessionError(error);
}

void AssetControlDialogModel::forceClose()
{
    if (m_closed)
        return;
    m_closed = true;
    ++m_loadGeneration;
    ++m_revealGeneration;
    // Widgets that watch unlocked() are told to hide before the draft behind them is dropped.
    m_unlocked.setValue(false);
    m_revealed = false;
    _dropDraft();
    Q_EMIT changed();
    Q_EMIT forcedClose();
}

void AssetControlDialogModel::_visibilityChanged()
{
    if (m_closed || !m_visibility)
        return;
    switch (m_visibility->value()) {
    case AssetControlEditorVisibility::closed:
        forceClose();
        return;
    case AssetControlEditorVisibility::hidden:
        ++m_revealGeneration;
        m_unlocked.setValue(false);
        m_revealed = false;
        m_verifying = false;
        Q_EMIT changed();
        return;
    case AssetControlEditorVisibility::active:
        // The returned task is not awaited; a QCoro task starts running when it is called.
        reveal();
        return;
    }
}
