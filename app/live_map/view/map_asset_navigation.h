#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QList>
#include <QString>

#include <optional>

// Stepping through the visible fleet from the asset whose details are open:
// where it stands, which steps are offered and where each leads. An asset
// outside the list (filtered out) steps to the last asset backwards and to
// the first forwards; nothing steps past either end.
class MapAssetNavigation
{
public:
    static constexpr int kMinHeaderWidth = 112;

    MapAssetNavigation(const QList<LiveMapAsset> &visible, const std::optional<QString> &assetId);

    // -1 when the asset is not in the list.
    qsizetype index() const { return m_index; }
    qsizetype count() const { return m_count; }
    bool inList() const { return m_index >= 0 && m_index < m_count; }
    bool canPrevious() const;
    bool canNext() const;
    // The list index a step of `delta` (-1 or +1) selects, or none.
    std::optional<qsizetype> target(int delta) const;

    // "3 / 12", or "– / 12" outside the list.
    QString counterText() const;
    // "3 of 12 assets", or "Outside current filters".
    QString label() const;
    // The header slot's width for a counter of `counterTextWidth` pixels.
    static int preferredHeaderWidth(double counterTextWidth);

private:
    qsizetype m_index = -1;
    qsizetype m_count = 0;
};
