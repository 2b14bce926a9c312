// The workspace recovery file as read back for its account, with the native
// tab requests of this build: whatever reads is written again, and what is
// written reads back to the same text.

#include "app/asset_control/asset_control_tab.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/map_tab.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/prestart/prestart_tab.h"
#include "app/storage/account_scope.h"
#include "app/workspace/recovery/workspace_session_document.h"
#include "app/workspace/workspace_exception.h"
#include "fuzz/fuzz_input.h"

namespace {

AccountScope fuzzAccount()
{
    const QUrl origin(QStringLiteral("https://fleet.example"));
    return *AccountScope::make(origin, 7, origin);
}

// Whether `kind` is the kind of `Request`, whose reader then takes the
// request; a map tab may go without one.
template<class Request> bool readAs(const QString &kind, const QJsonValue &request)
{
    if (kind != QLatin1String(Request::kind))
        return false;
    const bool optional = kind == QLatin1String(NativeMapTabRequest::kind);
    if (!optional || !(request.isUndefined() || request.isNull()))
        Request::fromJson(workspaceObject(request));
    return true;
}

void readNativeRequest(const QString &kind, const QJsonValue &request)
{
    if (!readAs<NativeMapTabRequest>(kind, request)
        && !readAs<NativeHistoryTabRequest>(kind, request)
        && !readAs<NativePrestartTabRequest>(kind, request)
        && !readAs<NativeMaintenanceTabRequest>(kind, request)
        && !readAs<NativeAssetControlTabRequest>(kind, request))
        throw unknownWorkspaceTabKind();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const AccountScope account = fuzzAccount();
    const FuzzInput input(data, size);
    try {
        const WorkspaceSessionSnapshot snapshot
            = WorkspaceSessionDocument::decode(input.rest(), account, readNativeRequest);
        FUZZ_CHECK(snapshot.tabCount() <= WorkspaceSessionSnapshot::maxTabs);
        const QByteArray written
            = WorkspaceSessionDocument::encode(account, snapshot, readNativeRequest);
        const WorkspaceSessionSnapshot again
            = WorkspaceSessionDocument::decode(written, account, readNativeRequest);
        FUZZ_CHECK(WorkspaceSessionDocument::encode(account, again, readNativeRequest) == written);
    } catch (const WorkspaceFormatException &) {
    } catch (const WorkspaceArgumentException &) { }
    return 0;
}
