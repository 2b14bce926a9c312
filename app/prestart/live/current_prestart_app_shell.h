#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CurrentPrestartRouteObserver;
class CurrentPrestartSession;
class QLabel;
class QGridLayout;
class QPushButton;

// The slim bar of the asset the user is signed in to: "Signed in: <asset>",
// its live status in a few words, and "View" and "Sign out". Empty without
// a current session. Narrower than 440 px, the buttons go below the text.
class CurrentPrestartBanner : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<>()>;

    CurrentPrestartBanner(CurrentPrestartSession *session, Action onView, Action onSignOut,
                          QWidget *parent = nullptr);

    void setActionsEnabled(bool enabled);
    // Hidden while the topmost page shows the same asset's live status.
    void setSuppressed(bool suppressed);

    QLabel *titleLabel() const { return m_title; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *viewButton() const { return m_view; }
    QPushButton *signOutButton() const { return m_signOut; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void arrange();
    QCoro::Task<> run(Action action);

    QPointer<CurrentPrestartSession> m_session;
    Action m_onView;
    Action m_onSignOut;
    bool m_actionsEnabled = true;
    bool m_running = false;
    bool m_suppressed = false;
    bool m_narrow = false;
    // Why the last action failed, shown until the next one.
    std::optional<QString> m_failure;
    QGridLayout *m_layout = nullptr;
    QWidget *m_text = nullptr;
    QWidget *m_buttons = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_notice = nullptr;
    QPushButton *m_view = nullptr;
    QPushButton *m_signOut = nullptr;
};

// Wraps the root navigator: shows the current pre-start banner under every
// page while the user is signed in to an asset, except while the topmost
// page shows that asset's live status itself. Its actions check again when
// pressed that no popup or pre-start page is open.
class CurrentPrestartAppShell : public QWidget
{
    Q_OBJECT

public:
    CurrentPrestartAppShell(CurrentPrestartSession *session,
                            CurrentPrestartRouteObserver *routeObserver,
                            CurrentPrestartBanner::Action onView,
                            CurrentPrestartBanner::Action onSignOut, QWidget *child,
                            QWidget *parent = nullptr);

    CurrentPrestartBanner *banner() const { return m_banner; }
    QWidget *child() const { return m_child; }

private:
    void follow();

    QPointer<CurrentPrestartSession> m_session;
    QPointer<CurrentPrestartRouteObserver> m_observer;
    CurrentPrestartBanner *m_banner = nullptr;
    QWidget *m_child = nullptr;
};
