/*
 * Builds the workspace widget for a tab request. The returned lambda holds copies of the inputs
 * function and the panels, overwrites the start scope, asset and navigation callbacks in freshly
 * made inputs, and moves the result into the new widget. The callbacks look up their tab from the
 * parent when they run, not when the widget is built.
 */
#include "app/asset_control/workspace/asset_control_workspace_tab.h"

#include "app/workspace/native_tab_scopes.h"
#include "app/workspace/native_tabs_scope.h"

NativeScreenBuilder<NativeAssetControlTabRequest>
assetControlTabBuilder(std::function<AssetControlWorkspaceInputs()> inputs,
                       AssetControlWorkspaceSlots panels)
{
    if (!inputs)
        return {};
    return [inputs, panels](QWidget *parent,
                            const NativeAssetControlTabRequest &request) -> QWidget * {
        AssetControlWorkspaceInputs made = inputs();
        AssetControlScope scope = AssetControlScope::of(request.scopeType, request.scopeId);
        scope.name.clear();
        made.initialScope = scope;
        made.initialAssetId = request.assetId;
        // The callbacks may run after the parent is gone; the guarded pointer is then null and
        // they do nothing.
        QPointer<QWidget> host(parent);
        // Without a tab scope around the parent, the onBack that came with the inputs stays in
        // place.
        if (NativeWorkspaceTabScope::maybeOf(parent))
            made.onBack = [host] {
                if (NativeWorkspaceTabScope *tab
                    = host ? NativeWorkspaceTabScope::maybeOf(host) : nullptr)
                    tab->back();
            };
        made.onDestination
            = [host](const AssetControlScope &at, const std::optional<QString> &assetId) {
                  NativeAssetControlTabsScope *tab
                      = host ? NativeAssetControlTabsScope::maybeOf(host) : nullptr;
                  if (!tab)
                      return;
                  NativeAssetControlTabRequest next;
                  next.scopeType = at.type;
                  next.scopeId = at.id;
                  next.assetId = assetId;
                  tab->updateRequest(next);
              };
        return new AssetControlWorkspace(std::move(made), panels, parent);
    };
}
