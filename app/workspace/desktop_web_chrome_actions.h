#pragma once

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

    bool operator==(const DesktopWebChromeActionsModel &) const = default;
};

// The native buttons a platform page's hidden navigation bar gets in the
// window header: navigation, AI, notifications (with its badge) and the
// account, after a thin divider. Nothing shows unless the state is ready and
// offers an action; pressing a button calls onAction with its action.
class DesktopWebChromeActions : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kButtonSize = 36;
    static constexpr int kAccountWidth = 120;
    static constexpr int kNarrowWindow = 1000;
    static constexpr int kMaxBadge = 99;

    explicit DesktopWebChromeActions(QWidget *parent = nullptr);

    void setModel(const DesktopWebChromeActionsModel &model);
    const DesktopWebChromeActionsModel &model() const { return m_model; }

    // The shown button of `action`, or null.
    QAbstractButton *button(DesktopWebChromeAction action) const;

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
};
