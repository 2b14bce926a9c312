/*
 * Builds the pre-start workspace in two settings, as a workspace tab and as a page of its own.
 * Both fill the same inputs from a map tab context; they differ in when the context is read and in
 * who handles closing and an expired session.
 */
#include "app/prestart/home/prestart_tab_builder.h"

#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/prestart/home/native_prestart_workspace.h"
#include "app/workspace/native_tab_scopes.h"

NativeScreenBuilder<NativePrestartTabRequest>
prestartTabBuilder(std::function<LiveMapTabContext()> context)
{
    if (!context)
        return {};
    return [context](QWidget *parent, const NativePrestartTabRequest &request) -> QWidget * {
        // Read anew for each tab, then copied into createApi, so a tab keeps the context it was
        // built with.
        const LiveMapTabContext made = context();
        QPointer<QWidget> host(parent);
        NativePrestartWorkspaceInputs inputs {request, {}, {}, {}, {}};
        inputs.createApi = [made] { return createPinnedLiveMapApi(made); };
        inputs.verifyAccount = made.verifyAccount;
        // Outside a tab scope onClose stays unset.
        if (NativeWorkspaceTabScope::maybeOf(parent))
            inputs.onClose = [host] {
                // The scope is looked up again on closing, as the host may be gone by then.
                if (NativeWorkspaceTabScope *scope
                    = host ? NativeWorkspaceTabScope::maybeOf(host) : nullptr)
                    scope->back();
            };
        inputs.onSessionExpired = made.onAuthExpired;
        return new NativePrestartWorkspace(std::move(inputs), parent);
    };
}

std::function<QWidget *(const NativePrestartTabRequest &, std::function<void()>,
                        std::function<void()>)>
prestartPageBuilder(LiveMapTabContext context)
{
    // The context is fixed when the builder is made, and the page is returned without a parent.
    return [context](const NativePrestartTabRequest &request, std::function<void()> back,
                     std::function<void()> onSessionExpired) -> QWidget * {
        NativePrestartWorkspaceInputs inputs {request, {}, {}, {}, {}};
        inputs.createApi = [context] { return createPinnedLiveMapApi(context); };
        inputs.verifyAccount = context.verifyAccount;
        inputs.onClose = std::move(back);
        inputs.onSessionExpired = std::move(onSessionExpired);
        return new NativePrestartWorkspace(std::move(inputs));
    };
}
