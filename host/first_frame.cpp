#include "host/first_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

// Waits on the window's surface for its first expose. Qt paints the widgets
// while it handles that event, so a call queued from here runs once the
// frame is out. Goes once it has run `next`.
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWindow &surface, std::function<void()> next, std::chrono::milliseconds limit)
        : QObject(&surface)
        , m_next(std::move(next))
    {
        surface.installEventFilter(this);
        QTimer::singleShot(limit, this, &FirstFrameWatch::finish);
        if (surface.isExposed())
            queueFinish();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            queueFinish();
        return false;
    }

private:
    void queueFinish()
    {
        QMetaObject::invokeMethod(this, &FirstFrameWatch::finish, Qt::QueuedConnection);
    }

    void finish()
    {
        if (!m_next)
            return;
        std::exchange(m_next, {})();
        deleteLater();
    }

    std::function<void()> m_next;
};

} // namespace

void afterFirstFrame(QWidget &window, std::function<void()> next, std::chrono::milliseconds limit)
{
    window.winId();
    new FirstFrameWatch(*window.windowHandle(), std::move(next), limit);
}
