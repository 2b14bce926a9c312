#pragma once

#include <QObject>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

// Keeps a map engine on the tiled map's camera without flooding it: at most
// one scheduled update and one running synchronisation, each sending only
// the latest camera and only when it differs from the last one the engine
// took. A burst of camera changes during a slow call ends in one more call
// with the latest camera.
class CoalescedCameraSync : public QObject
{
    Q_OBJECT
public:
    // Sends one camera to the engine; true when the engine took it. A sender
    // reports its own failures (and returns false), which stop the current
    // synchronisation: the next camera change tries again.
    using Sender = std::function<QCoro::Task<bool>(QVariant camera)>;

    explicit CoalescedCameraSync(QObject *parent = nullptr);

    // The camera of the latest build; schedules an update.
    void setPending(QVariant camera);
    const QVariant &pending() const { return m_pending; }
    // The last camera the engine took; none at first and after attach().
    const QVariant &lastSent() const { return m_lastSent; }

    // A new end of the engine (its channel or controller, once it exists):
    // the last camera sent is forgotten and the current one sent at once.
    void attach(Sender sender);
    // Ends any running synchronisation; nothing is sent until attach().
    void detach();
    bool isAttached() const { return static_cast<bool>(m_sender); }
    bool isSynchronizing() const { return m_synchronizing; }

private:
    void scheduleUpdate();
    QCoro::Task<void> synchronize();

    Sender m_sender;
    // Raised by attach() and detach(): a loop of an older end stops.
    quint64 m_attachment = 0;
    QVariant m_pending;
    QVariant m_lastSent;
    bool m_updateScheduled = false;
    bool m_synchronizing = false;
};
