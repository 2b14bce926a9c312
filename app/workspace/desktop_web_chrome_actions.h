#pragma once

#include "app/profile/desktop_native_profile_button.h"
#include "app/webview/desktop_web_chrome_state.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QPainter;
class QRectF;
class QHBoxLayout;

// What the header's buttons for one web tab's desktop chrome show.
struct DesktopWebChromeActionsModel
{
    // The empty state while the tab loads or shows an error.
    DesktopWebChromeState state;
    QColor foreground = Qt::white;
    // The profile's accent: the highlight of an open menu's button.
    QColor accent = QColor(0xFF1976D2);
    // Only when the workspace has no native notifications action of its own.
    bool notificationsAllowed = true;
    // The AI panel is open (primary profile only).
    bool aiPanelOpen = false;
    // The window is narrower than kNarrowWindow: the account button is an icon.
    bool narrow = false;
    // The shown tab is a native screen: its AI button opens the workspace's
    // own panel (when `nativeAi`), and the native account button given with
    // setNativeAccount() stands in the account's place.
    bool native = false;
    bool nativeAi = false;
    // The group's place is kept while no tab is shown or the tab's session
    // ended: every button is disabled then.
    bool active = true;
    // The page offers no navigation of its own (the native sidebar stands
    // in for the platform's menu): the navigation button opens All apps.
    bool allApps = false;
    // Folded into the header's "More" menu, which runs them instead.
    QList<DesktopWebChromeAction> folded;

    bool operator==(const DesktopWebChromeActionsModel &) const = default;
};

// The buttons of the shown tab in the window header: navigation, AI,
// notifications (with its badge) and the account, after a thin divider.
// For a platform page they stand in for its hidden navigation bar; for a
// native screen the AI and account are the workspace's own. Every button
// keeps its place whatever the tab: one the tab does not offer is disabled,
// so that the same spot always does the same thing. Pressing a button calls
// onAction with its action.
class DesktopWebChromeActions : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kButtonSize = 36;
    static constexpr int kAccountWidth = 120;
    // The native account button's width: the two share one place.
    static constexpr int kNarrowWindow = DesktopNativeProfileButton::kCompactWidth;
    static constexpr int kMaxBadge = 99;

    explicit DesktopWebChromeActions(QWidget *parent = nullptr);

    void setModel(const DesktopWebChromeActionsModel &model);
    const DesktopWebChromeActionsModel &model() const { return m_model; }

    // The button of `action` while the shown tab offers it, or null.
    QAbstractButton *button(DesktopWebChromeAction action) const;
    // The actions with a place in the group, in order (folded ones too).
    QList<DesktopWebChromeAction> placedActions() const;
    // Whether `action` does something for the shown tab now.
    bool offers(DesktopWebChromeAction action) const;
    // The width of the button of `action` (the account's, native or not, is
    // wide unless the window is `narrow`), and what the group adds around its
    // buttons (the divider and the gap at its end).
    static int buttonWidth(DesktopWebChromeAction action, bool narrow);
    static int frameWidth();
    // The icon of the button of `action`.
    static QString iconName(DesktopWebChromeAction action);
    // What the button of `action` reads ("Navigation", "Notifications (3)",
    // the account name), for a menu row that stands in for it.
    QString label(DesktopWebChromeAction action) const;
    // Takes in the native screens' account button, shown in the account's
    // place while the model is native.
    void setNativeAccount(QWidget *account);

    // "Notifications" or "Notifications (n)"; the badge "n" or "99+".
    static QString notificationsLabel(int count);
    static QString badgeText(int count);
    // The red count pill over the top right of an icon in a header button.
    static void paintBadge(QPainter &painter, const QRectF &iconBox, const QString &badge,
                           QFont font);

    std::function<void(DesktopWebChromeAction action)> onAction;

private:
    void apply();

    DesktopWebChromeActionsModel m_model;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_divider = nullptr;
    QList<QAbstractButton *> m_buttons;
    QWidget *m_nativeAccount = nullptr;
};
