/*
 * Defines the map as a kind of native tab: how its request is written to JSON and strictly read
 * back, when an open tab is reused or updated, and which builder makes its page. registerMapTabs()
 * joins these rules in one NativeTabKind and hands it to the registry. A map without a request and
 * a map with one are told apart throughout: the first matches by what a tab shows, the second by
 * equal JSON text.
 */
#include "app/live_map/map_tab.h"

#include "app/live_map/native_link_takeover.h"
#include "app/workspace/native_map_tab_toolbar_scope.h"
#include "app/workspace/native_request_json.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/native_tabs_scope.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_exception.h"

#include <QJsonArray>
#include <QSet>

namespace {

// Whatever its view, a request without an asset, a selection or a site shows
// the whole fleet.
bool showsWholeFleet(const NativeMapTabRequest &request)
{
    return !request.assetId && !request.assetIds && !request.siteId;
}

// Stricter than showsWholeFleet(): a request with only a client, a label or a view still shows the
// fleet, but it has content that the plain tab would lose.
bool isEmpty(const NativeMapTabRequest &request)
{
    return showsWholeFleet(request) && !request.clientId && !request.assetLabel && !request.view;
}

bool reusesMapTab(const WebviewTab &open, const NativeTabRequest &wanted)
{
    const auto *current = open.native ? open.native->as<NativeMapTabRequest>() : nullptr;
    // A plain map settles for an open tab on the whole fleet, whatever its client or view. A tab
    // with only client 7 is reused, one focused on asset 7 is not.
    if (!wanted.hasValue())
        return !current || showsWholeFleet(*current);
    return current && open.native->jsonText() == wanted.jsonText();
}

// An update never moves a tab that focuses an asset to another asset: it
// keeps the focus and takes only the new view.
std::optional<NativeTabRequest> narrowedMapUpdate(const NativeTabRequest &current,
                                                  const NativeTabRequest &update)
{
    const auto *shown = current.as<NativeMapTabRequest>();
    const auto *wanted = update.as<NativeMapTabRequest>();
    if (!wanted)
        return std::nullopt;
    // Only two requests that both name an asset can conflict. In the other cases the update is
    // taken whole, so one without an asset replaces the focus.
    if (!shown || !shown->assetId || !wanted->assetId)
        return update;
    // With asset 5 shown and an update for asset 9 with a new view, the result is asset 5 with
    // that view. The update's client and label are dropped, and an update without a view clears
    // the old one.
    NativeMapTabRequest narrowed;
    narrowed.assetId = shown->assetId;
    narrowed.clientId = shown->clientId;
    narrowed.assetLabel = shown->assetLabel;
    narrowed.view = wanted->view;
    return NativeTabRequest::of(narrowed);
}

NativeTabBuilder mapBuilder(NativeMapTabBuilders builders)
{
    // With neither screen the result is an empty function, which can be told from a builder that
    // fails to make a page.
    if (!builders.liveMap && !builders.requested)
        return {};
    return [builders](QWidget *parent, const NativeTabRequest &request) -> QWidget * {
        const auto *requested = request.as<NativeMapTabRequest>();
        // A request needs the second builder; without it the request is ignored and the plain live
        // map is built.
        if (requested && builders.requested)
            return builders.requested(parent, *requested);
        if (builders.liveMap) {
            if (QWidget *page = builders.liveMap(parent))
                return page;
        }
        // Reached when there is no plain builder or it returned null: an empty request then stands
        // for the whole fleet.
        return builders.requested ? builders.requested(parent, NativeMapTabRequest {}) : nullptr;
    };
}

} // namespace

// Absent fields are left out, never written as null, because tabs are matched by this text. An
// empty asset list is still written, since it is a selection and not the whole fleet. The order of
// the inserts does not matter: QJsonObject sorts its members by key.
QJsonObject NativeMapTabRequest::toJson() const
{
    QJsonObject json;
    if (assetId)
        json.insert(QStringLiteral("asset_id"), *assetId);
    if (assetIds)
        json.insert(QStringLiteral("asset_ids"), QJsonArray::fromStringList(*assetIds));
    if (clientId)
        json.insert(QStringLiteral("client_id"), *clientId);
    if (siteId)
        json.insert(QStringLiteral("site_id"), *siteId);
    if (assetLabel)
        json.insert(QStringLiteral("asset_label"), *assetLabel);
    if (view)
        json.insert(QStringLiteral("view"), view->toJson());
    return json;
}

NativeMapTabRequest NativeMapTabRequest::fromJson(const QJsonObject &json)
{
    const QString invalidTab = QStringLiteral("Invalid map tab.");
    static const QSet<QString> keys {QStringLiteral("asset_id"),    QStringLiteral("asset_ids"),
                                     QStringLiteral("client_id"),   QStringLiteral("site_id"),
                                     QStringLiteral("asset_label"), QStringLiteral("view")};
    // One unknown key fails the whole request, so a new field has to be added here as well as in
    // toJson().
    if (!hasOnlyKeys(json, keys))
        throw WorkspaceFormatException(invalidTab);
    const bool hasAssetId = isPresentMember(json, QStringLiteral("asset_id"));
    const bool hasSiteId = isPresentMember(json, QStringLiteral("site_id"));

    NativeMapTabRequest request;
    if (isPresentMember(json, QStringLiteral("asset_ids"))) {
        const QJsonValue list = json.value(QStringLiteral("asset_ids"));
        if (!list.isArray() || hasAssetId || hasSiteId)
            throw WorkspaceFormatException(QStringLiteral("Invalid map asset selection."));
        QStringList ids;
        QSet<QString> seen;
        for (const QJsonValue &entry : list.toArray()) {
            if (!entry.isString() || !isPlatformRecordId(entry.toString()))
                throw WorkspaceFormatException(QStringLiteral("Invalid map asset selection."));
            // The set only speeds up the lookup; the list keeps the order. ["7", "9", "7"] becomes
            // 7, 9.
            if (!seen.contains(entry.toString())) {
                seen.insert(entry.toString());
                ids.append(entry.toString());
            }
        }
        request.assetIds = ids;
    }

    request.siteId = optionalText(json, QStringLiteral("site_id"), 10, invalidTab);
    // The client is tested in the JSON because request.clientId is not filled until further down.
    if (request.siteId
        && (!isPlatformRecordId(*request.siteId) || hasAssetId
            || !isPresentMember(json, QStringLiteral("client_id"))))
        throw WorkspaceFormatException(QStringLiteral("Invalid map site scope."));

    const bool hasView = isPresentMember(json, QStringLiteral("view"));
    if (hasView && !json.value(QStringLiteral("view")).isObject())
        throw WorkspaceFormatException(QStringLiteral("Invalid saved map view."));

    request.assetId = optionalText(json, QStringLiteral("asset_id"), 128, invalidTab);
    request.clientId = optionalText(json, QStringLiteral("client_id"), 128, invalidTab);
    request.assetLabel = optionalText(json, QStringLiteral("asset_label"), 512, invalidTab);
    if (!hasView)
        return request;
    try {
        request.view = MapViewPreferences::fromJson(json.value(QStringLiteral("view")).toObject());
    } catch (const MapViewFormatException &error) {
        // The workspace reads requests expecting its own failure; a view that
        // cannot be read must not escape it.
        throw WorkspaceFormatException(error.message());
    }
    return request;
}

NativeTabRequest plainNativeMapTab()
{
    return NativeTabRequest(QString::fromLatin1(NativeMapTabRequest::kind),
                            NativeMapTabRequest().title());
}

NativeTabRequest nativeMapTab(const NativeMapTabRequest &request)
{
    // A link to the bare map page yields an empty request. Turned into the plain tab, it can reuse
    // any tab on the whole fleet instead of needing an equal JSON form.
    return isEmpty(request) ? plainNativeMapTab() : NativeTabRequest::of(request);
}

void registerMapTabs(NativeTabRegistry &registry, NativeMapTabBuilders builders)
{
    NativeTabKind kind = nativeTabKind<NativeMapTabRequest>(QStringLiteral("map"));
    kind.menuPath = QStringLiteral("/map/");
    kind.allowsNoRequest = true;
    kind.reuses = &reusesMapTab;
    kind.restoreReusesEqualTab = true;
    kind.update = &narrowedMapUpdate;
    // Passed as a copy, since `builders` is still needed for the link rule below.
    kind.builder = mapBuilder(builders);
    kind.attachScope = [tabs = nativeTabsScope<NativeMapTabRequest>(
                            {.open = true, .openFromPrimaryOnly = true, .updateRequest = true})](
                           QWidget *host, const NativeTabScopeContext &context) {
        tabs(host, context);
        attachNativeMapTabToolbarScope(host, context);
    };
    // Without the second builder no link rule is set, so platform map links are not taken over.
    if (builders.requested) {
        kind.requestFromLink = [](const QUrl &url, const QUrl &origin,
                                  bool pageCommitted) -> std::optional<NativeTabRequest> {
            const auto request = nativeMapRequestFromWebUrl(url, origin, pageCommitted);
            if (!request)
                return std::nullopt;
            return nativeMapTab(*request);
        };
    }
    kind.headerAction = NativeTabHeaderAction {
        .icon = QStringLiteral("map"),
        .label = QStringLiteral("Open map"),
        .open = [](WebviewShellState &state) { openNativeMapTab(state); },
    };
    registry.add(std::move(kind));
}

void openNativeMapTab(WebviewShellState &state, const std::optional<NativeMapTabRequest> &request)
{
    state.openNativeTab(request ? NativeTabRequest::of(*request) : plainNativeMapTab());
}
