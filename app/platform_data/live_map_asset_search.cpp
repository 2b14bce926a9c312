/*
 * Turns a typed query into lowercase words and tests an asset against them by plain substring
 * search. The asset's own text is built in two layers, the report's members first and the beacon
 * and reader names on top, and each layer is held in the report cache. Matching tries that text
 * alone and joins the client, customer, site and category names to it only when a word is still
 * unfound. Neither side is lowered again at match time, so the terms must already be lowercase, as
 * searchTerms() returns them.
 */
#include "app/platform_data/live_map_asset.h"

#include "app/platform_data/live_map_asset_p.h"
#include "app/platform_data/map_json.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace detail::asset;

QStringList LiveMapAsset::searchTerms(const QString &query)
{
    const QString lowered = query.trimmed().toLower();
    if (lowered.isEmpty())
        return {};
    // With Unicode properties on, \s also matches a no-break space, which pasted text often holds.
    // "Pump  12" gives "pump" and "12".
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return lowered.split(whitespace, Qt::SkipEmptyParts);
}

const QString &LiveMapAsset::searchText() const
{
    return reportCache().searchText.get([&] {
        QStringList parts;
        auto add = [&parts](const QJsonValue &value) {
            if (std::optional<QString> text = detail::jsonScalarText(value))
                parts.append(std::move(*text));
        };
        for (const char *key : kSearchedMembers)
            add(member(QLatin1String(key)));
        if (location())
            add(location()->value(QLatin1String("address")));
        const QJsonValue details = member(kManufacturerDetails);
        if (details.isObject()) {
            const QJsonObject object = details.toObject();
            for (const char *key : {"registration", "registration_number", "rego", "serial_number",
                                    "vin", "make", "model", "year"})
                add(object.value(QLatin1String(key)));
        }
        // toArray() yields an empty array for a missing or differently typed member, so the loop
        // then adds nothing.
        for (const QJsonValue &category : member(kCategories).toArray()) {
            if (category.isObject())
                add(category.toObject().value(QLatin1String("name")));
        }
        return parts.join(u' ').toLower();
    });
}

const QString &LiveMapAsset::lowerSearchBase() const
{
    return reportCache().lowerSearchBase.get([&] {
        QStringList parts {searchText()};
        // Makes the word "bluetooth" find an asset that has a beacon, whatever the beacon is
        // called.
        if (!bluetoothBeacons().isEmpty())
            parts.append(QStringLiteral("Bluetooth"));
        for (const TaggedTool &beacon : bluetoothBeacons())
            parts.append(beacon.name());
        for (const TaggedTool &beacon : bluetoothBeacons()) {
            for (const ToolReader &reader : beacon.readers())
                parts.append(reader.name());
        }
        return detail::joinLowered(parts);
    });
}

bool LiveMapAsset::matchesSearchTerms(const QStringList &terms, const QStringList &categoryNames,
                                      const std::optional<QString> &clientName,
                                      const std::optional<QString> &customerName,
                                      const std::optional<QString> &siteName) const
{
    // With no terms the loop never runs and the asset matches, so a blank query filters nothing
    // out.
    auto containsAll = [&terms](const QString &haystack) {
        for (const QString &term : terms) {
            if (!haystack.contains(term))
                return false;
        }
        return true;
    };
    const QString &base = lowerSearchBase();
    if (containsAll(base))
        return true;
    QStringList shown {siteName.value_or(QString()), clientName.value_or(QString()),
                       customerName.value_or(QString())};
    shown.append(categoryNames);
    const QString extra = detail::joinLowered(shown);
    if (extra.isEmpty())
        return false;
    // The words may be spread over both texts: for "crane depot", "crane" can be the asset's and
    // "depot" the site's. The space keeps a word from matching across the seam.
    return containsAll(base + u' ' + extra);
}
