/*
 * Converts an Asset Control tab's request to and from JSON, registers its tab kind and opens such
 * tabs. fromJson throws WorkspaceFormatException on metadata that does not fit together, while
 * toJson writes what it holds without checking. The header action set up at registration leads to
 * openNativeAssetControlTab, which passes the request to the shell state.
 */
#include "app/asset_control/asset_control_tab.h"

#include "app/workspace/native_request_json.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/native_tabs_scope.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_exception.h"

#include <QSet>

QJsonObject NativeAssetControlTabRequest::toJson() const
{
    QJsonObject json {{QStringLiteral("scope_type"), scopeType}};
    // An unset id is left out rather than written as null.
    if (scopeId)
        json.insert(QStringLiteral("scope_id"), *scopeId);
    if (assetId)
        json.insert(QStringLiteral("asset_id"), *assetId);
    return json;
}

NativeAssetControlTabRequest NativeAssetControlTabRequest::fromJson(const QJsonObject &json)
{
    static const QSet<QString> keys {QStringLiteral("scope_type"), QStringLiteral("scope_id"),
                                     QStringLiteral("asset_id")};
    static const QSet<QString> scopeTypes {QStringLiteral("all"), QStringLiteral("client"),
                                           QStringLiteral("customer"), QStringLiteral("site")};
    if (!hasOnlyKeys(json, keys))
        throw WorkspaceFormatException(QStringLiteral("Invalid Asset Control metadata."));
    const QString invalidScope = QStringLiteral("Invalid Asset Control scope.");
    const QString invalidRecord = QStringLiteral("Invalid Asset Control record.");
    const QJsonValue scopeType = json.value(QStringLiteral("scope_type"));
    // A missing scope_type fails here too, since an absent key gives a value that is not a string.
    if (!scopeType.isString() || !scopeTypes.contains(scopeType.toString()))
        throw WorkspaceFormatException(invalidScope);

    NativeAssetControlTabRequest request;
    request.scopeType = scopeType.toString();
    request.scopeId = optionalRecordId(json, QStringLiteral("scope_id"), invalidRecord);
    // Throws when both sides agree: "all" with a scope_id (true, true) or "site" without one
    // (false, false). "site" with an id and "all" without one pass.
    if (request.scopeId.has_value() == (request.scopeType == QLatin1String("all")))
        throw WorkspaceFormatException(invalidScope);
    // Independent of the scope: an asset id may come with "all" as well.
    request.assetId = optionalRecordId(json, QStringLiteral("asset_id"), invalidRecord);
    return request;
}

void registerAssetControlTabs(NativeTabRegistry &registry,
                              NativeScreenBuilder<NativeAssetControlTabRequest> builder)
{
    NativeTabKind kind = nativeTabKind<NativeAssetControlTabRequest>(QStringLiteral("machinery"));
    kind.menuPath = QStringLiteral("/asset-control-2/");
    kind.canonicalOnOpen = true;
    kind.reuses = &reusesTabWithSameRequest;
    kind.update = &canonicalNativeTabUpdate<NativeAssetControlTabRequest>;
    kind.updateRetitles = true;
    kind.closeGuards = true;
    kind.dropsWhenUnavailable = true;
    kind.builder = nativeTabBuilder(std::move(builder));
    kind.attachScope = nativeTabsScope<NativeAssetControlTabRequest>({.updateRequest = true});
    kind.headerAction = NativeTabHeaderAction {
        .icon = QStringLiteral("precision_manufacturing"),
        .label = QStringLiteral("Open native Asset Control"),
        .open = [](WebviewShellState &state) { openNativeAssetControlTab(state); },
    };
    // Moves the finished kind into the registry, so its fields must be set before this call.
    registry.add(std::move(kind));
}

bool openNativeAssetControlTab(WebviewShellState &state,
                               const std::optional<NativeAssetControlTabRequest> &request)
{
    // Without a request, a default-constructed one is opened; the result is what the shell state
    // returns.
    return state.openNativeTab(
        NativeTabRequest::of(request.value_or(NativeAssetControlTabRequest {})));
}
