#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class Navigator;
class NativeWorkspaceTabScope;
class WebviewShellState;

// The content of one native tab: the scopes through which its screen reaches
// the tab (the workspace's own, and one per registered kind), the
// window-content frame and theme host, and the tab's own navigator whose
// first page the builder of the tab's kind makes. A
// builder that is absent or builds nothing leaves an empty page. The host
// keeps its scopes in step with the state, and tells the state when the
// pages inside the tab change, since the back control depends on them.
class NativeTabHost : public QWidget
{
    Q_OBJECT
public:
    NativeTabHost(WebviewShellState *state, const QString &tabId, QWidget *parent = nullptr);
    ~NativeTabHost() override;

    const QString &tabId() const { return m_tabId; }
    Navigator *navigator() const { return m_navigator; }
    NativeWorkspaceTabScope *tabScope() const { return m_tabScope; }

    // A screen inside a native tab says whether it can take a back step of
    // its own (an inner navigator that can pop, an open search). Nothing
    // happens outside a native tab.
    static void reportCanGoBack(const QWidget *from, bool canGoBack);

private:
    class RouteObserver;

    void attachScopes();
    void refreshScopes();
    void canGoBackReported(bool canGoBack);
    // After the current frame, rebuilds the state's views if the tab is
    // still open.
    void scheduleRebuild();
    QWidget *buildRootPage(QWidget *parent);

    QPointer<WebviewShellState> m_state;
    QString m_tabId;
    NativeWorkspaceTabScope *m_tabScope = nullptr;
    Navigator *m_navigator = nullptr;
    std::unique_ptr<RouteObserver> m_routeObserver;
};
