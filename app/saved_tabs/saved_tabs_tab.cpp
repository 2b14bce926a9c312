#include "app/saved_tabs/saved_tabs_tab.h"

#include "app/workspace/native_tab_registry.h"
#include "app/workspace/webview_shell_state.h"

void registerSavedTabsTabs(NativeTabRegistry &registry,
                           NativeScreenBuilder<NativeSavedTabsTabRequest> builder)
{
    NativeTabKind kind = nativeTabKind<NativeSavedTabsTabRequest>(QStringLiteral("bookmarks"));
    kind.allowsNoRequest = true;
    kind.reuses = &reusesTabWithSameRequest;
    kind.restoreReusesEqualTab = true;
    kind.dropsWhenUnavailable = true;
    kind.builder = nativeTabBuilder(std::move(builder));
    registry.add(std::move(kind));
}

bool openNativeSavedTabsTab(WebviewShellState &state)
{
    return state.openNativeTab(NativeTabRequest::of(NativeSavedTabsTabRequest {}));
}
