#pragma once

#include "app/launcher/launcher_sidebar_state.h"
#include "app/launcher/offline_status.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CVIconButton;
class MobileWorkspaceDrawerExpansion;
class LauncherOptionsGrid;
class MobileWorkspaceDrawer;
class NavigationCatalog;
struct MobileWorkspaceDrawerInputs;
struct NavigationPage;
class WorkspaceNativeSidebarSurface;
class QAbstractButton;
class QBoxLayout;
class QScrollArea;
class QVariantAnimation;

// What the native home shows and can do; the boot screen hands it every
// action and value. An optional action left empty hides its control.
struct LauncherInputs
{
    // The home is the page shown.
    bool visible = true;
    OfflineStatus offlineStatus;
    std::function<void()> dashboard;
    std::function<void()> liveMap;
    std::function<void()> apps;
    std::function<void()> prestarts;
    std::function<void()> profile;
    std::function<void()> logOut;
    std::function<void()> installTracker;
    // Given only while the web workspace has open tabs.
    std::function<void()> resume;
    std::function<void()> savedTabs;
    std::function<void()> theme;
    std::function<void()> search;
    std::function<void()> inbox;
    int inboxCount = 0;
    // Given only while the native screens are available to the account.
    std::function<void()> maintenance;
    std::function<void()> assetControl;
    // The sidebar layout (the home's on the desktop).
    bool desktopSidebar = true;
    // The sidebar's catalogue: none until one has loaded.
    std::shared_ptr<const NavigationCatalog> catalog;
    bool catalogLoading = false;
    std::optional<QString> catalogError;
    std::function<void()> retryCatalog;
    std::function<void(const NavigationPage &page)> openPage;
    // Which of the catalogue's groups are open, shared with the workspace's
    // sidebars.
    std::shared_ptr<MobileWorkspaceDrawerExpansion> sidebarExpansion;
};

// The native home: the first screen a signed-in user sees. A header with
// the menu button, the sidebar with the platform's navigation catalogue and
// quick actions, and the home itself: the brand logo, search and inbox,
// cards that open the native screens and platform pages, a way back to open
// web tabs, and the profile and log-out actions. It holds no logic of its
// own: every choice goes back through its inputs.
class LauncherScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LauncherScreen(LauncherInputs inputs, QWidget *parent = nullptr);
    ~LauncherScreen() override;

    // Takes new inputs; the cards are made again only when what they show
    // changed, and the sidebar keeps its state.
    void setInputs(LauncherInputs inputs);
    const LauncherInputs &inputs() const { return m_inputs; }
    // Offered only while the web workspace has open tabs; none hides it.
    void setResumeAction(std::function<void()> resume);
    // Says that the machine has no connection, while it has none.
    void setOffline(bool offline);
    bool showsOffline() const;

    // What shows, for the frames around it and for tests.
    bool sidebarVisible() const;
    bool sidebarDocked() const;
    // Null until the sidebar first shows; then kept while hidden.
    QWidget *sidebar() const { return m_sidebar; }
    MobileWorkspaceDrawer *drawer() const;
    QAbstractButton *menuButton() const;
    QScrollArea *scrollView() const { return m_scroll; }

    // Back to the top of the home, over 260 ms; nothing when already there.
    void _scrollToTop();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHome();
    QWidget *buildSidebar();
    MobileWorkspaceDrawerInputs drawerInputs() const;
    void rebuildCards();
    void syncControls();
    void syncHeader();
    void syncSidebar();
    void syncDrawer();
    // Runs `action` after hiding the sidebar in a narrow window.
    void runFromSidebar(const std::function<void()> &action);
    void toggleSidebar();
    void dismissSidebar();
    bool sidebarLayout() const;

    LauncherInputs m_inputs;
    LauncherSidebarState m_sidebarState;
    bool m_offline = false;
    // What the cards were made for; another value makes them again.
    QString m_cardsKey;

    QWidget *m_header = nullptr;
    QBoxLayout *m_headerLayout = nullptr;
    CVIconButton *m_menuButton = nullptr;
    WorkspaceNativeSidebarSurface *m_surface = nullptr;
    QPointer<QWidget> m_sidebar;
    QPointer<MobileWorkspaceDrawer> m_drawer;
    QScrollArea *m_scroll = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
    QWidget *m_searchRow = nullptr;
    QAbstractButton *m_searchButton = nullptr;
    QAbstractButton *m_inboxButton = nullptr;
    QAbstractButton *m_resumeButton = nullptr;
    QWidget *m_offlineNotice = nullptr;
    LauncherOptionsGrid *m_mainGrid = nullptr;
    LauncherOptionsGrid *m_secondGrid = nullptr;
};

// Asks whether to log out; yes only when the user confirms. `pendingCount`
// completed pre-starts still wait on this device to upload.
QCoro::Task<bool> confirmLogout(QWidget *context, int pendingCount);
