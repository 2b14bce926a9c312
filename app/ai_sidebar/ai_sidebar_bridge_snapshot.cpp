#include "app/ai_sidebar/ai_sidebar_bridge_snapshot.h"

#include "app/ai_sidebar/ai_sidebar_preferences.h"
#include "toolkit/engine/message_codec.h"

#include <QHashFunctions>
#include <QVariantMap>

#include <cmath>

namespace {

bool isExactlyTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// Text that is not blank and at most `limit` characters long.
std::optional<QString> boundedText(const QVariant &value, int limit)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.trimmed().isEmpty() || text.size() > limit)
        return std::nullopt;
    return text;
}

} // namespace

AiSidebarBridgeSnapshot AiSidebarBridgeSnapshot::fromMessage(const QVariant &message)
{
    if (message.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = message.toMap();
    if (map.size() > kMaxEntries)
        return {};
    const QVariant version = map.value(QStringLiteral("version"));
    if (!MessageCodec::isNumber(version) || version.toDouble() != 1)
        return {};
    const std::optional<QString> documentId
        = boundedText(map.value(QStringLiteral("documentId")), kMaxDocumentId);
    const std::optional<QString> url = boundedText(map.value(QStringLiteral("url")), kMaxUrl);
    if (!documentId || !url)
        return {};

    AiSidebarBridgeSnapshot snapshot;
    snapshot.documentId = *documentId;
    snapshot.url = *url;
    snapshot.ready = isExactlyTrue(map.value(QStringLiteral("ready")));
    snapshot.available = isExactlyTrue(map.value(QStringLiteral("available")));
    snapshot.open = isExactlyTrue(map.value(QStringLiteral("open")));
    snapshot.docked = isExactlyTrue(map.value(QStringLiteral("docked")));
    snapshot.reviewExpanded = isExactlyTrue(map.value(QStringLiteral("reviewExpanded")));
    const QVariant width = map.value(QStringLiteral("savedWidth"));
    if (MessageCodec::isNumber(width) && std::isfinite(width.toDouble()))
        snapshot.savedWidth = AiSidebarPreferences::clampWidth(width.toDouble());
    const QVariant agent = map.value(QStringLiteral("agent"));
    // Trimmed again after the cut, so that the snapshot's own agent reads
    // back as it is.
    if (agent.typeId() == QMetaType::QString)
        snapshot.agent = agent.toString().trimmed().left(kMaxAgent).trimmed();
    return snapshot;
}

size_t qHash(const AiSidebarBridgeSnapshot &snapshot, size_t seed) noexcept
{
    return qHashMulti(seed, snapshot.ready, snapshot.available, snapshot.open, snapshot.docked,
                      snapshot.savedWidth.value_or(-1), snapshot.reviewExpanded, snapshot.agent,
                      snapshot.documentId, snapshot.url);
}
