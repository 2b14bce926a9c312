#pragma once

#include "app/profile/desktop_native_profile_action.h"
#include "app/widgets/cv_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

// What the window gives its title bar's account button. An optional row
// shows only when its action is given.
struct DesktopNativeProfileButtonInputs
{
    // Blank shows "Account".
    QString accountName;
    QColor foreground = Qt::white;
    CVTheme theme = CVTheme::light;
    // The web session's accent: the open button's tint.
    QColor accent = QColor(0xFF1976D2);
    QString clientLabel;
    bool clientsKnown = true;
    std::function<void()> beforeOpen;
    // Shown only when clients are known and the action is given.
    std::function<void()> client;
    std::function<void()> themeAction;
    std::function<void()> profile;
    std::function<void()> help;
    std::function<void()> usersPermissions;
    std::function<void()> systemSettings;
    std::function<void()> trainingVideos;
    std::function<void()> sendFeedback;
    std::function<void()> logout;
};

// What the menu shows; every opening builds it afresh.
struct DesktopNativeProfileMenuOptions
{
    QRectF anchor;
    CVTheme theme = CVTheme::light;
    QString accountName;
    QString clientLabel;
    bool showClient = false;
    // Narrow window: the account name heads the card.
    bool compact = false;
    bool showUsersPermissions = false;
    bool showSystemSettings = false;
    bool showTrainingVideos = false;
    bool showSendFeedback = false;
    bool showLogout = false;
};

// The account button of a native tab's title bar: an account icon, and in a
// window at least kCompactWidth wide the name and a small arrow (narrower,
// the tabs need the room; the page's account button of a web tab follows
// the same width, so that the two take one place). Pressing it
// drops the profile menu down from it and runs the chosen row's action.
class DesktopNativeProfileButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kCompactWidth = 1400;
    static constexpr int kHeight = 36;
    static constexpr int kWideWidth = 120;

    explicit DesktopNativeProfileButton(QWidget *parent = nullptr);

    void setInputs(DesktopNativeProfileButtonInputs inputs);
    const DesktopNativeProfileButtonInputs &inputs() const { return m_inputs; }

    // The name shown: the account name trimmed, else "Account".
    QString _resolvedName() const;
    // The window is narrower than kCompactWidth.
    bool compact() const;
    bool menuOpen() const { return _menuOpen; }
    // The button's rectangle in the coordinates of the widget menus are
    // placed in, or the fallback anchor while it is not laid out.
    QRectF _anchorRect(const QWidget *overlay) const;

    // Drops the menu down from the button, or from `from` (the header's
    // "More" button while this one is folded into it).
    QCoro::Task<> _openMenu(QPointer<QWidget> from = {});

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void present();
    void run(DesktopNativeProfileAction action) const;

    DesktopNativeProfileButtonInputs m_inputs;
    bool _menuOpen = false;
};

// Shows the menu over the navigator above `context`; the chosen row's
// action, or none when it was closed without a choice.
QCoro::Task<std::optional<DesktopNativeProfileAction>>
showDesktopNativeProfileMenu(QWidget *context, DesktopNativeProfileMenuOptions options);
