// The asset-control reads: the bootstrap with its hierarchy, the summary,
// the categories, the paged asset list and an asset's detail.
#include "tools/demo_platform/routes/asset_control_fixture.h"

namespace demo_asset_control {

// Answers the hierarchy reads by admitting the request, collecting what the account may read from
// the demo state and wrapping the result with hierarchyReply(). The summary, categories and list
// handlers also pass through admitFiltered(), which settles scope, search, status and category in
// one place. They then narrow the same scoped rows differently: the summary by category and
// status, the categories by status alone, and the list by both, though its counts ignore the
// status. Switches on the shared DemoAssetControl object change some replies, such as leaving out
// counts or handing back cursors that never end.
DemoResponse bootstrap(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitHierarchy(state, request, DemoAssetControl::kBootstrap);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const HierarchyRead read = std::get<HierarchyRead>(admitted);
    const DemoAssetControl &panel = control(state);
    // With the switch on, the count keys are missing from the reply altogether, both per scope and
    // for the fleet, and not sent as zero.
    const bool counted = !panel.withoutScopeCounts;
    // Keys join the type and the id, as in "site:7", so a customer and a site with the same id
    // keep separate counts. The prefixes have to equal the node types, because the lookup further
    // down builds its key from node.type.
    QHash<QString, Counts> counts;
    Counts fleet;
    for (const QString &id : assetsOf(state, *read.account)) {
        const QString lifecycle = lifecycleOf(state, id);
        fleet.add(lifecycle);
        counts[QStringLiteral("client:") + clientIdOf(state, id)].add(lifecycle);
        // An asset without a site counts for its client and the fleet only. A client with five
        // assets, two of them without a site, shows 5 while its customers add up to 3.
        if (!siteIdOf(state, id).isEmpty()) {
            counts[QStringLiteral("customer:") + customerIdOf(state, id)].add(lifecycle);
            counts[QStringLiteral("site:") + siteIdOf(state, id)].add(lifecycle);
        }
    }
    QJsonArray scopes;
    // Visibility decides which scopes are listed and not what was counted: the tally above ran
    // over all of the account's assets. A scope that has none gets a default Counts from the
    // lookup.
    for (const Node &node : visibleNodes(hierarchyOf(state, *read.account), read.visibility)) {
        QJsonObject scope = scopeJson(node);
        if (counted)
            scope.insert("asset_counts", counts.value(node.type + u':' + node.id).toJson());
        scopes.append(scope);
    }
    QJsonObject capabilities {
        {"management_v1", true},        {"sorting", true},
        {"categories", true},           {"summary", true},
        {"create_untracked", true},     {"history_v1", true},
        {"bluetooth_enrollment", true}, {"bulk_limit", 100},
    };
    // A client has to look for the key itself, since it is left out and not set to false.
    if (!panel.refuseVisibilityKeys)
        capabilities.insert("hierarchy_visibility_v1", true);
    // The admission result is not used for the token, so the session is looked up again from the
    // cookie. If none is found, the token is empty and the rest of the reply stays the same.
    const std::optional<DemoState::Session> session
        = state.session(request.cookie(QStringLiteral("sessionid")).value_or(QString()));
    QJsonObject body {{"capabilities", capabilities},
                      {"scopes", scopes},
                      {"csrf_token", session ? session->csrfToken : QString()}};
    if (counted)
        body.insert("asset_counts", fleet.toJson());
    return hierarchyReply(state, read, body);
}

// What a filtered read asks for, after defaults. Once filterOf() has returned one, the status is
// "all" or one of kLifecycles, while search and category are still the request's own text.
// filterOf() fills the fields by position, so their order matters.
struct Filter
{
    Node scope;
    QString search;
    QString status;
    QString category;
};

std::variant<Filter, DemoResponse> filterOf(DemoState &state, const DemoAccount &account,
                                            const DemoRequest &request)
{
    // The scope is resolved first, so when both scope and status are bad, the client hears about
    // the scope.
    auto scope = requestScope(state, account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&scope))
        return *refusal;
    // Leaving out the status means "active" and not everything; a client that wants all lifecycles
    // has to send "all". The category does default to "all".
    Filter filter {std::get<Node>(scope), request.queryValue("q").value_or(QString()),
                   request.queryValue("status").value_or(QStringLiteral("active")),
                   request.queryValue("category").value_or(QStringLiteral("all"))};
    if (filter.status != u"all" && !kLifecycles.contains(filter.status))
        return DemoResponse::error(400, QStringLiteral("Unknown status."));
    return filter;
}

// A hierarchy read admitted, with the scope and filters it asks for.
struct FilteredRead
{
    HierarchyRead read;
    Filter filter;
};

// Admission has to come first because the filter is resolved against the admitted account. Either
// step can end the request, and callers see both refusals in the same way.
std::variant<FilteredRead, DemoResponse> admitFiltered(DemoState &state, const DemoRequest &request,
                                                       const QString &route)
{
    auto admitted = admitHierarchy(state, request, route);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const HierarchyRead read = std::get<HierarchyRead>(admitted);
    auto filtered = filterOf(state, *read.account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&filtered))
        return *refusal;
    return FilteredRead {read, std::get<Filter>(filtered)};
}

DemoResponse summary(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitFiltered(state, request, DemoAssetControl::kSummary);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const auto &[read, filter] = std::get<FilteredRead>(admitted);
    QHash<QString, int> counts;
    int total = 0;
    for (const QJsonObject &row : scopedRows(state, *read.account, filter.scope, filter.search)) {
        if (!matchesCategory(row, filter.category)
            || (filter.status != u"all" && lifecycleOfRow(row) != filter.status))
            continue;
        ++total;
        // Each row is counted three times: under its lifecycle, in the tracked pair and in the
        // installed pair. Both pairs rest on the serial number, so ten rows with seven serials
        // give 7 tracked, 7 installed, and 3 each for the opposites.
        ++counts[lifecycleOfRow(row)];
        const bool tracked = !row.value("serial_number").toString().isEmpty();
        ++counts[tracked ? QStringLiteral("tracked") : QStringLiteral("not_tracked")];
        ++counts[tracked ? QStringLiteral("installed") : QStringLiteral("not_installed")];
    }
    QJsonObject totals {{"total", total}};
    // Reading a fixed list of keys puts a 0 in the reply where nothing was counted. Under the
    // default status, for example, "deactivated" is always 0, because the loop skipped those rows.
    for (const char *key : {"active", "activation_ready", "deactivated", "installed",
                            "not_installed", "tracked", "not_tracked"})
        totals.insert(QLatin1StringView(key), counts.value(QString::fromLatin1(key)));
    return hierarchyReply(state, read,
                          {{"summary", totals},
                           {"scope", scopeJson(filter.scope)},
                           {"query", filter.search.trimmed()},
                           {"status", filter.status},
                           {"category", filter.category}});
}

// The category in the request is read but not applied, so the counts cover the choices a user
// could switch to and not just the current one.
DemoResponse categories(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitFiltered(state, request, DemoAssetControl::kCategories);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const auto &[read, filter] = std::get<FilteredRead>(admitted);
    int all = 0;
    int uncategorised = 0;
    // The hash has no useful order, so this list remembers the order in which categories first
    // turn up, and the items follow it.
    QList<QPair<QString, QString>> order;
    QHash<QString, int> counts;
    for (const QJsonObject &row : scopedRows(state, *read.account, filter.scope, filter.search)) {
        if (filter.status != u"all" && lifecycleOfRow(row) != filter.status)
            continue;
        // Rows are counted here and memberships below, so the item counts can add up to more than
        // all_count: two assets that are both in the same two categories give 2 here and 2 for
        // each item.
        ++all;
        const QJsonArray categories = row.value("categories").toArray();
        if (categories.isEmpty())
            ++uncategorised;
        for (const QJsonValue &category : categories) {
            const QString id = category.toObject().value("id").toString();
            // This test has to precede the increment, which creates the entry; the other way
            // round, no category would ever reach the list.
            if (!counts.contains(id))
                order.append({id, category.toObject().value("name").toString()});
            ++counts[id];
        }
    }
    QJsonArray items;
    for (const auto &[id, name] : order)
        items.append(QJsonObject {{"id", id}, {"name", name}, {"count", counts.value(id)}});
    return hierarchyReply(state, read,
                          {{"all_count", all},
                           {"uncategorised_count", uncategorised},
                           {"items", items},
                           {"scope", scopeJson(filter.scope)},
                           {"query", filter.search.trimmed()},
                           {"status", filter.status}});
}

// Maps the short sort names to row fields; any other name is taken as a field of the row, which is
// how "reference" and "name" work. A field that is missing or not text gives an empty key, so an
// unknown sort name leaves all rows equal and is not refused.
QString sortKey(const QJsonObject &row, const QString &key)
{
    if (key == u"client")
        return row.value("client_name").toString();
    if (key == u"customer")
        return row.value("customer_name").toString();
    if (key == u"site")
        return row.value("site_name").toString();
    if (key == u"device")
        return row.value("tracker_label").toString();
    if (key == u"status")
        return lifecycleOfRow(row);
    return row.value(key).toString();
}

DemoResponse assets(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitFiltered(state, request, DemoAssetControl::kAssets);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const auto &[read, filter] = std::get<FilteredRead>(admitted);
    const QString sort = request.queryValue("sort").value_or(QStringLiteral("reference"));
    bool limitRead = false;
    // The flag tells a failed conversion apart from a number, so "abc" is refused; only an absent
    // limit falls back to 50.
    const int limit = request.queryValue("limit").value_or(QStringLiteral("50")).toInt(&limitRead);
    const QString cursor = request.queryValue("cursor").value_or(QString());
    if (!limitRead || limit < 1 || limit > 100)
        return DemoResponse::error(400, QStringLiteral("limit must be 1 to 100."));
    if (!cursor.isEmpty() && !cursor.startsWith(u'o'))
        return DemoResponse::error(400, QStringLiteral("Unknown cursor."));

    Counts counts;
    QList<QJsonObject> matching;
    for (QJsonObject &row : scopedRows(state, *read.account, filter.scope, filter.search)) {
        if (!matchesCategory(row, filter.category))
            continue;
        // Counting before the status test lets the reply show how many rows each lifecycle has,
        // while the items hold only the chosen one. The row is moved away just after, so nothing
        // may read it past that point.
        counts.add(lifecycleOfRow(row));
        if (filter.status == u"all" || lifecycleOfRow(row) == filter.status)
            matching.append(std::move(row));
    }
    const QString key = sort.startsWith(u'-') ? sort.mid(1) : sort;
    // Each page is a new request that sorts again, so rows with equal keys must come out in the
    // same order each time, or a row could appear on two pages or on none. The stable sort gives
    // that as long as the rows arrive in the same order.
    std::stable_sort(
        matching.begin(), matching.end(), [&key](const QJsonObject &a, const QJsonObject &b) {
            return QString::compare(sortKey(a, key), sortKey(b, key), Qt::CaseInsensitive) < 0;
        });
    // Reversing the whole list also turns round rows with equal keys, which makes "-name" the
    // exact mirror of "name".
    if (sort.startsWith(u'-'))
        std::reverse(matching.begin(), matching.end());
    const int offset = cursor.isEmpty() ? 0 : cursor.mid(1).toInt();
    QJsonArray items;
    for (int index = offset; index < std::min<int>(offset + limit, int(matching.size())); ++index)
        items.append(matching[index]);
    QJsonObject body {{"counts", counts.toJson()},        {"items", items},
                      {"scope", scopeJson(filter.scope)}, {"query", filter.search.trimmed()},
                      {"status", filter.status},          {"sort", sort},
                      {"category", filter.category},      {"total_matching", int(matching.size())}};
    const DemoAssetControl &panel = control(state);
    // With overlapPages on, the next page starts one row early: at limit 50 the first page points
    // to "o49", so its last row is sent twice.
    const int next = panel.overlapPages ? offset + limit - 1 : offset + limit;
    const QString firstNext = QStringLiteral("o%1").arg(panel.overlapPages ? limit - 1 : limit);
    std::optional<QString> named;
    // Equality means the page ended exactly at the last match, so no cursor is named. repeatCursor
    // returns the request's own cursor, except on the first page, which has none.
    if (offset + limit < matching.size())
        named = panel.repeatCursor && !cursor.isEmpty() ? cursor : QStringLiteral("o%1").arg(next);
    // This overrides the choice above and sends every page after the second back to the second.
    // With 120 rows and limit 50, the cursors run o50, o100, o50, o100 without end, even though
    // o100 is the last page. An empty page is left alone, so it still ends the list.
    if (panel.cycleCursor && !cursor.isEmpty() && cursor != firstNext && !items.isEmpty())
        named = firstNext;
    if (named)
        body.insert("next_cursor", *named);
    return hierarchyReply(state, read, body);
}

// The web and pre-start links are present for each asset. The map link needs both a location and
// an active lifecycle, and the settings link goes away for assets listed in withoutSettings.
QJsonArray actionsOf(DemoState &state, const QString &assetId)
{
    const auto link = [&assetId](const char *key, const char *label, const char *page) {
        return QJsonObject {{"key", key},
                            {"label", label},
                            {"path", QString::fromLatin1(page) + "?asset_id=" + assetId}};
    };
    QJsonArray actions {link("web", "Open in Asset Control", "/asset-control-2/")};
    if (platformAsset(state, assetId).contains("location")
        && lifecycleOf(state, assetId) == u"active")
        actions.append(link("map", "Show on map", "/map/"));
    if (!control(state).withoutSettings.contains(assetId))
        actions.append(link("settings", "Asset settings", "/asset_settings/"));
    actions.append(link("prestart", "Pre-starts", "/pre-start/"));
    return actions;
}

QJsonObject detailOf(DemoState &state, const QString &assetId)
{
    const QJsonObject asset = platformAsset(state, assetId);
    const QJsonObject location = asset.value("location").toObject();
    const int index = assetId.toInt() - DemoFleet::kFirstAssetId;
    const QJsonObject row = demoAssetControlRow(state, assetId);
    // The row has no "readings" for an asset without a serial number. This is then an empty
    // object, and the hours and odometer below fall back to a unit with no value.
    const QJsonObject stored = row.value("readings").toObject();
    // A reading starts as a unit alone; without a "value" key it says that nothing was measured,
    // which a 0 would not.
    QJsonObject fuel {{"unit", "%"}};
    QJsonObject voltage {{"unit", "V"}};
    if (!location.isEmpty()) {
        const QString observed = location.value("receive_time").toString();
        // The fuel level is made up from the asset's index and stays within 0 to 99: index 12
        // gives 132 % 100 = 32.
        fuel
            = QJsonObject {{"unit", "%"}, {"value", (index * 11) % 100}, {"observed_at", observed}};
        // The stored voltage is a thousand times the unit shown: 12600 becomes 12.6 V.
        voltage = QJsonObject {{"unit", "V"},
                               {"value", location.value("external_voltage").toDouble() / 1000.0},
                               {"observed_at", observed}};
    }
    return {{"item", row},
            {"readings",
             QJsonObject {{"engine_hours",
                           stored.value("engine_hours").toObject().isEmpty()
                               ? QJsonObject {{"unit", "h"}}
                               : stored.value("engine_hours").toObject()},
                          {"odometer_km",
                           stored.value("odometer_km").toObject().isEmpty()
                               ? QJsonObject {{"unit", "km"}}
                               : stored.value("odometer_km").toObject()},
                          {"fuel_percent", fuel},
                          {"supply_voltage", voltage}}},
            {"actions", actionsOf(state, assetId)}};
}

DemoResponse assetDetail(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitHierarchy(state, request, DemoAssetControl::kAssetDetail);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const HierarchyRead read = std::get<HierarchyRead>(admitted);
    // The asset is resolved against the account that the first step admitted, so the two steps
    // cannot change places.
    auto asset = pathAsset(state, *read.account, request);
    if (auto *refusal = std::get_if<DemoResponse>(&asset))
        return *refusal;
    return hierarchyReply(state, read, detailOf(state, std::get<QString>(asset)));
}

} // namespace demo_asset_control
