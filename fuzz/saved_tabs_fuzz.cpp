// Saved tabs and the native tab requests they carry, and the platform links
// that start a native pre-start. The first line is a link; the rest is a
// saved tab, also read as each kind's request. What reads back writes the
// same JSON again.

#include "app/asset_control/asset_control_tab.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/map_tab.h"
#include "app/maintenance/maintenance_tab.h"
#include "app/prestart/link/prestart_link.h"
#include "app/prestart/prestart_tab.h"
#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/workspace/workspace_exception.h"
#include "app/workspace/workspace_tab_snapshot.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

namespace {

const QString kHost = QStringLiteral("fleet.example");

template<class Request> void readRequest(const QJsonObject &json)
{
    try {
        const QJsonObject written = Request::fromJson(json).toJson();
        FUZZ_CHECK(Request::fromJson(written).toJson() == written);
    } catch (const WorkspaceFormatException &) {
    } catch (const WorkspaceArgumentException &) { }
}

void readSnapshot(const QJsonObject &json)
{
    const QUrl origin(QStringLiteral("https://") + kHost);
    try {
        const WorkspaceTabSnapshot snapshot = WorkspaceTabSnapshot::fromJson(json, origin);
        // Compared in the saved form: an address read back may keep the
        // same characters escaped ("#" in a fragment as "%23"), which QUrl
        // does not count as equal.
        const QJsonObject saved = snapshot.toJson();
        FUZZ_CHECK(WorkspaceTabSnapshot::fromJson(saved, origin).toJson() == saved);
        if (snapshot.page)
            FUZZ_CHECK(isSaveableTabUrl(snapshot.page->url, origin));
    } catch (const WorkspaceFormatException &) {
    } catch (const WorkspaceArgumentException &) { }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QUrl link(input.takeTextLine());
    if (const auto prestart = PrestartLink::fromUri(link, kHost))
        FUZZ_CHECK(prestart->prestartId || prestart->assetId);

    const QJsonObject json = QJsonDocument::fromJson(input.rest()).object();
    readSnapshot(json);
    readRequest<NativeMapTabRequest>(json);
    readRequest<NativeHistoryTabRequest>(json);
    readRequest<NativePrestartTabRequest>(json);
    readRequest<NativeMaintenanceTabRequest>(json);
    readRequest<NativeAssetControlTabRequest>(json);
    return 0;
}
