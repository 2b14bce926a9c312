#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// An asset's statistics as the platform renders them for its web pages,
// read into a small model without a web view. Parsing never fails: markup
// that is not understood is left out.

enum class StatTone {
    neutral,
    ok,
    warn,
    info,
    danger,
};

struct AssetStatTileRef
{
    // Lower-case letters and "_", 1 to 40.
    QString key;
    QString title;

    friend bool operator==(const AssetStatTileRef &, const AssetStatTileRef &) = default;
};

struct StatKpi
{
    QString value;
    QString label;
    StatTone tone = StatTone::neutral;
    // The value is words rather than a figure.
    bool textual = false;
    std::optional<QString> title;
};

struct StatKpis
{
    QList<StatKpi> kpis;
};

struct StatHero
{
    QString value;
    QString label;
    StatTone tone = StatTone::neutral;
};

struct StatBarRow
{
    QString label;
    QString count;
    // 0 to 1.
    double fraction = 0;
    StatTone tone = StatTone::neutral;
    std::optional<QColor> colour;
};

struct StatBar
{
    QList<QPair<StatTone, double>> segments;
};

struct StatTableRow
{
    QStringList cells;
    StatTone tone = StatTone::neutral;
};

struct StatTable
{
    QStringList headers;
    QList<StatTableRow> rows;
};

struct StatEmpty
{
    QString text;
};

struct StatLoading
{
    QString text;
};

struct StatSpeedLimit
{
    QString value;
    std::optional<QString> note;
    // The limit comes from a rule (its note has a title).
    bool fromRule = false;
};

struct StatWindowSelect
{
    // (value, label), not empty.
    QList<QPair<QString, QString>> options;
    QString window;
};

// A statistics report by e-mail: the form's path (the driver-behaviour or
// speeding report) and values.
struct AssetStatEmail
{
    QString path;
    QList<QPair<QString, QString>> values;
};

struct StatChip
{
    QString label;
    StatTone tone = StatTone::neutral;
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    // A site-relative path.
    std::optional<QString> href;
};

struct StatNote
{
    QString text;
    std::optional<QString> href;
};

using StatFootItem = std::variant<StatWindowSelect, AssetStatEmail, StatChip, StatNote>;

struct StatFoot
{
    QList<StatFootItem> items;
};

using StatBlock = std::variant<StatKpis, StatHero, StatBarRow, StatBar, StatTable, StatEmpty,
                               StatLoading, StatSpeedLimit, StatFoot>;

struct AssetStatTile
{
    QList<StatBlock> blocks;
    // The platform is still preparing the tile: load it again with these.
    std::optional<QList<QPair<QString, QString>>> followUpOptions;

    std::optional<StatSpeedLimit> speedLimit() const;
    std::optional<StatWindowSelect> window() const;
};

QList<AssetStatTileRef> parseAssetStatTiles(const QString &html);
AssetStatTile parseAssetStatTile(const QString &html);
// The options the platform takes, in order: "window", "from", "to",
// "limit" (1 to 999), "limit_source" ("rule") and "refresh" ("1").
QList<QPair<QString, QString>> assetStatsOptions(const QList<QPair<QString, QString>> &parameters);

// The readers behind the parser, for its tests.
namespace AssetStatsMarkup {
// 0 to 1 from a percentage ("55.5%"); 0 for what does not read.
double percent(const QString &text);
// "#rgb" or "#rrggbb".
std::optional<QColor> colour(const QString &text);
// A path that starts with one "/", without scheme or authority.
std::optional<QString> href(const std::optional<QString> &attribute);
} // namespace AssetStatsMarkup
