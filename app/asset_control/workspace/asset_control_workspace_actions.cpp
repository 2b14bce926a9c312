/*
 * Runs the operations a user starts on assets: dialogs, sheets, settings, pre-starts, web pages,
 * clipboard text and the short messages that report outcomes. String actions are routed by
 * runAction and runWebAction, and the longer operations are coroutines that carry on after their
 * caller returns. The controller holds the shared state, so a coroutine notes its session
 * generation before waiting, then checks that the widget still exists and, where a result depends
 * on the session, that the generation still matches. Editor, bulk, records and tag dialogs go one
 * at a time, bracketed by dialogOpened and then dialogClosed or dialogFailed. Session errors are
 * passed to the controller, which decides what they mean.
 */
#include "app/asset_control/workspace/asset_control_workspace.h"

#include "app/asset_control/data/asset_control_favourites.h"
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/views/asset_control_bulk_dialog.h"
#include "app/asset_control/views/asset_control_editor.h"
#include "app/asset_control/views/asset_control_records_dialog.h"
#include "app/asset_control/workspace/asset_control_workspace_controller_rules.h"
#include "app/asset_inspector/asset_share_sheet.h"
#include "app/asset_inspector/immobilisation_sheet.h"
#include "app/asset_inspector/native_asset_share_api.h"
#include "app/bluetooth_tags/beacon_enrollment_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/prestart/prestart_tab.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using AssetControlWorkspaceRules::kSignInAgain;

// The asset's live record with its client, as the map's sheets take it.
LiveMapAsset liveSnapshot(const AssetControlAsset &asset)
{
    // The client id is passed apart from the snapshot, and an asset without a client gives an
    // empty string rather than a missing key.
    return LiveMapAsset::fromJson(asset.id, asset.snapshot())
        .merge({{QStringLiteral("client_id"), asset.clientId.value_or(QString())}});
}

} // namespace

// What the inspector's, the page's and the header's actions run.

void AssetControlWorkspace::runAction(const QString &action, const AssetControlAsset &asset)
{
    // The coroutine operations are started here without being awaited, so this returns while their
    // dialogs are still open. The four bulk names are passed on unchanged as the operation. An
    // unknown name, or one of the last two whose handler is not set, falls through and does
    // nothing.
    if (action == QLatin1String("map"))
        openMap(asset);
    else if (action == QLatin1String("edit"))
        edit(asset.id);
    else if (action == QLatin1String("prestart"))
        openPrestart(asset);
    else if (action == QLatin1String("history"))
        openHistory(asset);
    else if (action == QLatin1String("records"))
        records(asset);
    else if (action == QLatin1String("open-page"))
        m_controller->openAssetPage();
    else if (action == QLatin1String("move") || action == QLatin1String("activate")
             || action == QLatin1String("deactivate")
             || action == QLatin1String("activation_ready"))
        bulk(action, asset);
    else if (action == QLatin1String("share"))
        openShare(asset);
    else if (action == QLatin1String("immobilise"))
        openImmobilisation(asset);
    else if (action == QLatin1String("bluetooth-history")
             && m_controller->inputs().onOpenBluetoothHistory)
        m_controller->inputs().onOpenBluetoothHistory(asset);
    else if (action == QLatin1String("servicing") && m_controller->inputs().onOpenMaintenance)
        m_controller->inputs().onOpenMaintenance(asset);
}

void AssetControlWorkspace::runWebAction(const AssetControlAction &action)
{
    // Settings take their own route because the screen waits for them to finish and then follows
    // any change of structure. The other actions are only a path to open, and an empty path is
    // ignored.
    if (action.key == QLatin1String("settings")) {
        openSettings(action);
        return;
    }
    if (!action.path.isEmpty())
        openWeb(action.path);
}

// Operations.

AssetControlEditorVisibilityNotifier *AssetControlWorkspace::_visibility()
{
    return m_controller->editorVisibility();
}

void AssetControlWorkspace::_sessionError(const AssetControlException &error)
{
    m_controller->sessionError(error);
}

std::function<void(const AssetControlException &)> AssetControlWorkspace::_sessionErrorHandler()
{
    // The callback holds a guarded pointer instead of this, because a dialog may report an error
    // after the screen has been destroyed. In that case the error is dropped.
    QPointer<AssetControlWorkspace> self(this);
    return [self](const AssetControlException &error) {
        if (self)
            self->_sessionError(error);
    };
}

// An empty id means create and a given id means edit. The id is taken by value so that it stays
// valid in the coroutine while the dialog is open.
QCoro::Task<void> AssetControlWorkspace::edit(std::optional<QString> assetId)
{
    NativeAssetControlApi *client = m_controller->client();
    if (!client || !m_controller->management() || m_controller->dialogOpen())
        co_return;
    const bool creating = !assetId;
    // Creating depends on a feature of the bootstrap, while editing an existing asset skips this
    // test. It comes after the client and management checks, so the bootstrap is not read before
    // those hold.
    if (creating && !m_controller->bootstrap()->features.createUntracked)
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    // A new asset starts in the site the list shows.
    std::optional<QString> siteId;
    if (creating && m_controller->scope().type == QLatin1String("site"))
        siteId = m_controller->scope().id;
    const AssetControlDialogModel::SessionError onSessionError = _sessionErrorHandler();
    m_controller->dialogOpened();
    // The generation is compared for equality after the wait. A different number means that the
    // session the dialog was opened in has been replaced, so its outcome is no longer announced.
    const quint64 session = m_controller->sessionGeneration();
    std::optional<QString> saved;
    try {
        saved = co_await showAssetControlEditor(this, assetId, siteId, *client, _visibility(),
                                                onSessionError);
    } catch (...) {
        // The screen may have been destroyed while the dialog was open, and then no member can be
        // touched, m_controller included. The exception goes on to the caller either way.
        if (self)
            m_controller->dialogFailed();
        throw;
    }
    if (!self)
        co_return;
    // A save that ends in another session shows no message and leaves the filters alone, but the
    // controller is still told of it below.
    if (saved && m_controller->sessionGeneration() == session) {
        showMessage(creating ? QStringLiteral("Asset created.") : QStringLiteral("Asset updated."));
        // Whatever the filters were, the new asset is in the list.
        if (creating)
            m_controller->showAllAssets();
    }
    // This also runs after a cancel, with false and no id, because dialogOpened needs its closing
    // call: edit, bulk, records and addBluetoothTag all refuse to start while a dialog counts as
    // open.
    co_await m_controller->dialogClosed(saved.has_value(), saved);
}

QCoro::Task<void> AssetControlWorkspace::bulk(QString operation,
                                              std::optional<AssetControlAsset> asset)
{
    NativeAssetControlApi *client = m_controller->client();
    if (!client || !m_controller->management() || m_controller->dialogOpen())
        co_return;
    // An asset passed in, as from the inspector, is worked on alone and the checked assets are
    // ignored. Without one, the checked assets are copied here, so later changes to the selection
    // do not alter what the dialog was given.
    const QList<AssetControlAsset> assets
        = asset ? QList<AssetControlAsset> {*asset} : m_controller->checkedAssets();
    if (assets.isEmpty())
        co_return;
    // A write needs each asset's revision; one read without it cannot be
    // changed safely.
    const qint64 limit = m_controller->bootstrap()->features.bulkLimit;
    const bool stale = std::any_of(assets.begin(), assets.end(), [](const AssetControlAsset &each) {
        return each.revision.isEmpty();
    });
    // The limit itself is allowed: with a limit of 50, 50 assets pass and 51 are refused. One
    // asset with an empty revision refuses the whole batch, and both cases share the same message.
    if (assets.size() > limit || stale) {
        showMessage(QStringLiteral("Select up to ") + QString::number(limit)
                    + QStringLiteral(" current assets, then try again."));
        co_return;
    }
    QPointer<AssetControlWorkspace> self(this);
    const AssetControlDialogModel::SessionError onSessionError = _sessionErrorHandler();
    m_controller->dialogOpened();
    const quint64 session = m_controller->sessionGeneration();
    std::optional<AssetControlBulkResult> result;
    try {
        result = co_await showAssetControlBulkDialog(this, assets, onSessionError, operation,
                                                     *client, _visibility());
    } catch (...) {
        if (self)
            m_controller->dialogFailed();
        throw;
    }
    if (!self)
        co_return;
    if (result && m_controller->sessionGeneration() == session) {
        // The count is of the assets the change was applied to, which can differ from the number
        // selected. One gives "1 asset updated." and any other count, zero included, takes the
        // plural.
        const qint64 count = result->appliedIds.size();
        showMessage(QString::number(count)
                    + (count == 1 ? QStringLiteral(" asset updated.")
                                  : QStringLiteral(" assets updated.")));
    }
    // After a change the workspace starts again without a selection.
    co_await m_controller->dialogClosed(result.has_value(), std::nullopt);
}

QCoro::Task<void> AssetControlWorkspace::records(AssetControlAsset asset)
{
    NativeAssetControlHistoryApi *history = m_controller->historyApi();
    if (!history || m_controller->dialogOpen())
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    // Only the id is captured beside the guarded pointer, so the callback needs neither the asset
    // nor a living screen.
    const std::function<void()> onOpenAssetPage = [self, id = asset.id] {
        if (self)
            self->openWeb(QStringLiteral("/asset-control-2/?asset_id=") + id);
    };
    m_controller->dialogOpened();
    const quint64 session = m_controller->sessionGeneration();
    // A refusal that is not the session's: the rights changed, and the
    // workspace reads them again without a selection.
    const AssetControlDialogModel::SessionError onSessionError
        = [self, session](const AssetControlException &error) {
              // The controller is asked first, and when it returns true it has dealt with the
              // error as a session matter. Only a 403 it leaves alone counts as a refusal of
              // rights. Errors from an earlier session are ignored before the controller sees
              // them.
              if (!self || self->m_controller->sessionGeneration() != session
                  || self->m_controller->sessionError(error))
                  return;
              if (error.statusCode() == 403)
                  self->m_refusedRecords = true;
          };
    try {
        co_await showAssetControlRecords(this, asset, *history, _visibility(), onOpenAssetPage,
                                         onSessionError);
    } catch (...) {
        if (self)
            m_controller->dialogFailed();
        throw;
    }
    if (!self)
        co_return;
    // Reading the flag also resets it, so a refusal in this dialog cannot make the next records
    // dialog look refused. The refusal is then reported as a change, though nothing was saved.
    const bool refused = std::exchange(m_refusedRecords, false);
    co_await m_controller->dialogClosed(refused, std::nullopt);
}

QCoro::Task<void> AssetControlWorkspace::openSettings(AssetControlAction action)
{
    const auto &open = m_controller->inputs().onOpenWebSettings;
    if (!open || m_webOpening)
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    const quint64 session = m_controller->sessionGeneration();
    const AssetControlRepository *repository = m_controller->repository();
    // Both the session and the repository must be unchanged, since the follow-up works on the
    // structure the screen had when the settings were opened.
    const auto same = [self, session, repository] {
        return self && self->m_controller->sessionGeneration() == session
            && self->m_controller->repository() == repository;
    };
    // The flag blocks a second settings page and also openWeb until this one is done. Each change
    // of it is followed by a sync so that the controls can reflect it.
    m_webOpening = true;
    _sync();
    std::optional<QString> failure;
    try {
        co_await open(QUrl(action.path));
    } catch (const AppException &) {
        // The failure is only noted here and shown after the checks below, because the screen may
        // be gone by the time the wait ends.
        failure = QStringLiteral("Could not open asset settings. Try again.");
    }
    if (!self)
        co_return;
    if (!failure && same())
        co_await m_controller->followStructureChange();
    // The reload above is another wait, so the screen has to be checked again before its members
    // are used.
    if (!self)
        co_return;
    if (failure && same())
        showMessage(*failure);
    // This runs whether or not the session is still the same; otherwise a session change during
    // the wait would leave web pages blocked.
    m_webOpening = false;
    _sync();
}

void AssetControlWorkspace::openMap(const AssetControlAsset &asset)
{
    // The inputs' handlers may be unset, and the action then does nothing. The same holds for
    // history and pre-starts below.
    if (m_controller->inputs().onOpenMap)
        m_controller->inputs().onOpenMap(asset);
}

void AssetControlWorkspace::openHistory(const AssetControlAsset &asset)
{
    if (m_controller->inputs().onOpenHistory)
        m_controller->inputs().onOpenHistory(asset, std::nullopt);
}

void AssetControlWorkspace::openPrestart(const AssetControlAsset &asset)
{
    if (m_controller->inputs().onOpenPrestart)
        m_controller->inputs().onOpenPrestart(asset);
}

void AssetControlWorkspace::openWeb(const QString &path)
{
    const auto &open = m_controller->inputs().onOpenWebPath;
    if (!open || m_webOpening)
        return;
    open(path);
}

void AssetControlWorkspace::copyText(const QString &text, const QString &what)
{
    // The text is copied even where there is no messenger to confirm it. Only the first letter of
    // the description is raised, so "asset ID" gives "Copied Asset ID." with the rest kept as
    // written.
    QApplication::clipboard()->setText(text);
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(
            {QStringLiteral("Copied ") + what.left(1).toUpper() + what.mid(1) + QStringLiteral("."),
             {},
             {},
             2s});
}

void AssetControlWorkspace::showMessage(const QString &text)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar({text, {}, {}, 4s});
}

QCoro::Task<void> AssetControlWorkspace::openImmobilisation(AssetControlAsset asset)
{
    NativeAssetControlApi *client = m_controller->client();
    // Without a client there is no state to look up. The sheet opens only when a state is known
    // and it permits at least one of the two directions.
    const std::optional<LiveMapImmobilisation> state
        = client ? m_controller->immobilisation(asset.id) : std::nullopt;
    if (!state || !(state->canImmobilise() || state->canMobilise()))
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    const quint64 session = m_controller->sessionGeneration();
    const auto same
        = [self, session] { return self && self->m_controller->sessionGeneration() == session; };
    // The sheet can report a change while it is still open, so the controller is updated at once
    // rather than when the sheet closes. A report from an ended session is dropped.
    const std::function<void(const LiveMapImmobilisation &)> onChanged
        = [self, same](const LiveMapImmobilisation &changed) {
              if (same())
                  self->m_controller->setImmobilisation(changed);
          };
    const std::function<void()> onExpired = [self, same] {
        if (same())
            self->_sessionError(AssetControlException(kSignInAgain, {.sessionExpired = true}));
    };
    LiveMapApi &api = client->platform();
    LiveMapContext context;
    try {
        // The context is resolved before the sheet opens, and a failure here ends the operation
        // without a message.
        context = api.mapClientContext(asset.clientId);
    } catch (const AppException &) {
        co_return;
    }
    const LiveMapAsset live = liveSnapshot(asset);
    co_await showImmobilisationSheet(api, live, this, *state, onChanged, onExpired, context);
    // The detail is read again after the sheet closes, whether or not it reported a change,
    // provided the session is the same.
    if (same())
        co_await m_controller->refreshDetailQuietly();
}

QCoro::Task<void> AssetControlWorkspace::openShare(AssetControlAsset asset)
{
    NativeAssetControlApi *client = m_controller->client();
    if (!client)
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    const quint64 session = m_controller->sessionGeneration();
    const QString assetId = asset.id;
    // This is stricter than the session check alone: the share client is also told it is out of
    // date once another asset is selected or the controller is no longer active.
    const std::function<bool()> isCurrent = [self, session, assetId] {
        return self && self->m_controller->sessionGeneration() == session
            && self->m_controller->selectedId() == assetId && self->m_controller->active();
    };
    const LiveMapAsset live = liveSnapshot(asset);
    std::shared_ptr<NativeAssetShareApi> share;
    try {
        // Constructing the share client can refuse the asset or its context by throwing, which is
        // turned into a message before any sheet is shown.
        share = std::make_shared<NativeAssetShareApi>(client->platform(), live,
                                                      client->websiteUserId(), isCurrent);
    } catch (const LiveMapArgumentException &) {
        showMessage(QStringLiteral("Share links are not available for this asset here."));
        co_return;
    }
    // Expiry depends on the session only, not on the selected asset, because an ended session
    // matters whichever asset is now selected.
    const std::function<void()> onExpired = [self, session] {
        if (self && self->m_controller->sessionGeneration() == session)
            self->_sessionError(AssetControlException(kSignInAgain, {.sessionExpired = true}));
    };
    co_await showAssetShareSheet(this, live, share, onExpired);
}

QCoro::Task<void> AssetControlWorkspace::addBluetoothTag()
{
    NativeAssetControlApi *client = m_controller->client();
    if (!client || m_controller->dialogOpen())
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    const quint64 session = m_controller->sessionGeneration();
    BeaconEnrollmentInputs inputs {.api = client->beaconEnrollment()};
    const AssetControlScope &scope = m_controller->scope();
    // A new tag starts in the site or client the list shows. Any other scope leaves both fields
    // unset.
    if (scope.type == QLatin1String("site"))
        inputs.siteId = scope.id;
    else if (scope.type == QLatin1String("client"))
        inputs.clientId = scope.id;
    m_controller->dialogOpened();
    // The page covers the window and borrows this tab's client: it leaves
    // when the tab closes or the session that lent the client ends.
    auto *lease = new QObject(this);
    AssetControlEditorVisibilityNotifier *visibility = _visibility();
    visibility->addListener(lease, [lease, visibility] {
        if (visibility->value() == AssetControlEditorVisibility::closed)
            lease->deleteLater();
    });
    // The lease can disappear during the wait, either through the listener above or with the
    // screen that owns it. The guarded pointer then becomes null, and deleting null does nothing,
    // so the same cleanup line serves both outcomes.
    const QPointer<QObject> held(lease);
    std::optional<QJsonArray> enrolled;
    try {
        enrolled = co_await BeaconEnrollmentScreen::open(this, inputs, lease);
    } catch (...) {
        delete held.data();
        if (self)
            m_controller->dialogFailed();
        throw;
    }
    delete held.data();
    if (!self)
        co_return;
    // Leaving without a result, an empty list and a changed session all close the dialog as
    // unchanged, with no message.
    if (!enrolled || enrolled->isEmpty() || m_controller->sessionGeneration() != session) {
        co_await m_controller->dialogClosed(false);
        co_return;
    }
    // Several tags may have been enrolled, but the message and the asset id handed on come from
    // the first one.
    const QJsonObject first = enrolled->first().toObject();
    showMessage(first.value(QStringLiteral("pending_identity")).toBool()
                    ? QStringLiteral("Tag registered. Waiting for a matching tracker report.")
                    : QStringLiteral("Bluetooth tag linked to asset."));
    // The id may arrive as text or as a number: "42" and 42 both become "42". Any other type, or a
    // missing key, leaves no id, and the close still counts as a change.
    const QJsonValue id = first.value(QStringLiteral("asset_id"));
    std::optional<QString> assetId;
    if (id.isString())
        assetId = id.toString();
    else if (id.isDouble())
        assetId = QString::number(id.toInteger());
    co_await m_controller->dialogClosed(true, assetId);
}

QCoro::Task<void> AssetControlWorkspace::openRecordedPrestart(AssetControlAsset asset,
                                                              QString prestartId)
{
    NativeAssetControlApi *client = m_controller->client();
    if (!client || !m_controller->active())
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    const quint64 session = m_controller->sessionGeneration();
    // The client is compared as well as the session, because the tab request must come from the
    // same client that verified the session.
    const auto current = [self, session, client] {
        return self && self->m_controller->active()
            && self->m_controller->sessionGeneration() == session
            && self->m_controller->client() == client;
    };
    const NativePrestartTabsScope *tabs = NativePrestartTabsScope::maybeOf(this);
    std::exception_ptr failure;
    bool opened = false;
    try {
        // The session is confirmed before a tab is opened, so an expired one ends in the
        // controller's session handling rather than in a new tab.
        co_await client->verifySession();
        if (!current())
            co_return;
        // The reference is preferred and the name is used when it is empty. Control characters
        // become spaces before trimming, so a tab, "T-7" and a newline give "T-7". If nothing is
        // left, asset 12 is labelled "Asset #12". The label is cut to 512 UTF-16 units.
        QString label = asset.reference.isEmpty() ? asset.name : asset.reference;
        for (QChar &each : label)
            if (each.unicode() < 0x20 || each.unicode() == 0x7f)
                each = QLatin1Char(' ');
        label = label.trimmed();
        if (label.isEmpty())
            label = QStringLiteral("Asset #") + asset.id;
        const NativePrestartTabRequest request(prestartId, asset.id, asset.clientId,
                                               label.left(512));
        // No tabs scope around this widget and a scope that declines the request both leave opened
        // false, which leads to the advice below rather than to an error.
        opened = tabs && tabs->open(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (!failure) {
        if (!opened)
            showMessage(QStringLiteral("Open this asset in the native workspace to view its "
                                       "pre-start."));
        co_return;
    }
    // When the controller recognises the failure as a session error it has already handled it, so
    // the general message is left for the other failures.
    if (m_controller->sessionError(failure))
        co_return;
    showMessage(QStringLiteral("Could not open this pre-start. Try again."));
}

QCoro::Task<void> AssetControlWorkspace::analysisError(LiveMapException error)
{
    NativeAssetControlApi *client = m_controller->client();
    if (!client || !m_controller->active())
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    const quint64 session = m_controller->sessionGeneration();
    // The selection is noted before the wait, so that a refusal can later be tied to the asset
    // that was selected when it arrived.
    const std::optional<QString> selected = m_controller->selectedId();
    std::exception_ptr failure;
    try {
        co_await client->verifySession();
    } catch (...) {
        // The exception is kept and handled after the block, once it is known that the screen, the
        // activity and the session are unchanged.
        failure = std::current_exception();
    }
    if (!self || !m_controller->active() || m_controller->sessionGeneration() != session)
        co_return;
    // A failed verification takes the place of the panel's error: it goes to the controller and
    // the original error is not looked at further.
    if (failure) {
        m_controller->sessionError(failure);
        co_return;
    }
    // The panel's own error can still report expiry although the verification passed, and it ends
    // the session in the same way. Errors other than this and a 403, such as a 500, need nothing
    // more here.
    if (error.sessionExpired() || error.statusCode() == 401) {
        m_controller->sessionError(
            AssetControlException(QStringLiteral("Your session expired. Reopen Asset Control."),
                                  {.sessionExpired = true}));
        co_return;
    }
    // A refusal reloads the workspace and its rights, unless the user has
    // moved on to another asset meanwhile.
    if (error.statusCode() == 403 && m_controller->selectedId() == selected)
        co_await m_controller->initialize();
}
