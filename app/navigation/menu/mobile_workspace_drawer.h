#pragma once

#include "app/navigation/menu/drawer_palette.h"
#include "app/navigation/menu/mobile_workspace_drawer_state.h"
#include "app/navigation/workspace_sidebar_quick_action.h"
#include "app/widgets/cv_theme.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class BrandLogo;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;
class DrawerTheme;
class DrawerHeader;
class DrawerRowsModel;
class DrawerSearchField;
class DrawerAllAppsLink;
class DrawerLoadMessage;
class DrawerProgressBar;

// What a host hands the navigation menu. The compact drawer, the desktop
// sidebar and the home sidebar each fill it their own way; the host passes
// a new set whenever one of them changes.
struct MobileWorkspaceDrawerInputs
{
    // None while nothing has loaded.
    std::shared_ptr<const NavigationCatalog> catalog;
    // A load of the catalogue is under way.
    bool loading = false;
    // The host's message for a failed load.
    std::optional<QString> errorMessage;
    // The drawer header's "Bottom navigation" switch.
    bool bottomNavigationEnabled = false;
    // Under the drawer header's title.
    QString sessionLabel;
    // None: the theme in force where the menu sits.
    std::optional<CVTheme> theme;
    // The address of the page the user is on; none: the catalogue's own
    // active flags decide.
    std::optional<QUrl> currentUrl;
    // The menu stands beside a screen that is none of its pages (the app's
    // home): no page is marked, whatever the catalogue read last.
    bool noCurrentPage = false;
    // Which groups and apps are open, shared with the account's other
    // menus; none: the menu keeps its own.
    std::shared_ptr<MobileWorkspaceDrawerExpansion> expansion;
    bool showHeader = false;
    bool showBrand = false;
    // A tap on the brand logo emits brandTapped(); without, the logo is inert.
    bool brandTappable = false;
    // Buttons under the search field; may be empty.
    QList<WorkspaceSidebarQuickAction> quickActions;
    // The object name of the menu's surface.
    QString surfaceKey;
};

// The one native menu of the platform's apps and pages: search field,
// favourites, apps grouped by package into collapsible groups with their
// sub-pages, the all-apps link, badges and the page the user is on. It loads
// and opens nothing itself: every choice goes out through its signals, and
// its query and open groups last as long as the widget.
class MobileWorkspaceDrawer : public QWidget
{
    Q_OBJECT

public:
    explicit MobileWorkspaceDrawer(MobileWorkspaceDrawerInputs inputs, QWidget *parent = nullptr);
    ~MobileWorkspaceDrawer() override;

    void setInputs(MobileWorkspaceDrawerInputs inputs);
    const MobileWorkspaceDrawerInputs &inputs() const { return m_inputs; }
    const MobileWorkspaceDrawerState &state() const { return m_state; }

    QLineEdit *searchField() const;
    QListView *list() const { return m_list; }
    // What a tap on the shown list row does: opens its page or toggles its
    // group; `expandButton` taps an app row's expand button.
    void tapListRow(int listRow, bool expandButton = false);

    // Each is emitted from inside the menu's own event handling, so a host
    // that closes the menu in answer deletes it later (deleteLater()), never
    // in the slot.
Q_SIGNALS:
    // "Try again" under a load message.
    void retryRequested();
    // The drawer header's close button.
    void closeRequested();
    // The user picked a page.
    void pageOpened(const NavigationPage &page);
    // The drawer header's switch was flipped; the new value.
    void bottomNavigationChanged(bool enabled);
    // A tap on the brand logo, when brandTappable.
    void brandTapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followExpansion(const std::shared_ptr<MobileWorkspaceDrawerExpansion> &expansion);
    void buildHeader();
    void buildBody();
    void rebuildQuickActions();
    void applyTheme();
    void updateSearch(const QString &text);
    void refreshHeader();
    void refreshBody();
    void refreshRows();
    void refreshListHeight();
    void placeHeader();
    bool listKey(QKeyEvent *key);
    // Turns the chevron of the group or app `id` to the state it now shows, in
    // 180 ms, or at once where the desktop asks for reduced motion.
    void turnChevron(const QString &id);

    MobileWorkspaceDrawerInputs m_inputs;
    MobileWorkspaceDrawerState m_state;
    DrawerPalette m_palette;
    std::unique_ptr<DrawerTheme> m_theme;
    bool m_applyingTheme = false;
    QWidget *m_surface = nullptr;
    QVBoxLayout *m_surfaceLayout = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    // Holds the drawer header, brand row and search block; stays put while
    // the menu is tall enough, else scrolls away with the list.
    QWidget *m_header;
    DrawerHeader *m_drawerHeader;
    QWidget *m_drawerHeaderBlock = nullptr;
    QWidget *m_brandRow;
    QWidget *m_brandBlock = nullptr;
    BrandLogo *m_logo = nullptr;
    QLabel *m_brandName = nullptr;
    DrawerSearchField *m_search;
    QWidget *m_quickActions;
    DrawerAllAppsLink *m_allApps;
    DrawerProgressBar *m_progress;
    DrawerLoadMessage *m_loadMessage;
    QLabel *m_emptyMessage;
    QListView *m_list;
    DrawerRowsModel *m_model;
    QScrollArea *m_scroller;
    bool m_headerPinned = true;
    int m_rowsGeneration = -1;
    int m_listWidth = -1;
    // The list row a press landed on; a release on the same row taps it.
    int m_pressedRow = -1;
    QHash<QString, QVariantAnimation *> m_turns;
};
