/*
 * Builds the texts of a fleet list row and, separately, counts the lines the row needs. of()
 * writes the texts from the asset's names, the metadata, its status and its age. shape() repeats
 * the line decisions without the texts, so a change to the lines of() fills must be made in both.
 * sameShape() compares what shape() reads from two records rather than its results.
 */
#include "app/fleet_panel/fleet_asset_row.h"

#include "app/bluetooth_tags/asset_beacon_details.h"

#include "app/fleet_panel/fleet_asset_telemetry.h"
#include "app/fleet_panel/fleet_candidates.h"
#include "app/fleet_panel/fleet_freshness.h"
#include "app/fleet_panel/map_fleet_asset_names.h"
#include "app/platform_data/fleet_telemetry.h"
#include "app/platform_data/map_asset_grouping.h"
#include "app/platform_data/map_platform_id.h"

using namespace Qt::StringLiterals;

namespace {

// The keys of `container` whose entry has a name (mapMetadataName()).
QSet<QString> namedIds(const QJsonValue &container)
{
    QSet<QString> ids;
    // A missing or non-object container converts to an empty object and so gives an empty set.
    const QJsonObject entries = container.toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!mapMetadataName(entry.value().toObject()).isEmpty())
            ids.insert(entry.key());
    }
    return ids;
}

} // namespace

void FleetAssetRowText::Options::setMetadata(QJsonObject metadata)
{
    // The sets are derived from the metadata and have to change with it: shape() asks the sets,
    // while of() looks in the metadata itself.
    m_metadata = std::move(metadata);
    m_namedSites = namedIds(m_metadata.value(u"sites"_s));
    m_namedClients = namedIds(m_metadata.value(u"clients"_s));
}

bool FleetAssetRowText::Options::namesSite(const std::optional<QString> &id) const
{
    return id && m_namedSites.contains(*id);
}

bool FleetAssetRowText::Options::namesClient(const std::optional<QString> &id) const
{
    return id && m_namedClients.contains(*id);
}

FleetAssetRowText FleetAssetRowText::of(const LiveMapAsset &asset, const Options &options,
                                        const QDateTime &now)
{
    FleetAssetRowText text;
    const MapFleetAssetNames &names = mapFleetAssetNames(asset);
    const QString reference = names.reference.trimmed();
    const QString name = names.name.trimmed();
    text.title = reference.isEmpty() ? name : reference;
    // With reference "T-12" and name "Crane" the title is T-12 and the name gets its own line;
    // with a blank reference the name is the title and is not repeated.
    if (!name.isEmpty() && name != text.title)
        text.nameLine = name;
    text.siteLine = FleetCandidates::siteName(asset, options.metadata());
    if (options.showClient)
        text.clientTag = FleetCandidates::clientName(asset, options.metadata());

    // A tagged asset is told by its tags rather than its tracker's status.
    if (!asset.bluetoothBeacons().isEmpty()) {
        text.metadataLine = assetBeaconSummaryText(asset, now);
        return text;
    }
    if (options.distanceFrom) {
        if (const auto meters = mapAssetDistanceMeters(asset, options.distanceFrom))
            text.metadataLine = formatMapAssetDistance(*meters) + u" away · "_s;
    }
    // Appended, because a distance may already stand in front; without one the line starts at the
    // status.
    text.metadataLine += liveMapStatusLabel(asset.effectiveStatus(now)) + u" · "_s
        + FleetFreshness::age(asset.lastUpdated(), now);
    if (!asset.hasMapPosition())
        text.metadataLine += u" · No GPS position"_s;
    return text;
}

void FleetAssetRowText::Options::setReadingsLayout(int width, const QFont &font)
{
    // Cached sizes are keyed by text alone, so they hold for one font. A new table, rather than
    // clearing the old, leaves copies of these options that share it with sizes in their own font.
    // A new width needs no reset, as chip sizes do not depend on it.
    if (font != m_readingsFont)
        m_chipSizes = std::make_shared<QHash<QString, QSize>>();
    m_readingsWidth = width;
    m_readingsFont = font;
}

QList<QSize>
FleetAssetRowText::Options::chipSizes(const QList<FleetTelemetryReading> &readings) const
{
    QList<QSize> sizes;
    for (const FleetTelemetryReading &reading : readings) {
        const QString text = reading.text();
        // Text and font alone decide a chip's size, so readings with different icons can share an
        // entry. The const method may insert because the pointer is const here, not the table it
        // points to.
        auto found = m_chipSizes->constFind(text);
        if (found == m_chipSizes->cend())
            found = m_chipSizes->insert(text, fleetTelemetryChipSize(reading, m_readingsFont));
        sizes.append(*found);
    }
    return sizes;
}

FleetRowShape FleetAssetRowText::shape(const LiveMapAsset &asset, const Options &options)
{
    const MapFleetAssetNames names = readMapFleetAssetNames(asset);
    // As FleetCandidates::clientName() and siteName(): the metadata's name,
    // else the asset's own.
    const bool clientTag
        = options.showClient && (names.ownClientName || options.namesClient(names.clientId));
    const bool siteLine = names.ownSiteName || options.namesSite(names.siteId);
    FleetRowShape shape;
    // The 1 is the metadata line, which of() writes with or without tags. A name line and a site
    // line but no client tag give 1 + 0 + 1 + 1 = 3.
    shape.lines = int(names.nameLine) + int(clientTag) + int(siteLine) + 1;
    if (!mapFleetAssetHasTelemetry(asset))
        return shape;
    shape.chipLines = options.readingsWidth() > 0
        ? fleetTelemetryChipLines(options.chipSizes(readMapFleetAssetTelemetry(asset).readings()),
                                  options.readingsWidth())
        : 1;
    return shape;
}

namespace {

// The names' part of sameShape().
bool sameNameLines(const LiveMapAsset &a, const LiveMapAsset &b)
{
    // A quick yes saves reading the names; a no is not final and leads to the comparison below.
    if (mapFleetAssetNamesReadAlike(a, b))
        return true;
    // Read afresh, as shape() reads them: held, they would stay with every
    // record that a refresh replaced.
    const MapFleetAssetNames names = readMapFleetAssetNames(a);
    const MapFleetAssetNames other = readMapFleetAssetNames(b);
    // The ids count besides the asset's own names, since the metadata may name one id and not
    // another. The client is compared even though some lists hide it, because the options are not
    // known here.
    return names.nameLine == other.nameLine && names.ownClientName == other.ownClientName
        && names.ownSiteName == other.ownSiteName && names.siteId == other.siteId
        && names.clientId == other.clientId;
}

} // namespace

bool FleetAssetRowText::sameShape(const LiveMapAsset &a, const LiveMapAsset &b)
{
    return sameNameLines(a, b) && mapFleetAssetSameTelemetry(a, b);
}
