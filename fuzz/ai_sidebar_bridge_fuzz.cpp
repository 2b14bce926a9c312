// State messages of the AI sidebar's page script, as the page bridge
// delivers them (JSON turned into variants). Whatever arrives, the snapshot
// keeps its limits, and a message of its own fields reads back the same.

#include "app/ai_sidebar/ai_sidebar_bridge_snapshot.h"
#include "app/ai_sidebar/ai_sidebar_preferences.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QVariant message = QJsonDocument::fromJson(input.rest()).toVariant();
    const AiSidebarBridgeSnapshot snapshot = AiSidebarBridgeSnapshot::fromMessage(message);
    FUZZ_CHECK(snapshot.agent.size() <= AiSidebarBridgeSnapshot::kMaxAgent);
    FUZZ_CHECK(snapshot.documentId.size() <= AiSidebarBridgeSnapshot::kMaxDocumentId);
    FUZZ_CHECK(snapshot.url.size() <= AiSidebarBridgeSnapshot::kMaxUrl);
    if (snapshot.savedWidth)
        FUZZ_CHECK(*snapshot.savedWidth >= AiSidebarPreferences::kMinWidth
                   && *snapshot.savedWidth <= AiSidebarPreferences::kMaxWidth);
    if (snapshot.documentId.isEmpty()) {
        FUZZ_CHECK(snapshot == AiSidebarBridgeSnapshot());
        return 0;
    }
    QVariantMap again {{QStringLiteral("version"), 1},
                       {QStringLiteral("documentId"), snapshot.documentId},
                       {QStringLiteral("url"), snapshot.url},
                       {QStringLiteral("ready"), snapshot.ready},
                       {QStringLiteral("available"), snapshot.available},
                       {QStringLiteral("open"), snapshot.open},
                       {QStringLiteral("docked"), snapshot.docked},
                       {QStringLiteral("reviewExpanded"), snapshot.reviewExpanded},
                       {QStringLiteral("agent"), snapshot.agent}};
    if (snapshot.savedWidth)
        again.insert(QStringLiteral("savedWidth"), *snapshot.savedWidth);
    FUZZ_CHECK(AiSidebarBridgeSnapshot::fromMessage(again) == snapshot);
    return 0;
}
