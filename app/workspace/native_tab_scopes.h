#pragma once

#include "app/widgets/cv_icon_button.h"
#include "app/workspace/native_close_guard.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Route;

// How a native screen reaches the workspace tab that hosts it. The shell
// attaches these scopes (and each feature's NativeTabsScope) to each native
// tab's content; a screen asks for the
// nearest one with maybeOf() and, finding none, runs on its own (for example
// when it is pushed as an ordinary page). A scope emits changed() only when
// one of its fields really changed, so dependants rebuild on changed().

// One operation a scope offers. Operations compare by identity: the shell
// makes each one once per tab, so a rebuilt scope whose operations are the
// same objects counts as unchanged.
template<class Signature> using NativeScopeAction = std::shared_ptr<const std::function<Signature>>;

template<class Signature, class Functor> NativeScopeAction<Signature> nativeScopeAction(Functor &&f)
{
    return std::make_shared<const std::function<Signature>>(std::forward<Functor>(f));
}

// A button a screen offers to a bottom navigation bar.
struct NativeWorkspaceBottomAction
{
    // Stable identity: "map-assets", "home-inbox", ...
    QString id;
    QString label;
    // "Search fleet", "Inbox (3 unread)", ...
    QString tooltip;
    // A CV icon ligature name.
    QString icon;
    // None shows the button disabled.
    std::function<void()> onPressed;
    int badgeCount = 0;
    bool toggle = false;
    bool selected = false;
};

struct NativeWorkspaceTabScopeData
{
    // Closes the tab through the shell's normal close, close guard included.
    NativeScopeAction<void()> closeTab;
    // Runs the workspace back action while this tab is the selected tab.
    NativeScopeAction<void()> onBack;
    NativeScopeAction<void(const std::optional<NativeWorkspaceBackAction> &)> onRegisterBackAction;
    // "Back", "Home", "Back to <title>" or the registered back action's label.
    QString backLabel = QStringLiteral("Back");
    bool backGoesHome = false;
    bool backEnabled = false;
    // The workspace shows its own way out, so the screen need not.
    bool navigationProvided = false;
    NativeScopeAction<void(bool)> onFleetPanelVisibilityChanged;
    NativeScopeAction<void(const NativeCloseGuard &)> onRegisterCloseGuard;
    NativeScopeAction<void(const NativeCloseGuard &, const NativeCloseGuardReadiness &)>
        onRegisterCloseGuardReadiness;
    NativeScopeAction<void()> onToggleAiSidebar;
    bool aiSidebarVisible = false;
    bool bottomNavigationProvided = false;
    NativeScopeAction<void(const QList<NativeWorkspaceBottomAction> &)> onBottomActionsChanged;
    NativeScopeAction<void(bool)> onBottomBarHiddenChanged;

    bool operator==(const NativeWorkspaceTabScopeData &) const = default;
};

// The scope around one native tab.
class NativeWorkspaceTabScope : public QObject
{
    Q_OBJECT
public:
    explicit NativeWorkspaceTabScope(NativeWorkspaceTabScopeData data = {},
                                     QObject *parent = nullptr);

    // The nearest scope at or above `context`, or null.
    static NativeWorkspaceTabScope *maybeOf(const QWidget *context);

    const NativeWorkspaceTabScopeData &data() const { return m_data; }
    // Emits changed() when `data` differs from the current fields.
    void setData(NativeWorkspaceTabScopeData data);

    const QString &backLabel() const { return m_data.backLabel; }
    bool backGoesHome() const { return m_data.backGoesHome; }
    bool backEnabled() const { return m_data.backEnabled; }
    bool navigationProvided() const { return m_data.navigationProvided; }
    bool aiSidebarVisible() const { return m_data.aiSidebarVisible; }
    bool bottomNavigationProvided() const { return m_data.bottomNavigationProvided; }

    // Each runs the matching operation when the shell set one; otherwise
    // nothing happens.
    void closeTab() const;
    void back() const;
    // None clears the tab's back action.
    void registerBackAction(const std::optional<NativeWorkspaceBackAction> &action) const;
    // None unregisters.
    void registerCloseGuard(const NativeCloseGuard &guard) const;
    // An empty `ready` unregisters the guard and its readiness together.
    void registerCloseGuardReadiness(const NativeCloseGuard &guard,
                                     const NativeCloseGuardReadiness &ready) const;
    void toggleAiSidebar() const;
    void fleetPanelVisibilityChanged(bool visible) const;
    void bottomActionsChanged(const QList<NativeWorkspaceBottomAction> &actions) const;
    void bottomBarHiddenChanged(bool hidden) const;

Q_SIGNALS:
    void changed();

private:
    NativeWorkspaceTabScopeData m_data;
};

// The common base of the feature scopes (NativeTabsScope<Request>), which
// emits changed() only when one of their fields really changed.
class NativeTabsScopeBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// The back button of a native screen's header. At the root of a native tab
// it speaks for the workspace (the scope's label, a home icon when back goes
// home, enabled as the workspace says); on a page pushed inside the tab it is
// a plain "Back"; outside any tab it shows its own tooltip.
class NativeWorkspaceBackButton : public CVIconButton
{
    Q_OBJECT
public:
    // `tooltip` is used outside a native tab: "Close history", ...
    explicit NativeWorkspaceBackButton(std::function<void()> onPressed = {},
                                       QString tooltip = QStringLiteral("Back"),
                                       QWidget *parent = nullptr);
    ~NativeWorkspaceBackButton() override;

    void setOnPressed(std::function<void()> onPressed);

    // At the first page of a native tab (or above every page of it).
    bool atTabRoot() const { return m_atTabRoot; }

protected:
    bool event(QEvent *event) override;
    // The theme's ink, like the screen it stands on.
    QColor iconColour() const override;

private:
    void followScope();
    void refresh();
    const Route *enclosingRoute(const QObject *scopeHost) const;

    std::function<void()> m_onPressed;
    QString m_tooltip;
    QPointer<NativeWorkspaceTabScope> m_scope;
    QMetaObject::Connection m_scopeConnection;
    bool m_atTabRoot = false;
};
