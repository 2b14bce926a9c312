/*
 * Turns the search state and the screen's local data into a flat, ordered list of rows, and maps a
 * failed search to the text shown for it. MapFleetSearchRows::rows() decides from the active,
 * loading, error and unsupported flags which blocks appear, then walks kGroups and builds the
 * members through the helpers for remote, local and category rows. Counts come from the hit itself
 * or from the input's counter. Nothing is kept between calls.
 */
#include "app/fleet_panel/map_fleet_search_rows.h"

#include "app/platform_data/live_map_exception.h"

#include <QSet>

using namespace Qt::StringLiterals;

const QString MapFleetSearchRows::kAccountLine = u"Your account · All permitted clients"_s;
const QString MapFleetSearchRows::kNoMatches
    = u"No matching clients, customers, sites, categories or assets."_s;
const QString MapFleetSearchRows::kShowingLocal = u"Showing matching assets already on this map."_s;
const QString MapFleetSearchRows::kRetry = u"Retry search"_s;
const QString MapFleetSearchRows::kLocalListHeader = u"Matching assets on this map"_s;

const QString MapFleetSearchError::kNeedsUpdate
    = u"Account search needs the Corvessen server update."_s;
const QString MapFleetSearchError::kSignIn = u"Sign in again to search your account."_s;
const QString MapFleetSearchError::kForbidden
    = u"You do not have permission to search this account."_s;
const QString MapFleetSearchError::kFailed = u"Search could not load. Try again."_s;

namespace {

// The groups in the order they show, with their headers.
struct Group
{
    QString type;
    QString header;
};
// Hits are matched to a group by type, so a result of a type not listed here gets no group row.
// Category rows are built from the screen's categoryHits, not from the results.
const QList<Group> kGroups {
    {u"client"_s, u"Clients"_s},      {u"customer"_s, u"Customers"_s}, {u"site"_s, u"Sites"_s},
    {u"category"_s, u"Categories"_s}, {u"asset"_s, u"Assets"_s},
};

MapFleetSearchRow row(MapFleetSearchRow::Kind kind, QString key, QString text)
{
    MapFleetSearchRow made;
    made.kind = kind;
    made.key = std::move(key);
    made.text = std::move(text);
    return made;
}

// header("client", "Clients", 3) gives the key "fleet-search-header-client" and the text "Clients
// (3)".
MapFleetSearchRow header(const QString &type, const QString &title, qsizetype size)
{
    return row(MapFleetSearchRow::Kind::header, u"fleet-search-header-"_s + type,
               title + u" ("_s + QString::number(size) + u')');
}

// Calling an empty std::function throws, so a missing counter reads as an unknown count.
std::optional<int> countOf(const MapFleetSearchRowsInput &input, const MapFleetSearchFilter &filter)
{
    return input.counter ? input.counter(filter) : std::nullopt;
}

// Gives the first asset with this id, or none when the hit isn't among the tagged loaded assets.
std::optional<LiveMapAsset> taggedAsset(const MapFleetSearchRowsInput &input, const QString &id)
{
    for (const LiveMapAsset &asset : input.taggedAssets) {
        if (asset.id() == id)
            return asset;
    }
    return std::nullopt;
}

MapFleetSearchRow remoteRow(const NativeSearchResult &hit, const MapFleetSearchRowsInput &input)
{
    MapFleetSearchRow made = row(MapFleetSearchRow::Kind::remote,
                                 u"fleet-search-"_s + hit.type + u'-' + hit.id, hit.title);
    made.type = hit.type;
    made.detail = MapFleetSearchRows::metadata(hit, MapFleetSearchRows::remoteCount(hit, input));
    made.filter = MapFleetSearchFilter::fromResult(hit);
    // Actions of any other kind get no place in the row's menu.
    for (const NativeHubAction &action : hit.actions) {
        if (action.kind() == NativeHubAction::Kind::history
            || action.kind() == NativeHubAction::Kind::prestart)
            made.menuActions.append(action);
    }
    if (hit.type == u"asset"_s)
        made.asset = taggedAsset(input, hit.id);
    return made;
}

// A local hit carries neither menu actions nor an asset. Count 3 and detail " North yard " give "3
// assets · North yard"; with no count the detail stands alone.
MapFleetSearchRow localRow(const MapFleetLocalEntity &hit, const MapFleetSearchRowsInput &input)
{
    MapFleetSearchRow made = row(MapFleetSearchRow::Kind::local,
                                 u"fleet-search-local-"_s + hit.filter.key(), hit.filter.label());
    made.type = hit.filter.type();
    QStringList parts;
    if (const std::optional<int> count = countOf(input, hit.filter))
        parts.append(MapFleetSearchRows::countLabel(*count));
    if (!hit.detail.trimmed().isEmpty())
        parts.append(hit.detail.trimmed());
    made.detail = parts.join(u" · "_s);
    made.filter = hit.filter;
    return made;
}

MapFleetSearchRow categoryRow(const MapFleetSearchFilter &filter,
                              const MapFleetSearchRowsInput &input)
{
    MapFleetSearchRow made
        = row(MapFleetSearchRow::Kind::category, u"fleet-search-"_s + filter.key(), filter.label());
    made.type = u"category"_s;
    // An unknown count leaves the detail line empty rather than showing "0 assets".
    if (const std::optional<int> count = countOf(input, filter))
        made.detail = MapFleetSearchRows::countLabel(*count);
    made.filter = filter;
    return made;
}

} // namespace

QString MapFleetSearchRows::countLabel(int count)
{
    return count == 1 ? u"1 asset"_s : QString::number(count) + u" assets"_s;
}

std::optional<int> MapFleetSearchRows::remoteCount(const NativeSearchResult &hit,
                                                   const MapFleetSearchRowsInput &input)
{
    if (hit.type == u"asset"_s)
        return std::nullopt;
    if (hit.assetCount)
        return hit.assetCount;
    return countOf(input, MapFleetSearchFilter::fromResult(hit));
}

// Parts are compared trimmed and without case, and the title counts as seen. Title "Pump 7", count
// 3, subtitle "North", client "north" and reference "P7" give "3 assets · North · Ref P7".
QString MapFleetSearchRows::metadata(const NativeSearchResult &hit, const std::optional<int> &count)
{
    QSet<QString> seen {hit.title.trimmed().toLower()};
    QStringList parts;
    const auto add = [&](const QString &value, const QString &label = {}) {
        const QString trimmed = value.trimmed();
        const QString lowered = trimmed.toLower();
        // The value is compared without its label, so a registration equal to a reference already
        // added is dropped.
        if (trimmed.isEmpty() || seen.contains(lowered))
            return;
        seen.insert(lowered);
        parts.append(label.isEmpty() ? trimmed : label + u' ' + trimmed);
    };
    if (count)
        add(countLabel(*count));
    add(hit.subtitle.value_or(QString()));
    add(hit.clientName.value_or(QString()));
    add(hit.customerName.value_or(QString()));
    add(hit.siteName.value_or(QString()));
    for (const QString &category : hit.categories)
        add(category);
    // An identifier the title or subtitle already shows is not repeated.
    const QString shown = (hit.title + u' ' + hit.subtitle.value_or(QString())).toLower();
    const auto identifier = [&](const std::optional<QString> &value, const QString &label) {
        // This is a substring test: reference "12" is left out under the title "Truck 123".
        if (value && !shown.contains(value->toLower()))
            add(*value, label);
    };
    identifier(hit.reference, u"Ref"_s);
    identifier(hit.registration, u"Registration"_s);
    identifier(hit.serialNumber, u"Serial"_s);
    identifier(hit.imei, u"IMEI"_s);
    return parts.join(u" · "_s);
}

QList<MapFleetSearchRow> MapFleetSearchRows::rows(const MapFleetSearchRowsInput &input)
{
    using Kind = MapFleetSearchRow::Kind;
    if (!input.active)
        return {};
    QList<MapFleetSearchRow> made;
    // The same limit of two trimmed characters as in MapFleetSearchResultsState::_schedule(), so
    // no progress or empty row appears for a query that isn't searched.
    if (input.query.trimmed().size() < 2) {
        if (input.hasLocalList)
            made.append(row(Kind::localList, u"fleet-search-local-list"_s, {}));
        return made;
    }
    const bool error = input.errorText.has_value();
    // Local hits stand in while an answer is awaited or can't come; an ordinary error hides them.
    const bool showLocal = (input.loading && !error) || input.unsupported;
    // An unsupported platform still shows the map's own categories.
    const QList<MapFleetSearchFilter> categories
        = error && !input.unsupported ? QList<MapFleetSearchFilter>() : input.categoryHits;
    // The screen's own list appears for an unsupported platform, during loading, and after a
    // search without results. After a search that returned results, or an ordinary error, it stays
    // out.
    const bool showLocalList = input.hasLocalList
        && (input.unsupported || (!error && (input.loading || input.results.isEmpty())));

    made.append(row(Kind::accountLine, u"fleet-search-account"_s, kAccountLine));
    if (input.loading)
        made.append(row(Kind::progress, u"fleet-search-loading"_s, {}));
    if (error) {
        made.append(row(Kind::error, u"fleet-search-error"_s, *input.errorText));
        if (input.unsupported && input.hasLocalList)
            made.append(row(Kind::unsupportedNote, u"fleet-search-unsupported"_s, kShowingLocal));
        made.append(row(Kind::retry, u"fleet-search-retry"_s, kRetry));
    }
    // Shown once the search has settled without results, and just when neither categories nor the
    // local list takes their place.
    if (!showLocalList && !input.loading && !error && input.results.isEmpty()
        && categories.isEmpty())
        made.append(row(Kind::empty, u"fleet-search-empty"_s, kNoMatches));

    for (const Group &group : kGroups) {
        if (group.type == u"category"_s) {
            if (categories.isEmpty())
                continue;
            made.append(header(group.type, group.header, categories.size()));
            for (const MapFleetSearchFilter &filter : categories)
                made.append(categoryRow(filter, input));
            continue;
        }
        QList<MapFleetSearchRow> members;
        for (const NativeSearchResult &hit : input.results) {
            if (hit.type == group.type)
                members.append(remoteRow(hit, input));
        }
        // Chosen per group: one remote hit is enough to keep the group's local hits out, so the
        // two kinds never mix under a header.
        if (members.isEmpty() && showLocal) {
            for (const MapFleetLocalEntity &hit : input.localHits) {
                if (hit.filter.type() == group.type)
                    members.append(localRow(hit, input));
            }
        }
        if (members.isEmpty())
            continue;
        made.append(header(group.type, group.header, members.size()));
        made.append(members);
    }

    // If the reply holds asset 5 and the tagged assets are 5 and 8, just 8 gets an extra row. The
    // condition excludes showLocalList, so the header text shared with the local list appears once
    // at most.
    if (!showLocalList && !input.loading && !error) {
        QSet<QString> returned;
        for (const NativeSearchResult &hit : input.results) {
            if (hit.type == u"asset"_s)
                returned.insert(hit.id);
        }
        QList<MapFleetSearchRow> extras;
        for (const LiveMapAsset &asset : input.taggedAssets) {
            if (returned.contains(asset.id()))
                continue;
            MapFleetSearchRow extra = row(Kind::extraAsset, u"fleet-search-extra-"_s + asset.id(),
                                          MapFleetSearchFilter::ofAsset(asset).label());
            extra.type = u"asset"_s;
            extra.asset = asset;
            extras.append(std::move(extra));
        }
        if (!extras.isEmpty()) {
            made.append(row(Kind::header, u"fleet-search-header-extra"_s, kLocalListHeader));
            made.append(extras);
        }
    }
    if (showLocalList) {
        made.append(row(Kind::header, u"fleet-search-header-local-list"_s, kLocalListHeader));
        // The same key as in the short-query return above, so the list keeps one key whichever
        // branch yields it.
        made.append(row(Kind::localList, u"fleet-search-local-list"_s, {}));
    }
    return made;
}

std::optional<MapFleetSearchError> MapFleetSearchError::of(const std::exception_ptr &error,
                                                           bool requestSent)
{
    const std::optional<LiveMapException> failure = asLiveMapException(error);
    // An exception that asLiveMapException() can't read gets the general text and isn't treated as
    // a cancellation.
    if (!failure)
        return MapFleetSearchError {kFailed, false};
    if (failure->cancelled())
        return std::nullopt;
    const std::optional<int> status = failure->statusCode();
    // A 404 from the account lookup, with requestSent false, falls through to kFailed. An absent
    // status equals no number, so it ends there too unless the session expired.
    if (requestSent && (status == 404 || status == 405))
        return MapFleetSearchError {kNeedsUpdate, true};
    if (failure->sessionExpired() || status == 401)
        return MapFleetSearchError {kSignIn, false};
    if (status == 403)
        return MapFleetSearchError {kForbidden, false};
    return MapFleetSearchError {kFailed, false};
}
