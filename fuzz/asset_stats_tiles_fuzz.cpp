// The platform's statistics pages of an asset: the tile list and one
// tile's content. Markup never breaks the parser, and what it keeps obeys
// its rules: tile keys, fractions, links and the follow-up options.

#include "app/asset_control/records/asset_stats_tiles.h"
#include "fuzz/fuzz_input.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString html = input.restText();
    static const QRegularExpression key(QStringLiteral("^[a-z_]{1,40}$"));
    for (const AssetStatTileRef &tile : parseAssetStatTiles(html))
        FUZZ_CHECK(key.match(tile.key).hasMatch());
    const AssetStatTile tile = parseAssetStatTile(html);
    for (const StatBlock &block : tile.blocks) {
        if (const auto *row = std::get_if<StatBarRow>(&block))
            FUZZ_CHECK(row->fraction >= 0 && row->fraction <= 1);
        if (const auto *foot = std::get_if<StatFoot>(&block)) {
            FUZZ_CHECK(!foot->items.isEmpty());
            for (const StatFootItem &item : foot->items) {
                if (const auto *chip = std::get_if<StatChip>(&item))
                    FUZZ_CHECK(!chip->href || chip->href->startsWith(u'/'));
            }
        }
    }
    if (tile.followUpOptions)
        FUZZ_CHECK(assetStatsOptions(*tile.followUpOptions) == *tile.followUpOptions);
    return 0;
}
