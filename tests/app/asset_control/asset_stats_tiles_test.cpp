/*
 * Parses fragments of tile markup and checks the typed blocks that come out: heroes, KPIs, bars,
 * tables and feet. Each fragment mixes usable elements with ones that must be dropped or clamped,
 * so the expected sizes and positions matter as much as the values. Listing the tiles, reading one
 * tile and filtering the options are tested separately. only() picks a block by type and position
 * from the parsed tile.
 */
#include "app/asset_control/records/asset_stats_tiles.h"

#include <gtest/gtest.h>

namespace {

// Returns a reference into the tile, so the tile has to outlive it. A block of another kind
// throws, which fails the test with a message instead of reading through a null pointer.
template<class Block> const Block &only(const AssetStatTile &tile, qsizetype index = 0)
{
    const Block *block = std::get_if<Block>(&tile.blocks.at(index));
    if (!block)
        throw std::runtime_error("another kind of block");
    return *block;
}

TEST(AssetStatTiles, ListsEachKeyOnceWithItsFirstTitle)
{
    // The second "speeding" tile is dropped along with its title, since the first one wins. The
    // keys "Speeding" and "speeding2" are not listed at all. The fuel tile's outer element is
    // never closed, and it is read all the same.
    const QList<AssetStatTileRef> tiles = parseAssetStatTiles(QStringLiteral(
        R"html(<div class="ac2-stat-tile" data-tile="speeding"><div class="ac2-stat-tile__head"> Speeding
           events </div></div>
           <div class="ac2-stat-tile" data-tile="speeding"><div class="ac2-stat-tile__head">Again</div></div>
           <div class="ac2-stat-tile" data-tile="Speeding">x</div>
           <div class="ac2-stat-tile" data-tile="speeding2">x</div>
           <div class="ac2-stat-tile" data-tile="fuel">Fuel use</div>)html"));
    QStringList keys;
    QStringList titles;
    for (const AssetStatTileRef &tile : tiles) {
        keys.append(tile.key);
        titles.append(tile.title);
    }
    EXPECT_EQ(keys, (QStringList {u"speeding"_qs, u"fuel"_qs}));
    // A line break of the markup's own text stays a line break.
    EXPECT_EQ(titles, (QStringList {u"Speeding\nevents"_qs, u"Fuel use"_qs}));
}

TEST(AssetStatTiles, ReadsHeroesKpisBarsAndTables)
{
    // The hero's label holds a script, whose text must not appear, and a br, which becomes a line
    // break. The four elements at the top level give four blocks in document order.
    const AssetStatTile tile = parseAssetStatTile(QStringLiteral(
        R"html(<div class="ac2-tile-hero ac2-tile-hero--ok"><div class="ac2-tile-hero__num">42</div>
             <div class="ac2-tile-hero__lbl">Trips<br>today<script>x()</script></div></div>
           <div class="ac2-tile-kpis"><div class="ac2-tile-kpi ac2-tile-kpi--big ac2-tile-kpi--warning" title="Now">
             <span class="ac2-tile-kpi__num ac2-tile-kpi__num--text">Idle</span><span class="ac2-tile-kpi__lbl">State</span></div></div>
           <div class="ac2-tile-bar"><i class="ac2-tile-bar__seg" style="width: 55.5%"></i><i class="ac2-tile-bar__seg" style="width:150%"></i>
             <i class="ac2-tile-bar__seg" style="width: -3%"></i><i class="ac2-tile-bar__seg" style="width: wide"></i></div>
           <table><thead><tr><th>When</th><th class="ac2-spd-col--map">Map</th></tr></thead>
             <tbody><tr class="ac2-tile-table__row--s1"><td>Mon</td><td class="ac2-spd-col--map">x</td></tr>
                    <tr class="ac2-tile-table__row--s3"><td>Tue</td><td class="ac2-spd-col--map">x</td></tr></tbody></table>)html"));
    ASSERT_EQ(tile.blocks.size(), 4);
    const StatHero &hero = only<StatHero>(tile, 0);
    EXPECT_EQ(hero.value, u"42");
    EXPECT_EQ(hero.label, u"Trips\ntoday");
    EXPECT_EQ(hero.tone, StatTone::ok);
    const StatKpi &kpi = only<StatKpis>(tile, 1).kpis.at(0);
    EXPECT_EQ(kpi.tone, StatTone::warn);
    EXPECT_TRUE(kpi.textual);
    EXPECT_EQ(kpi.title, u"Now"_qs);
    QList<double> fractions;
    for (const auto &[tone, fraction] : only<StatBar>(tile, 2).segments)
        fractions.append(fraction);
    // Widths become fractions held between 0 and 1: 55.5% gives 0.555, 150% is cut to 1, -3% is
    // raised to 0, and a width that is no number counts as 0. A bad segment keeps its place
    // instead of vanishing.
    EXPECT_EQ(fractions, (QList<double> {0.555, 1, 0, 0}));
    const StatTable &table = only<StatTable>(tile, 3);
    // The map column is left out of the header and of each row alike, so that cells and headers
    // still line up.
    EXPECT_EQ(table.headers, QStringList {u"When"_qs});
    EXPECT_EQ(table.rows.at(0).cells, QStringList {u"Mon"_qs});
    EXPECT_EQ(table.rows.at(0).tone, StatTone::danger);
    EXPECT_EQ(table.rows.at(1).tone, StatTone::ok);
}

TEST(AssetStatTiles, ReadsTheFootAndTheFollowUp)
{
    // The first element only supplies follow-up options: window and refresh are kept, while tile
    // and x are not. The element with another hx-get address gives no block, not even for the
    // empty-tile text inside it.
    const AssetStatTile tile = parseAssetStatTile(QStringLiteral(
        R"html(<div hx-get="/asset-control-2/assets/stats/tile/?tile=fuel&window=7d&refresh=1&x=1"></div>
           <div hx-get="/elsewhere/"><div class="ac2-tile-empty">hidden</div></div>
           <div class="ac2-tile-foot">
             <select><option value="7d" selected>7 days</option><option value="30d">30 days</option><option value="a b">no</option></select>
             <button hx-post="/asset-control-2/assets/stats/speeding-email/" hx-vals='{"window":"7d","n":1}'>Mail</button>
             <button hx-post="/asset-control-2/assets/stats/driver-behaviour-email/" hx-vals='not json'>Mail</button>
             <button hx-post="/asset-control-2/assets/stats/driver-behaviour-email/" hx-vals='[1]'>Mail</button>
             <a class="ac2-chip ac2-chip--danger" style="background: #abc; color: rgb(1,2,3)" href="//evil/">A</a>
             <a class="ac2-chip" href="https://evil/">B</a>
             <a class="ac2-chip" href="/asset-control-2/?asset_id=5">C</a>
             <span class="ac2-dbx-status">skipped</span>
           </div>
           <div class="ac2-tile-foot"><span class="ac2-spd-showall">x</span></div>)html"));
    EXPECT_EQ(
        tile.followUpOptions,
        (QList<QPair<QString, QString>> {{u"window"_qs, u"7d"_qs}, {u"refresh"_qs, u"1"_qs}}));
    ASSERT_EQ(tile.blocks.size(), 1) << "a foot of skipped children gives nothing";
    const StatFoot &foot = only<StatFoot>(tile);
    // The first foot has one select, three buttons and three links, yet six items result. The
    // button whose hx-vals cannot be parsed is dropped, while the one holding an array stays
    // without values. The status text is skipped.
    ASSERT_EQ(foot.items.size(), 6);
    const auto &window = std::get<StatWindowSelect>(foot.items[0]);
    // The option "a b" is not a usable window value, which leaves two of the three.
    EXPECT_EQ(window.options.size(), 2);
    EXPECT_EQ(window.window, u"7d");
    // The tile finds the select inside its foot by itself and reports the same selection.
    EXPECT_EQ(tile.window()->window, u"7d");
    const auto &mail = std::get<AssetStatEmail>(foot.items[1]);
    EXPECT_EQ(mail.path, u"/asset-control-2/assets/stats/speeding-email/");
    // Only the string value is taken over; the number under "n" is left out.
    EXPECT_EQ(mail.values, (QList<QPair<QString, QString>> {{u"window"_qs, u"7d"_qs}}));
    EXPECT_TRUE(std::get<AssetStatEmail>(foot.items[2]).values.isEmpty())
        << "an array gives no values";
    const auto &chip = std::get<StatChip>(foot.items[3]);
    EXPECT_EQ(chip.tone, StatTone::danger);
    // Each digit of the short form is doubled, so #abc means aa, bb, cc. The text colour is
    // written as rgb(), which is not read, and so stays unset.
    EXPECT_EQ(chip.background, QColor(0xaa, 0xbb, 0xcc));
    EXPECT_FALSE(chip.foreground);
    // A link starting with two slashes would lead to another host, as would a full https address.
    // Both chips are kept but lose their link; only the path on the platform itself survives.
    EXPECT_FALSE(chip.href);
    EXPECT_FALSE(std::get<StatChip>(foot.items[4]).href);
    EXPECT_EQ(std::get<StatChip>(foot.items[5]).href, u"/asset-control-2/?asset_id=5"_qs);
}

TEST(AssetStatTiles, KeepsOnlyTheOptionsThePlatformTakes)
{
    // Options are judged by name and value: of the three limits only 80 remains, "site" is no
    // accepted limit source, a date needs two-digit months and days, and "tile" is not an option.
    // Those kept stay in their original order.
    const QList<QPair<QString, QString>> kept = assetStatsOptions({
        {u"window"_qs, u"30d"_qs},
        {u"limit"_qs, u"80"_qs},
        {u"limit"_qs, u"080"_qs},
        {u"limit"_qs, u"1000"_qs},
        {u"limit_source"_qs, u"site"_qs},
        {u"limit_source"_qs, u"rule"_qs},
        {u"from"_qs, u"2024-01-01"_qs},
        {u"to"_qs, u"2024-1-1"_qs},
        {u"tile"_qs, u"fuel"_qs},
    });
    EXPECT_EQ(kept,
              (QList<QPair<QString, QString>> {{u"window"_qs, u"30d"_qs},
                                               {u"limit"_qs, u"80"_qs},
                                               {u"limit_source"_qs, u"rule"_qs},
                                               {u"from"_qs, u"2024-01-01"_qs}}));
    EXPECT_EQ(AssetStatsMarkup::colour(u"#abc"_qs), AssetStatsMarkup::colour(u"#aabbcc"_qs));
    // The hash sign is required, four digits are no accepted length, and the functional notation
    // is not read.
    for (const QString &bad : {u"abc"_qs, u"#abcd"_qs, u"rgb(1,2,3)"_qs})
        EXPECT_FALSE(AssetStatsMarkup::colour(bad));
}

} // namespace
