/*
 * Turns an asset's JSON into one struct of ids, numbers, flags and texts, reached through the
 * asset's derived slot. Ids are read first as text and then as int, with 0 where there is no
 * usable number.
 */
#include "app/platform_data/map_fleet_asset_facts.h"

#include "app/platform_data/map_json.h"
#include "app/platform_data/map_platform_id.h"

#include <QJsonArray>

namespace {

// True, 1, "true" and "1"; false, 0, "false" and "0" (text trimmed and in
// any case); anything else is no flag.
std::optional<bool> flagOf(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        if (value.toDouble() == 1)
            return true;
        if (value.toDouble() == 0)
            return false;
        return std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return std::nullopt;
}

// A name that is not blank wins. Otherwise the list is spelled out, an object by its name and a
// bare id behind a hash sign: an object named "Crane" followed by 7 gives "Crane, #7".
QString categoryTextOf(const QJsonValue &name, const QJsonValue &categories)
{
    if (name.isString() && !name.toString().trimmed().isEmpty())
        return name.toString().trimmed();
    if (!categories.isArray())
        return {};
    QStringList texts;
    for (const QJsonValue &entry : categories.toArray()) {
        QString text;
        if (entry.isObject())
            text = detail::jsonText(entry.toObject().value(QLatin1StringView("name")));
        else if (entry.isDouble() || entry.isString())
            text = u'#' + detail::jsonText(entry);
        // An object whose name reads as empty is left out, so that the joined text has no stray
        // comma.
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts.join(QStringLiteral(", "));
}

// Elements may be objects with an "id" or bare ids, even mixed. Unusable ones are skipped and a
// repeat keeps its first place: 5, an object with id 5, then 8 give 5 and 8.
QStringList categoryIdsOf(const QJsonValue &categories)
{
    QStringList ids;
    if (!categories.isArray())
        return ids;
    for (const QJsonValue &element : categories.toArray()) {
        const QJsonValue raw
            = element.isObject() ? element.toObject().value(QLatin1StringView("id")) : element;
        const std::optional<QString> id = mapPlatformId(raw);
        if (id && !ids.contains(*id))
            ids.append(*id);
    }
    return ids;
}

MapFleetAssetFacts readFacts(const LiveMapAsset &asset)
{
    // Takes the record's whole JSON, which the status filter avoids for its memory cost.
    const QJsonObject &json = asset.json();
    MapFleetAssetFacts facts;
    facts.siteId = mapPlatformId(json.value(QLatin1StringView("site_id")));
    facts.customerId = mapPlatformId(json.value(QLatin1StringView("customer_id")));
    facts.clientId = mapPlatformId(json.value(QLatin1StringView("client_id")));
    const QJsonValue categories = json.value(QLatin1StringView("categories"));
    facts.categoryIds = categoryIdsOf(categories);
    // toInt() also gives 0 for text past the range of int, while the id's text is kept in full.
    const auto number = [](const std::optional<QString> &id) { return id ? id->toInt() : 0; };
    facts.siteNo = number(facts.siteId);
    facts.customerNo = number(facts.customerId);
    facts.clientNo = number(facts.clientId);
    // One number per id, so both lists share their indexes.
    for (const QString &id : facts.categoryIds)
        facts.categoryNos.append(id.toInt());
    facts.assetNo = isMapPlatformId(asset.id()) ? asset.id().toInt() : 0;
    facts.clientName = asset.clientName();
    facts.categoryText = categoryTextOf(json.value(QLatin1StringView("category_name")), categories);
    facts.address = asset.address();
    // Without a location neither flag is read.
    if (const std::optional<QJsonObject> &location = asset.location()) {
        facts.ignition = flagOf(location->value(QLatin1StringView("ignition_input_status")));
        facts.movement = flagOf(location->value(QLatin1StringView("movement_trip_status")));
    }
    return facts;
}

} // namespace

const MapFleetAssetFacts &mapFleetAssetFacts(const LiveMapAsset &asset)
{
    // The JSON is read inside the callback, so it is asked for only when the slot has to be
    // filled.
    return asset.derived<MapFleetAssetFacts>(LiveMapAsset::DerivedSlot::fleetPanelFacts,
                                             [&asset] { return readFacts(asset); });
}
