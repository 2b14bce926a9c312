#pragma once

#include "app/navigation/workspace_native_sidebar_layout.h"
#include "app/widgets/cv_theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QResizeEvent;

// Puts a window's native sidebar at the leading edge of its content: docked
// beside it in a wide window, over it above a dimming scrim in a narrow one
// (WorkspaceNativeSidebarLayout). The host keeps the open flag and calls the
// setters on every change; opening and closing are immediate.
//
// The sidebar is built (through the host's builder) only once the host asks
// to keep it alive, which hosts do from its first showing on; from then on it
// stays built while hidden, offstage (neither painted, hit, focused nor
// announced), so that it keeps its search text, groups and scroll position.
class WorkspaceNativeSidebarSurface : public QWidget
{
public:
    // Takes `child` (the window's content) over.
    WorkspaceNativeSidebarSurface(QWidget *child, std::function<QWidget *()> buildSidebar,
                                  QWidget *parent = nullptr);

    // The sidebar is open.
    void setSidebarVisible(bool visible);
    bool sidebarVisible() const { return m_visible; }
    void setKeepAlive(bool keepAlive);
    bool keepAlive() const { return m_keepAlive; }
    // Only light against not light matters.
    void setTheme(CVTheme theme);
    // Called when the scrim is tapped.
    void setOnDismiss(std::function<void()> onDismiss);

    // The layout at the current width.
    WorkspaceNativeSidebarGeometry sidebarGeometry() const;
    // Null until the sidebar is kept alive.
    QWidget *sidebar() const { return m_sidebar; }
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureSidebar();
    void relayout();

    QPointer<QWidget> m_child;
    std::function<QWidget *()> m_buildSidebar;
    QWidget *m_content = nullptr;
    QWidget *m_scrim = nullptr;
    QWidget *m_shadow = nullptr;
    QWidget *m_slot = nullptr;
    QPointer<QWidget> m_sidebar;
    bool m_visible = false;
    bool m_keepAlive = false;
    CVTheme m_theme = CVTheme::light;
    std::function<void()> m_onDismiss;
};
