#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QAbstractButton;

// What the native home can do; the boot screen hands it every action.
struct LauncherActions
{
    std::function<void()> dashboard;
    std::function<void()> apps;
    std::function<void()> profile;
    std::function<void()> logOut;
    std::function<void()> installTracker;
};

// The native home: the first screen a signed-in user sees. The brand logo,
// cards that open platform pages, a way back to open web tabs, and the
// profile and log-out actions. It holds no logic of its own.
class LauncherScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LauncherScreen(LauncherActions actions, QWidget *parent = nullptr);

    // Offered only while the web workspace has open tabs; none hides it.
    void setResumeAction(std::function<void()> resume);
    // Says that the machine has no connection, while it has none.
    void setOffline(bool offline);
    bool showsOffline() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LauncherActions m_actions;
    std::function<void()> m_resume;
    QAbstractButton *m_resumeButton = nullptr;
    QWidget *m_offlineNotice = nullptr;
};

// Asks whether to log out; yes only when the user confirms. `pendingCount`
// completed pre-starts still wait on this device to upload.
QCoro::Task<bool> confirmLogout(QWidget *context, int pendingCount);
