#pragma once

#include "app/widgets/cv_icon_button.h"
#include "app/workspace/desktop_web_chrome_actions.h"
#include "app/workspace/webview_shell_state.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class ChromeScopeDependency;
class DesktopNativeProfileButton;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class MacosDragRegion;
class MacosInteractiveRegion;

// A header button that opens the screen of a native tab kind.
struct WebviewShellHeaderAction
{
    QString kind;
    QString icon;
    QString label;
    // Drawn highlighted (what it opens shows now).
    bool highlighted = false;
    // Disabled while the kind is not available: the button keeps its place.
    bool enabled = true;
    // A control of the window rather than of a feature ("Return tabs to main
    // window"): after the page's buttons, so that every window has the
    // features, search and inbox in the same places.
    bool trailing = false;

    bool operator==(const WebviewShellHeaderAction &) const = default;
};

// What the workspace header shows; rebuilt from the state on every change.
struct WebviewShellHeaderModel
{
    // The shown tab's top colour, and the text and icon colour on it.
    QColor background = Qt::black;
    QColor foreground = Qt::white;
    WorkspaceBackPresentation back;
    int paneCount = 1;
    // The shown tab's title, "Workspace" without one.
    QString title = QStringLiteral("Workspace");
    bool appHome = false;
    // After "App home", in this order.
    QList<WebviewShellHeaderAction> actions;
    // The menu button of the window's native sidebar: enabled while the
    // sidebar is available for the shown tab, highlighted while it shows.
    bool sidebarAvailable = false;
    bool sidebarVisible = false;
    // The shown tab's buttons: a web tab's desktop chrome, or a native
    // tab's AI and account (the window's width decides the account
    // button's form).
    DesktopWebChromeActionsModel chrome;
    // The account the sync indicator's panel names.
    QString accountLabel;
    // The account's search and inbox buttons, and the count of what needs
    // attention.
    bool search = false;
    bool inbox = false;
    int unreadCount = 0;
    // The theme the header's menus are drawn in.
    CVTheme theme = CVTheme::light;

    bool split() const { return paneCount >= 2; }
    bool operator==(const WebviewShellHeaderModel &) const = default;
};

// How many of a header's actions fold into its "More" menu: `widths` are
// the actions' widths in the order they fold, `available` the room of the
// strip and the actions together, `wanted` what the strip needs for its
// titles to read whole. None when everything fits; all when even that
// leaves the strip short.
int webviewHeaderFoldCount(int available, int wanted, const QList<int> &widths, int moreWidth);

// The workspace's 52-point header in the window's title band: room for the
// window buttons, the back button, the tab strip (or, while the window is
// split, the pane count and title, "Merge panes" and a controls-only strip),
// the native actions, and drag areas between them. The actions keep their
// places from tab to tab: one that does not apply now is disabled. As the
// window narrows they fold, one after another, into a "More" menu at their
// end, so that the strip keeps room for its first titles.
class WebviewShellHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    static constexpr int kButtonSize = 40;
    static constexpr int kSplitStripWidth = 132;

    explicit WebviewShellHeader(QWidget *parent = nullptr);
    ~WebviewShellHeader() override;

    void setModel(const WebviewShellHeaderModel &model);
    const WebviewShellHeaderModel &model() const { return m_model; }
    // The strip the header holds: the focused pane's (single pane) or the
    // controls-only one (split). The header takes it in; the one before goes
    // back, hidden, to the header's parent.
    void setTabStrip(QWidget *strip);
    QWidget *tabStrip() const { return m_strip; }
    // Takes in the account sync indicator, shown before the actions; it
    // takes no space while it has nothing to report.
    void setAccountSyncIndicator(QWidget *indicator);
    QWidget *accountSyncIndicator() const { return m_accountSync; }

    std::function<void()> onToggleSidebar;
    std::function<void()> onBack;
    std::function<void()> onMerge;
    std::function<void()> onAppHome;
    std::function<void()> onSearch;
    std::function<void()> onInbox;
    // Called with the kind of the pressed action.
    std::function<void(const QString &kind)> onAction;
    // A button of the shown page's desktop chrome was pressed.
    std::function<void(DesktopWebChromeAction action)> onChromeAction;
    // The AI button of a native tab was pressed.
    std::function<void()> onNativeAi;
    // The navigation button was pressed where the page offers no navigation
    // of its own: the account's "All apps".
    std::function<void()> onAllApps;

    CVIconButton *backButton() const { return m_back; }
    CVIconButton *sidebarToggle() const { return m_sidebarToggle; }
    CVIconButton *mergeButton() const { return m_merge; }
    CVIconButton *inboxButton() const { return m_inbox; }
    QLabel *splitTitle() const { return m_splitTitle; }
    // The action button with this tooltip ("App home", "Open map", ...,
    // "Corvessen AI" of a native tab), or null when it is not shown or
    // does not apply now.
    QAbstractButton *action(const QString &tooltip) const;
    DesktopWebChromeActions *chromeActions() const { return m_chrome; }
    DesktopNativeProfileButton *nativeProfileButton() const { return m_nativeProfile; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One action the header can fold, in folding order.
    struct Foldable
    {
        QString id;
        int width = 0;
    };

    void followMetrics();
    void apply();
    void placeTopStrip();
    void buildActions();
    QList<Foldable> foldables(bool narrow) const;
    // The "More" menu of what is folded ("workspace-more-menu"), dropped from
    // its button ("workspace-more").
    void showMoreMenu();
    // The tab strip's buttons that may fold, and the room each takes.
    QList<CVIconButton *> stripButtons() const;
    static int stripButtonWidth(const CVIconButton *button);
    // Decides which actions fold at the header's width.
    void fold(bool narrow);
    // The folded actions in the order the menu lists them, and what stands
    // behind each.
    QStringList shownInMenu() const;
    const CVIconButton *foldedButton(const QString &id) const;
    static std::optional<DesktopWebChromeAction> foldedChromeAction(const QString &id);
    QString foldedLabel(const QString &id) const;
    void chromeActionPressed(DesktopWebChromeAction action);
    void runFolded(const QString &id);

    WebviewShellHeaderModel m_model;
    std::unique_ptr<ChromeScopeDependency> m_dependency;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_leadingGap = nullptr;
    CVIconButton *m_sidebarToggle = nullptr;
    MacosInteractiveRegion *m_sidebarToggleRegion = nullptr;
    CVIconButton *m_back = nullptr;
    MacosDragRegion *m_splitTitleRegion = nullptr;
    QLabel *m_splitTitle = nullptr;
    MacosInteractiveRegion *m_mergeRegion = nullptr;
    CVIconButton *m_merge = nullptr;
    QWidget *m_stripHolder = nullptr;
    QPointer<QWidget> m_strip;
    MacosInteractiveRegion *m_actionsRegion = nullptr;
    QPointer<QWidget> m_accountSync;
    QPointer<MacosInteractiveRegion> m_accountSyncRegion;
    QHBoxLayout *m_actionsRow = nullptr;
    DesktopWebChromeActions *m_chrome = nullptr;
    DesktopNativeProfileButton *m_nativeProfile = nullptr;
    QWidget *m_homeDivider = nullptr;
    CVIconButton *m_home = nullptr;
    CVIconButton *m_search = nullptr;
    CVIconButton *m_inbox = nullptr;
    // The buttons of m_builtActions, in order.
    QList<WebviewShellHeaderAction> m_builtActions;
    QList<CVIconButton *> m_actions;
    MacosDragRegion *m_trailingRegion = nullptr;
    MacosDragRegion *m_topStrip = nullptr;
    QWidget *m_backRegion = nullptr;
    QWidget *m_gap = nullptr;
    CVIconButton *m_more = nullptr;
    QPointer<QMenu> m_moreMenu;
    // Ids of the folded actions, in folding order.
    QStringList m_folded;
};
