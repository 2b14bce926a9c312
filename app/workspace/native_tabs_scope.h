#pragma once

#include "app/workspace/native_tab_kind.h"
#include "app/workspace/native_tab_scopes.h"
#include "app/workspace/webview_shell_state.h"
#include "toolkit/widgets/scope.h"

// The scope through which a feature's screens open tabs of the feature and,
// inside such a tab, keep its request and title. One template serves every
// feature; each feature names its instantiation (NativeHistoryTabsScope,
// ...). Operations the workspace did not set do nothing (open answers false).

template<class Request> struct NativeTabsScopeData
{
    // True when a tab was opened or an equal one selected.
    NativeScopeAction<bool(const Request &)> open;
    NativeScopeAction<void(const QString &)> onUpdateTitle;
    NativeScopeAction<void(const Request &)> onUpdateRequest;

    bool operator==(const NativeTabsScopeData &) const = default;
};

template<class Request> class NativeTabsScope : public NativeTabsScopeBase
{
public:
    explicit NativeTabsScope(NativeTabsScopeData<Request> data = {}, QObject *parent = nullptr)
        : NativeTabsScopeBase(parent)
        , m_data(std::move(data))
    { }

    static NativeTabsScope *maybeOf(const QWidget *context)
    {
        return findScope<NativeTabsScope>(context);
    }

    const NativeTabsScopeData<Request> &data() const { return m_data; }
    void setData(NativeTabsScopeData<Request> data)
    {
        if (data == m_data)
            return;
        m_data = std::move(data);
        Q_EMIT changed();
    }

    // False when the workspace cannot host such a tab.
    bool open(const Request &request) const
    {
        return m_data.open && *m_data.open && (*m_data.open)(request);
    }
    void updateTitle(const QString &title) const
    {
        if (m_data.onUpdateTitle && *m_data.onUpdateTitle)
            (*m_data.onUpdateTitle)(title);
    }
    void updateRequest(const Request &request) const
    {
        if (m_data.onUpdateRequest && *m_data.onUpdateRequest)
            (*m_data.onUpdateRequest)(request);
    }

private:
    NativeTabsScopeData<Request> m_data;
};

// Which operations a feature's scope offers.
struct NativeTabsScopeOperations
{
    // In every native tab; a tab of an isolated user opens none when
    // `openFromPrimaryOnly`, since such tabs belong to the signed-in user.
    bool open = false;
    bool openFromPrimaryOnly = false;
    // Inside a tab of the feature only.
    bool updateRequest = false;
    bool updateTitle = false;
};

// The attachScope rule of a feature whose scope is NativeTabsScope<Request>.
template<class Request>
std::function<void(QWidget *, const NativeTabScopeContext &)>
nativeTabsScope(NativeTabsScopeOperations operations)
{
    return [operations](QWidget *host, const NativeTabScopeContext &context) {
        const QPointer<WebviewShellState> state = context.state;
        const QString tabId = context.tabId;
        NativeTabsScopeData<Request> data;
        if (operations.open) {
            const bool allowed = context.primaryProfile || !operations.openFromPrimaryOnly;
            data.open = nativeScopeAction<bool(const Request &)>(
                [state, allowed](const Request &request) {
                    return allowed && state && state->openNativeTab(NativeTabRequest::of(request));
                });
        }
        if (context.ownKind && operations.updateRequest) {
            data.onUpdateRequest
                = nativeScopeAction<void(const Request &)>([state, tabId](const Request &request) {
                      if (state)
                          state->updateNativeTabRequest(tabId, NativeTabRequest::of(request));
                  });
        }
        if (context.ownKind && operations.updateTitle) {
            data.onUpdateTitle
                = nativeScopeAction<void(const QString &)>([state, tabId](const QString &title) {
                      if (state)
                          state->updateNativeTabTitle(tabId, title);
                  });
        }
        attachScope(host, new NativeTabsScope<Request>(std::move(data)));
    };
}
