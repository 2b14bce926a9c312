// The actions of hub hits that other screens hand the boot screen: the map's
// search runs a hit's "History" or "Pre-start" here, as the notifications
// hub runs its own, in the workspace of the account that chose it.
#include "app/boot/boot_screen.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/map_tab.h"
#include "app/native_hub/native_hub_action.h"
#include "app/prestart/link/prestart_link.h"
#include "app/workspace/webview_shell_state.h"
#include "toolkit/foundation/app_exception.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

QCoro::Task<> BootScreen::_openMapSearchAction(NativeHubAction action, QString label, int epoch)
{
    QPointer<BootScreen> self(this);
    if (_accountEpoch != epoch)
        co_return;
    QString failure;
    try {
        co_await _verifyMapAccountOf(self);
    } catch (const AppException &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) {
        if (self && self->_accountEpoch == epoch)
            self->_savedTabsMessage(failure);
        co_return;
    }
    if (!self || self->_accountEpoch != epoch)
        co_return;
    try {
        co_await self->_openNativeHubAction(std::move(action), std::move(label));
    } catch (const AppException &error) {
        failure = error.message();
    }
    if (!failure.isEmpty() && self && self->_accountEpoch == epoch)
        self->_savedTabsMessage(failure);
}

QCoro::Task<> BootScreen::_openNativeHubAction(NativeHubAction chosen, QString label,
                                               std::optional<QDateTime> time)
{
    // Wherever it was made, an action passes the same rules before it acts;
    // one that fails them throws their format error.
    const NativeHubAction action = NativeHubAction::fromJson(chosen.toJson());
    const QString origin = m_config.platformOrigin();
    const std::optional<QString> &assetId = action.assetId();
    switch (action.kind()) {
    case NativeHubAction::Kind::map: {
        NativeMapTabRequest request;
        request.assetId = assetId;
        request.clientId = action.clientId();
        if (assetId)
            request.assetLabel = label;
        co_await _openNativeMapRequest(std::move(request));
        co_return;
    }
    case NativeHubAction::Kind::history: {
        if (!assetId)
            co_return;
        _noteUserNavigation();
        const QPointer<WebviewShellState> state = co_await _showWorkspace();
        if (!state)
            co_return;
        try {
            openNativeHistoryTab(
                *state,
                NativeHistoryTabRequest(*assetId, label, action.clientId(),
                                        time ? time->toLocalTime().date() : QDate::currentDate()));
        } catch (const AppException &error) {
            _savedTabsMessage(error.message());
        }
        co_return;
    }
    case NativeHubAction::Kind::prestart: {
        if (!assetId)
            co_return;
        QPointer<BootScreen> self(this);
        bool numeric = false;
        const qint64 id = assetId->toLongLong(&numeric);
        if (numeric && id > 0) {
            PrestartLink link;
            link.assetId = id;
            const bool opened = co_await _openNativePrestart(link);
            if (!self || opened)
                co_return;
        }
        // Not a pre-start this device can run: the platform's page takes the
        // asset.
        QUrl page(origin + u"/pre-start-perform/"_s);
        QUrlQuery query;
        query.addQueryItem(u"asset_id"_s, *assetId);
        page.setQuery(query);
        _openWebWorkspace(page);
        co_return;
    }
    case NativeHubAction::Kind::web:
        if (const std::optional<QString> &path = action.path())
            _openWebWorkspace(QUrl(origin).resolved(QUrl(*path)));
        co_return;
    }
}
