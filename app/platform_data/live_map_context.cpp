/*
 * Derives contexts by changing a copy, and announces an abort through a trigger that remembers it
 * has fired.
 */
#include "app/platform_data/live_map_context.h"

void LiveMapAbortTrigger::abort()
{
    if (m_aborted)
        return;
    // Set before the signal, so a slot that asks isAborted() sees true and one that calls abort()
    // again returns at once.
    m_aborted = true;
    Q_EMIT aborted();
}

LiveMapContext LiveMapContext::withAbortTrigger(std::shared_ptr<LiveMapAbortTrigger> trigger) const
{
    LiveMapContext derived = *this;
    derived.m_abortTrigger = std::move(trigger);
    return derived;
}

std::optional<std::optional<QString>> LiveMapContext::mapClient(quint64 scopeKey) const
{
    for (const auto &[key, clientId] : m_mapClients) {
        if (key == scopeKey)
            return clientId;
    }
    return std::nullopt;
}

LiveMapContext LiveMapContext::withMapClient(quint64 scopeKey,
                                             std::optional<QString> clientId) const
{
    LiveMapContext derived = *this;
    // Removing the old entry first keeps one per key, so mapClient() may stop at its first match.
    derived.m_mapClients.removeIf(
        [scopeKey](const auto &entry) { return entry.first == scopeKey; });
    derived.m_mapClients.append({scopeKey, std::move(clientId)});
    return derived;
}
