/*
 * Turns status colour names into colours, and assets or groups of them into what their markers
 * show and say. A name passes through mapStatusColour(), which remembers answers per thread, and
 * then mapMarkerColour(), which fades it for the blink. Cluster looks are made in two steps: equal
 * names are counted first, then names that end in the same colour are merged. The caches are
 * thread-local, so they need no lock.
 */
#include "app/map_engines/map_marker_style.h"

#include "app/platform_data/live_map_status.h"

#include <QHash>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kFlashing = u"_flashing"_s;

// Built on first use and kept. The values have no alpha byte, which does no harm because
// QColor::fromRgb() ignores it and gives an opaque colour.
const QHash<QString, QRgb> &namedColours()
{
    static const QHash<QString, QRgb> colours {
        {u"green"_s, 0x00FF00},  {u"yellow"_s, 0xFFFF00}, {u"red"_s, 0xFF0000},
        {u"purple"_s, 0x800080}, {u"blue"_s, 0x0000FF},   {u"pink"_s, 0xFFC0CB},
        {u"black"_s, 0x000000},  {u"grey"_s, 0x888888},
    };
    return colours;
}

constexpr QRgb kGrey = 0x888888;

// Takes a copy because it edits the text. "#3366cc" is parsed as 0x3366CC, and "ff3366cc" gives
// the same colour because the mask drops the top byte.
std::optional<QRgb> hexColour(QString name)
{
    const qsizetype hash = name.indexOf(u'#');
    if (hash >= 0)
        name.remove(hash, 1);
    if (name.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qulonglong value = name.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QRgb(value & 0xFFFFFF);
}

QRgb statusRgb(const QString &name)
{
    // "red_flashing" is looked up as "red", so both share one base colour. The lookup is
    // case-sensitive: "Red" misses the table, fails as hexadecimal and ends as grey.
    const auto named = namedColours().constFind(QString(name).remove(kFlashing));
    if (named != namedColours().constEnd())
        return *named;
    return hexColour(name).value_or(kGrey);
}

} // namespace

QColor mapStatusColour(const QString &name)
{
    // A fleet names a handful of colours, asked for thousands of times a
    // frame: remember the answers rather than edit and parse each time.
    // The last few names asked for are known by their text's address
    // first: names of the status table share theirs, and one held here
    // cannot be freed or changed in place.
    struct Recent
    {
        QString name;
        QRgb rgb = 0;
    };
    constexpr std::size_t kRecent = 16;
    thread_local std::array<Recent, kRecent> recent;
    thread_local std::size_t nextRecent = 0;
    for (const Recent &each : recent) {
        // Unused slots hold a null name and must be skipped: a null `name` would otherwise match
        // one and get its zero colour, black, instead of grey.
        if (!each.name.isNull() && each.name.constData() == name.constData()
            && each.name.size() == name.size())
            return QColor::fromRgb(each.rgb);
    }
    // The second cache compares by text, so it also finds a name whose characters are stored at
    // another address.
    thread_local QHash<QString, QRgb> known;
    auto found = known.constFind(name);
    if (found == known.constEnd()) {
        // The limit keeps a long run of distinct names from growing the cache without end.
        // Emptying it costs only a new parse per name, and it happens before the insert, so
        // `found` points at a live entry.
        if (known.size() >= 256)
            known.clear();
        found = known.insert(name, statusRgb(name));
    }
    // The slots form a ring: the index runs from 0 to 15 and wraps, so a seventeenth entry
    // overwrites the oldest.
    recent[nextRecent] = {name, *found};
    nextRecent = (nextRecent + 1) % kRecent;
    return QColor::fromRgb(*found);
}

QColor mapMarkerColour(const QString &name, bool flashOn)
{
    QColor colour = mapStatusColour(name);
    if (!flashOn && mapColourNameFlashes(name))
        colour.setAlphaF(kMapFlashOffOpacity);
    return colour;
}

bool mapColourNameFlashes(const QString &name)
{
    return name.endsWith(kFlashing);
}

bool mapColourNameAlerts(const QString &name)
{
    // Goes by the text, not the colour: "#ff0000" looks the same as "red" but does not alert.
    return name.startsWith(u"red"_s);
}

const QString &mapAssetColourName(const LiveMapAsset &asset, const QDateTime &now)
{
    return liveMapStatusColour(asset.effectiveStatus(now));
}

MapClusterLook mapClusterLook(const QList<QString> &colourNames, bool flashOn)
{
    // A fleet names a handful of colours: count each distinct name once by
    // comparing texts, then turn the few names into colours.
    QList<MapColourNameCount> names;
    // "green", "red", "green" becomes green 2, red 1. The order of first appearance is kept
    // because it becomes the order of the slices.
    for (const QString &name : colourNames) {
        // Names of the status table share their text, so most compare by
        // address.
        auto found = std::find_if(names.begin(), names.end(), [&](const MapColourNameCount &each) {
            return each.name.constData() == name.constData() || each.name == name;
        });
        if (found == names.end())
            names.append({name, 1});
        else
            ++found->count;
    }
    return mapClusterLook(std::span<const MapColourNameCount>(names.cbegin(), names.cend()),
                          flashOn);
}

MapClusterLook mapClusterLook(std::span<const MapColourNameCount> names, bool flashOn)
{
    MapClusterLook look;
    mapClusterLook(names, flashOn, look);
    return look;
}

void mapClusterLook(std::span<const MapColourNameCount> names, bool flashOn, MapClusterLook &look)
{
    // `look` may still hold an earlier result, and the loop below only adds, so all three fields
    // start again from empty. Clearing the list, rather than assigning a new one, lets it keep its
    // storage.
    look.slices.clear();
    look.total = 0;
    look.alerts = 0;
    for (const MapColourNameCount &named : names) {
        look.total += named.count;
        if (mapColourNameAlerts(named.name))
            look.alerts += named.count;
        const QColor colour = mapMarkerColour(named.name, flashOn);
        // Merging goes by the final colour, so the slices can change with the blink. Red 2 and
        // red_flashing 3 make one slice of 5 while `flashOn` is true, but slices of 2 and 3 while
        // it is false, when only the second is faded. The total and the alerts are 5 both times.
        auto slice
            = std::find_if(look.slices.begin(), look.slices.end(),
                           [&](const MapClusterSlice &each) { return each.colour == colour; });
        if (slice == look.slices.end())
            look.slices.append({colour, named.count});
        else
            slice->count += named.count;
    }
}

QString mapClusterAccessibleLabel(int total, int alerts)
{
    const QString grouped = QString::number(total) + u" grouped assets"_s;
    if (alerts == 0)
        return grouped;
    return grouped + u", "_s + QString::number(alerts) + (alerts == 1 ? u" alert"_s : u" alerts"_s);
}

double mapClusterMarkerSize(int count)
{
    if (count < 10)
        return 44;
    if (count < 50)
        return 50;
    return 56;
}

int mapClusterCountPixelSize(double size)
{
    // 56 is the largest size mapClusterMarkerSize() gives, so the bigger type starts at 50 assets.
    return size >= 56 ? 15 : 14;
}

QString mapAssetTitle(const LiveMapAsset &asset)
{
    const QString reference = asset.reference();
    return reference.isEmpty() ? asset.name() : reference;
}

QString mapAssetAccessibleLabel(const LiveMapAsset &asset, const QDateTime &now)
{
    return mapAssetTitle(asset) + u", "_s + liveMapStatusLabel(asset.effectiveStatus(now));
}

std::optional<double> mapAssetArrowHeading(const LiveMapAsset &asset)
{
    const std::optional<double> heading = asset.heading();
    // The finite check is needed for NaN, which passes both range tests because every ordered
    // comparison with it is false.
    if (!heading || !std::isfinite(*heading) || *heading < 0 || *heading > 360)
        return std::nullopt;
    return heading;
}

std::optional<QUrl> mapAssetThumbnailUrl(const std::optional<QString> &imageUrl,
                                         const QUrl &baseUri)
{
    if (!imageUrl || imageUrl->trimmed().isEmpty())
        return std::nullopt;
    // Strict mode rejects a malformed address instead of repairing it.
    const QUrl given(*imageUrl, QUrl::StrictMode);
    if (!given.isValid())
        return std::nullopt;
    // A relative path takes its scheme and host from `baseUri`, while an absolute address keeps
    // its own. The checks therefore run on the resolved address, since the given one may have
    // neither part.
    const QUrl resolved = baseUri.resolved(given);
    if (resolved.scheme() != u"https"_s || resolved.host().isEmpty()
        || !resolved.userInfo().isEmpty())
        return std::nullopt;
    return resolved;
}
