/*
 * Places keys without hashing while they arrive as ascending plain numbers. The first key to break
 * that order makes positionOf() index the assets so far, and later keys all go through that index.
 */
#include "app/platform_data/live_map_fleet_keys.h"

namespace detail {

qsizetype LiveMapFleetKeys::positionOf(std::string_view key, const QList<LiveMapAsset> &assets)
{
    if (m_index.isEmpty()) {
        const std::optional<quint64> number = canonicalNumber(key);
        if (number && (assets.isEmpty() || *number > m_last)) {
            m_last = *number;
            return assets.size();
        }
        m_index.reserve(assets.size() * 2 + 16);
        for (qsizetype i = 0; i < assets.size(); ++i)
            m_index.insert(assets[i].id(), i);
    }
    const QString id = QString::fromUtf8(key.data(), qsizetype(key.size()));
    const auto found = m_index.constFind(id);
    if (found != m_index.cend())
        return *found;
    m_index.insert(id, assets.size());
    return assets.size();
}

std::optional<quint64> LiveMapFleetKeys::canonicalNumber(std::string_view key)
{
    // Eighteen digits stay below 10^18, so the sum below cannot overflow 64 bits. "0" is a number
    // here, but "007" is not.
    if (key.empty() || key.size() > 18 || (key.front() == '0' && key.size() > 1))
        return std::nullopt;
    quint64 number = 0;
    for (const char c : key) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + quint64(c - '0');
    }
    return number;
}

} // namespace detail
