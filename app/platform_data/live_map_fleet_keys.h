#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <string_view>

namespace detail {

// Where each key of a fleet reply first stood. Platforms list assets by
// ascending numeric id, and while they do no key can repeat an earlier one:
// only a reply that leaves that order pays for an index of its keys.
class LiveMapFleetKeys
{
public:
    // Where the asset of `key` (unescaped UTF-8) goes among `assets`, the
    // assets of the keys before it: its earlier place, or the end.
    qsizetype positionOf(std::string_view key, const QList<LiveMapAsset> &assets);

private:
    // The key as a number when it is one written without leading zeros or
    // anything else, so that equal numbers are equal keys.
    static std::optional<quint64> canonicalNumber(std::string_view key);

    quint64 m_last = 0;
    QHash<QString, qsizetype> m_index;
};

} // namespace detail
