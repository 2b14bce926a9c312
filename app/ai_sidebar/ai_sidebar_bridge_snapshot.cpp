#include "app/ai_sidebar/ai_sidebar_bridge_snapshot.h"

#include "app/ai_sidebar/ai_sidebar_preferences.h"

#include <QHashFunctions>
#include <QVariantMap>

#include <cmath>

namespace {

bool isExactlyTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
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
    if (!isNumber(version) || version.toDouble() != 1)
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
    if (isNumber(width) && std::isfinite(width.toDouble()))
        snapshot.savedWidth = AiSidebarPreferences::clampWidth(width.toDouble());
    const QVariant agent = map.value(QStringLiteral("agent"));
    if (agent.typeId() == QMetaType::QString)
        snapshot.agent = agent.toString().trimmed().left(kMaxAgent);
    return snapshot;
}

size_t qHash(const AiSidebarBridgeSnapshot &snapshot, size_t seed) noexcept
{
    return qHashMulti(seed, snapshot.ready, snapshot.available, snapshot.open, snapshot.docked,
                      snapshot.savedWidth.value_or(-1), snapshot.reviewExpanded, snapshot.agent,
                      snapshot.documentId, snapshot.url);
}
