/*
 * Reads the HTML of statistics tiles into the value types of the header. One entry point lists the
 * tiles on a page; the other walks one tile's elements depth first, appends a block at an element
 * it recognises and goes no deeper there. The small readers before the walker turn an element or
 * attribute into a value and give empty, neutral or none where nothing fits. Colours, links, post
 * targets and request options must pass a pattern or path check before they enter the model.
 */
#include "app/asset_control/records/asset_stats_tiles.h"

#include "toolkit/html/html_document.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace {

const QString kTilePath = QStringLiteral("/asset-control-2/assets/stats/tile/");

// Cleans each line by itself, because simplified() on the whole text would also turn the line
// breaks into spaces. Lines left empty are dropped: " A  b \n\n c " becomes "A b\nc".
QString textOf(const HtmlElement &element)
{
    const QString text = element.renderedText();
    // Most cells hold one line: nothing to split or join.
    if (!text.contains(u'\n'))
        return text.simplified();
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString clean = line.simplified();
        if (!clean.isEmpty())
            lines.append(clean);
    }
    return lines.join(u'\n');
}

QString textOf(const HtmlElement &element, QStringView selector)
{
    return textOf(element.querySelector(selector));
}

// The element's class names, split on ASCII whitespace as the class list
// is; by hand, since a tile asks this of every element many times.
QStringList classesOf(const HtmlElement &element)
{
    const std::optional<QString> value = element.attribute(u"class");
    QStringList names;
    if (!value)
        return names;
    const QStringView text(*value);
    qsizetype start = -1;
    // Runs one step past the end, so that the end counts as a blank and closes the last name; the
    // size test comes first and keeps text[at] in range. In "a  bc" the names close at 1 and 5,
    // and the second blank adds nothing.
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const bool blank = at == text.size() || text[at] == u' ' || text[at] == u'\t'
            || text[at] == u'\n' || text[at] == u'\f' || text[at] == u'\r';
        if (!blank && start < 0)
            start = at;
        if (blank && start >= 0) {
            names.append(text.sliced(start, at - start).toString());
            start = -1;
        }
    }
    return names;
}

// Looks for a modifier class of `base`: with base "ac2-tile-kpi", the class
// "ac2-tile-kpi--warning" leaves "warning" and gives warn. The first modifier it knows wins; an
// unknown one is passed over and the search goes on, so neutral means that none was known.
StatTone toneOf(const HtmlElement &element, const QString &base)
{
    const QString prefix = base + QStringLiteral("--");
    for (const QString &name : classesOf(element)) {
        if (!name.startsWith(prefix))
            continue;
        const QStringView rest = QStringView(name).mid(prefix.size());
        if (rest == u"ok" || rest == u"success")
            return StatTone::ok;
        if (rest == u"warn" || rest == u"warning")
            return StatTone::warn;
        if (rest == u"info" || rest == u"primary")
            return StatTone::info;
        if (rest == u"danger")
            return StatTone::danger;
    }
    return StatTone::neutral;
}

// Reads an inline style into lower-case property names and trimmed values: "Width: 40%;
// color:#fff" gives width "40%" and color "#fff". A repeated property keeps its last value. A null
// element gives an empty table, so barRow() can look up values without a segment.
QHash<QString, QString> styleOf(const HtmlElement &element)
{
    QHash<QString, QString> style;
    if (element.isNull())
        return style;
    for (const QString &part : element.attribute(u"style").value_or(QString()).split(u';')) {
        const qsizetype colon = part.indexOf(u':');
        if (colon <= 0)
            continue;
        style.insert(part.left(colon).trimmed().toLower(), part.mid(colon + 1).trimmed());
    }
    return style;
}

bool hasClass(const HtmlElement &element, QStringView name)
{
    return classesOf(element).contains(name);
}

// The query of an attribute whose reference's path is one of `paths`.
std::optional<QUrl> referenceTo(const std::optional<QString> &attribute, const QStringList &paths)
{
    if (!attribute)
        return std::nullopt;
    const QUrl url(*attribute);
    // Only the path is compared, which is why the callers go on to use just the path or the query
    // of the result.
    if (!url.isValid() || !paths.contains(url.path()))
        return std::nullopt;
    return url;
}

QList<QPair<QString, QString>> queryOf(const QUrl &url)
{
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

// Keeps the options whose value fits the pattern and works out which one is current. With "7d" and
// "30d" and the second marked selected, window starts as "7d" and the last loop changes it to
// "30d". No usable option means no select at all.
std::optional<StatWindowSelect> windowSelect(const HtmlElement &select)
{
    static const QRegularExpression value(QStringLiteral("^[a-z_0-9]{1,20}$"));
    StatWindowSelect window;
    std::optional<QString> selected;
    for (const HtmlElement &option : select.querySelectorAll(u"option")) {
        const std::optional<QString> optionValue = option.attribute(u"value");
        // Remembers the first selected option even if its value is missing or does not fit; such a
        // value finds no match below, and the first kept option stands.
        if (!selected && option.hasAttribute(u"selected"))
            selected = optionValue.value_or(QString());
        if (optionValue && value.match(*optionValue).hasMatch())
            window.options.append({*optionValue, textOf(option)});
    }
    if (window.options.isEmpty())
        return std::nullopt;
    window.window = window.options.first().first;
    for (const auto &[optionValue, label] : window.options) {
        if (selected == optionValue)
            window.window = optionValue;
    }
    return window;
}

std::optional<AssetStatEmail> emailButton(const HtmlElement &element)
{
    static const QStringList paths {
        QStringLiteral("/asset-control-2/assets/stats/driver-behaviour-email/"),
        QStringLiteral("/asset-control-2/assets/stats/speeding-email/")};
    const std::optional<QUrl> target = referenceTo(element.attribute(u"hx-post"), paths);
    if (!target)
        return std::nullopt;
    QJsonParseError error;
    // A missing hx-vals reads as an empty object and still gives a button without values; text
    // that is not JSON drops the button.
    const QJsonDocument vals = QJsonDocument::fromJson(
        element.attribute(u"hx-vals").value_or(QStringLiteral("{}")).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    AssetStatEmail email {target->path(), {}};
    const QJsonObject object = vals.object();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (entry.value().isString())
            email.values.append({entry.key(), entry.value().toString()});
    }
    return email;
}

// Goes through the direct children only, in their order. The tests form a ladder: each `continue`
// settles an element, so a button with hx-post that emailButton() rejects is not tried again as a
// chip or note.
QList<StatFootItem> footItems(const HtmlElement &foot)
{
    QList<StatFootItem> items;
    for (const HtmlElement &child : foot.children()) {
        if (hasClass(child, u"ac2-dbx-status") || hasClass(child, u"ac2-dbx-showall")
            || hasClass(child, u"ac2-spd-showall"))
            continue;
        if (child.tagName() == u"select") {
            if (std::optional<StatWindowSelect> window = windowSelect(child))
                items.append(*window);
            continue;
        }
        if (child.hasAttribute(u"hx-post")) {
            if (std::optional<AssetStatEmail> email = emailButton(child))
                items.append(*email);
            continue;
        }
        if (hasClass(child, u"ac2-chip")) {
            const QHash<QString, QString> style = styleOf(child);
            items.append(
                StatChip {textOf(child), toneOf(child, QStringLiteral("ac2-chip")),
                          AssetStatsMarkup::colour(style.value(QStringLiteral("background"))),
                          AssetStatsMarkup::colour(style.value(QStringLiteral("color"))),
                          AssetStatsMarkup::href(child.attribute(u"href"))});
            continue;
        }
        if (hasClass(child, u"ac2-tile-foot__note")) {
            const QString text = textOf(child);
            if (!text.isEmpty())
                items.append(StatNote {
                    text,
                    AssetStatsMarkup::href(child.querySelector(u"a[href]").attribute(u"href"))});
        }
    }
    return items;
}

// tableOf() asks this of headers and body cells alike, so that a column dropped from one is
// dropped from the other and the rest stay lined up.
bool speedColumn(const HtmlElement &cell)
{
    for (const QString &name : classesOf(cell)) {
        if (name.startsWith(QLatin1StringView("ac2-spd-col--")))
            return true;
    }
    return false;
}

StatTable tableOf(const HtmlElement &table)
{
    StatTable read;
    for (const HtmlElement &header : table.querySelectorAll(u"thead th")) {
        if (!speedColumn(header))
            read.headers.append(textOf(header));
    }
    for (const HtmlElement &row : table.querySelectorAll(u"tbody tr")) {
        StatTableRow cells;
        for (const HtmlElement &cell : row.children()) {
            if (cell.tagName() == u"td" && !speedColumn(cell))
                cells.cells.append(textOf(cell));
        }
        const QStringList names = classesOf(row);
        cells.tone = names.contains(u"ac2-tile-table__row--s1") ? StatTone::danger
            : names.contains(u"ac2-tile-table__row--s3")        ? StatTone::ok
                                                                : StatTone::neutral;
        read.rows.append(std::move(cells));
    }
    return read;
}

// Collects one tile. walk() may be called for several top-level elements in turn; their blocks
// follow one another in `tile`, and a later follow-up address replaces an earlier one.
class TileWalk
{
public:
    AssetStatTile tile;

    void walk(const HtmlElement &element)
    {
        // Neither an element with hx-get nor its children give a block, whatever the path. With
        // the tile path, followUpOptions is set even when no option passes the filter, and that
        // empty list still differs from none.
        if (const std::optional<QString> get = element.attribute(u"hx-get")) {
            if (const std::optional<QUrl> url = referenceTo(get, {kTilePath}))
                tile.followUpOptions = assetStatsOptions(queryOf(*url));
            return;
        }
        const QStringList names = classesOf(element);
        const auto has = [&names](QStringView name) { return names.contains(name); };
        if (has(u"ac2-tile-kpis"))
            return add(kpis(element));
        if (has(u"ac2-tile-hero"))
            return add(StatHero {textOf(element, u".ac2-tile-hero__num"),
                                 textOf(element, u".ac2-tile-hero__lbl"),
                                 toneOf(element, QStringLiteral("ac2-tile-hero"))});
        // A row holds a bar segment of its own, which barRow() reads; returning here keeps the
        // parts of the row from being walked as separate blocks.
        if (has(u"ac2-dbx-row"))
            return add(barRow(element));
        if (has(u"ac2-tile-bar")) {
            StatBar bar;
            for (const HtmlElement &segment : element.querySelectorAll(u".ac2-tile-bar__seg"))
                bar.segments.append(
                    {toneOf(segment, QStringLiteral("ac2-tile-bar__seg")),
                     AssetStatsMarkup::percent(styleOf(segment).value(QStringLiteral("width")))});
            return add(bar);
        }
        if (element.tagName() == u"table")
            return add(tableOf(element));
        if (has(u"ac2-tile-empty"))
            return add(StatEmpty {textOf(element)});
        if (has(u"ac2-tile-loading"))
            return add(StatLoading {textOf(element)});
        if (has(u"ac2-spd-limit"))
            return add(speedLimit(element));
        if (has(u"ac2-tile-foot")) {
            QList<StatFootItem> items = footItems(element);
            if (!items.isEmpty())
                add(StatFoot {std::move(items)});
            return;
        }
        // A wrapper with no known class: its own text is not kept, and its children are tried in
        // order.
        for (const HtmlElement &child : element.children())
            walk(child);
    }

private:
    void add(StatBlock block) { tile.blocks.append(std::move(block)); }

    static StatKpis kpis(const HtmlElement &element)
    {
        StatKpis read;
        for (const HtmlElement &kpi : element.querySelectorAll(u".ac2-tile-kpi")) {
            const HtmlElement number = kpi.querySelector(u".ac2-tile-kpi__num");
            read.kpis.append({textOf(number), textOf(kpi, u".ac2-tile-kpi__lbl"),
                              toneOf(kpi, QStringLiteral("ac2-tile-kpi")),
                              !number.isNull() && hasClass(number, u"ac2-tile-kpi__num--text"),
                              kpi.attribute(u"title")});
        }
        return read;
    }

    static StatBarRow barRow(const HtmlElement &element)
    {
        // Without a segment the style table is empty, so the row gets fraction 0, a neutral tone
        // and no colour, but keeps its texts.
        const HtmlElement segment = element.querySelector(u".ac2-tile-bar__seg");
        const QHash<QString, QString> style = styleOf(segment);
        return {textOf(element, u".ac2-dbx-row__lbl"), textOf(element, u".ac2-dbx-row__count"),
                AssetStatsMarkup::percent(style.value(QStringLiteral("width"))),
                segment.isNull() ? StatTone::neutral
                                 : toneOf(segment, QStringLiteral("ac2-tile-bar__seg")),
                AssetStatsMarkup::colour(style.value(QStringLiteral("background")))};
    }

    // The value stays text, trimmed but not checked as a number. A missing note and a note without
    // a title both leave fromRule false.
    static StatSpeedLimit speedLimit(const HtmlElement &element)
    {
        const HtmlElement input = element.querySelector(u"input");
        const HtmlElement note = element.querySelector(u".ac2-spd-limit__note");
        StatSpeedLimit limit;
        limit.value
            = input.isNull() ? QString() : input.attribute(u"value").value_or(QString()).trimmed();
        if (!note.isNull())
            limit.note = textOf(note);
        limit.fromRule = !note.isNull() && note.hasAttribute(u"title");
        return limit;
    }
};

// The fragment's top-level elements.
QList<HtmlElement> fragment(const QString &html)
{
    const std::optional<HtmlDocument> document = HtmlDocument::parseWithin(html);
    if (!document)
        return {};
    const HtmlElement body = document->querySelector(u"body");
    return body.isNull() ? QList<HtmlElement>() : body.children();
}

} // namespace

namespace AssetStatsMarkup {

// "55.5%" gives 0.555, "140%" is held at 1 and "-5%" at 0. The whole text must be a number once
// "%" is gone, so "12px" gives 0.
double percent(const QString &text)
{
    bool ok = false;
    const double value = QString(text).remove(u'%').trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    return std::clamp(value, 0.0, 100.0) / 100.0;
}

std::optional<QColor> colour(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^#(?:[0-9A-Fa-f]{3}|[0-9A-Fa-f]{6})$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    // Each short digit is doubled: "#1af" becomes "11aaff", that is 17, 170 and 255. The pattern
    // has already ruled out other characters, so toInt() is called without a success flag.
    QString digits = trimmed.mid(1);
    if (digits.size() == 3)
        digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    return QColor::fromRgb(digits.mid(0, 2).toInt(nullptr, 16), digits.mid(2, 2).toInt(nullptr, 16),
                           digits.mid(4, 2).toInt(nullptr, 16));
}

// Rejects a leading "//" before parsing, since a browser reads that as an address on another host.
// What passes is returned as written, with its query and fragment.
std::optional<QString> href(const std::optional<QString> &attribute)
{
    if (!attribute || !attribute->startsWith(u'/')
        || attribute->startsWith(QLatin1StringView("//")))
        return std::nullopt;
    const QUrl url(*attribute);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty())
        return std::nullopt;
    return *attribute;
}

} // namespace AssetStatsMarkup

std::optional<StatSpeedLimit> AssetStatTile::speedLimit() const
{
    for (const StatBlock &block : blocks) {
        if (const auto *limit = std::get_if<StatSpeedLimit>(&block))
            return *limit;
    }
    return std::nullopt;
}

std::optional<StatWindowSelect> AssetStatTile::window() const
{
    for (const StatBlock &block : blocks) {
        const auto *foot = std::get_if<StatFoot>(&block);
        if (!foot)
            continue;
        for (const StatFootItem &item : foot->items) {
            if (const auto *window = std::get_if<StatWindowSelect>(&item))
                return *window;
        }
    }
    return std::nullopt;
}

QList<AssetStatTileRef> parseAssetStatTiles(const QString &html)
{
    static const QRegularExpression key(QStringLiteral("^[a-z_]{1,40}$"));
    const std::optional<HtmlDocument> document = HtmlDocument::parseWithin(html);
    if (!document)
        return {};
    QList<AssetStatTileRef> tiles;
    QSet<QString> seen;
    for (const HtmlElement &tile : document->querySelectorAll(u".ac2-stat-tile[data-tile]")) {
        const QString name = tile.attribute(u"data-tile").value_or(QString());
        // A key that appears twice keeps its first tile, so keys are unique in the result.
        if (!key.match(name).hasMatch() || seen.contains(name))
            continue;
        seen.insert(name);
        const HtmlElement head = tile.querySelector(u".ac2-stat-tile__head");
        tiles.append({name, textOf(head.isNull() ? tile : head)});
    }
    return tiles;
}

AssetStatTile parseAssetStatTile(const QString &html)
{
    TileWalk walk;
    for (const HtmlElement &element : fragment(html))
        walk.walk(element);
    return walk.tile;
}

// Tests each value by the rule of its own key and drops pairs that fail, as well as unknown keys.
// "limit" takes "1" and "999" but not "0", "05" or "1000"; "from" and "to" are tested for digits
// and dashes, not against a calendar. A repeated key stays repeated.
QList<QPair<QString, QString>> assetStatsOptions(const QList<QPair<QString, QString>> &parameters)
{
    static const QRegularExpression window(QStringLiteral("^[a-z_0-9]{1,20}$"));
    static const QRegularExpression day(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    static const QRegularExpression limit(QStringLiteral("^[1-9][0-9]{0,2}$"));
    QList<QPair<QString, QString>> kept;
    for (const auto &[key, value] : parameters) {
        const bool keep = (key == u"window" && window.match(value).hasMatch())
            || ((key == u"from" || key == u"to") && day.match(value).hasMatch())
            || (key == u"limit" && limit.match(value).hasMatch())
            || (key == u"limit_source" && value == u"rule") || (key == u"refresh" && value == u"1");
        if (keep)
            kept.append({key, value});
    }
    return kept;
}
