#pragma once

#include "app/workspace/native_tab_kind.h"
#include "app/workspace/webview_tab_info.h"

#include <QList>
#include <QObject>
#include <QPointer>

class NativeMapTabToolbarController;
class WebviewShellState;

// Hands the workspace's one map toolbar controller to the screen of a map
// tab. The dock that screen makes registers here, so that the workspace
// knows which tab holds the placement's owner.
class NativeMapTabToolbarScope : public QObject
{
    Q_OBJECT
public:
    explicit NativeMapTabToolbarScope(NativeMapTabToolbarController *controller,
                                      QObject *parent = nullptr);

    // The nearest scope at or above `context`, or null.
    static NativeMapTabToolbarScope *scopeOf(const QWidget *context);
    // The nearest scope's controller, or null outside a map tab.
    static NativeMapTabToolbarController *maybeOf(const QWidget *context);

    NativeMapTabToolbarController *controller() const;
    void setDock(const QObject *dock) { m_dock = dock; }
    // `owner` is the dock of this scope's tab.
    bool holds(const void *owner) const { return owner && m_dock && m_dock.data() == owner; }

private:
    QPointer<NativeMapTabToolbarController> m_controller;
    QPointer<const QObject> m_dock;
};

// The attachScope rule of map tabs: their own tab gets the scope.
void attachNativeMapTabToolbarScope(QWidget *host, const NativeTabScopeContext &context);

// Marks the pane's tabs for the docked toolbar: the tab whose screen owns
// the placement shows the scope label beside its profile, and, when it is
// the pane's selected tab while the toolbar docks, holds the placeholder.
void dockNativeMapTabToolbar(QList<WebviewTabInfo> &tabs, const WebviewShellState &state,
                             const QString &selectedId);
