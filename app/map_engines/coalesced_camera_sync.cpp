#include "app/map_engines/coalesced_camera_sync.h"

#include <QPointer>
#include <QTimer>

CoalescedCameraSync::CoalescedCameraSync(QObject *parent)
    : QObject(parent)
{ }

void CoalescedCameraSync::setPending(QVariant camera)
{
    m_pending = std::move(camera);
    scheduleUpdate();
}

void CoalescedCameraSync::attach(Sender sender)
{
    m_sender = std::move(sender);
    ++m_attachment;
    m_lastSent = QVariant();
    synchronize();
}

void CoalescedCameraSync::detach()
{
    m_sender = {};
    ++m_attachment;
}

void CoalescedCameraSync::scheduleUpdate()
{
    if (!m_sender || m_updateScheduled)
        return;
    m_updateScheduled = true;
    // Right after the current work, so that all changes of one turn of the
    // event loop make one update.
    QTimer::singleShot(0, this, [this] {
        m_updateScheduled = false;
        synchronize();
    });
}

QCoro::Task<void> CoalescedCameraSync::synchronize()
{
    if (m_synchronizing || !m_sender)
        co_return;
    QPointer<CoalescedCameraSync> self(this);
    const quint64 attachment = m_attachment;
    const Sender sender = m_sender;
    m_synchronizing = true;
    while (self && self->m_attachment == attachment) {
        const QVariant camera = self->m_pending;
        if (!camera.isValid() || camera == self->m_lastSent)
            break;
        QCoro::Task<bool> call = sender(camera);
        const bool taken = co_await call;
        if (!self || self->m_attachment != attachment || !taken)
            break;
        self->m_lastSent = camera;
    }
    if (!self)
        co_return;
    m_synchronizing = false;
    // A new end attached while this loop waited could not start its own:
    // it gets the current camera now.
    if (m_attachment != attachment)
        scheduleUpdate();
}
