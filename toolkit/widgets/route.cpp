#include "toolkit/widgets/route.h"

#include "toolkit/widgets/navigator.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <coroutine>
#include <optional>

namespace detail {

// The result of a pushed route, shared by the route and the coroutine that
// waits for it, so that either may go first. The waiter is resumed from the
// event loop: its continuation is the caller's code, which must not run in
// the middle of the navigator change that completed the route.
class RouteCompletion : public std::enable_shared_from_this<RouteCompletion>
{
public:
    QVariant result() const { return m_result.value_or(QVariant()); }

    void complete(QVariant result)
    {
        if (m_result)
            return;
        m_result = std::move(result);
        if (m_waiter)
            resumeLater();
    }

    // Awaiting goes through a handle to the shared state: g++ 12 copies
    // awaiters, and a copy of the state itself would never be resumed.
    struct Awaiter
    {
        std::shared_ptr<RouteCompletion> completion;

        bool await_ready() const noexcept { return completion->m_result.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept
        {
            completion->m_waiter = waiter;
        }
        QVariant await_resume() const { return *completion->m_result; }
    };

private:
    void resumeLater()
    {
        // Without an application there is no loop to resume from; the
        // process is ending and the waiter with it.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app, [self = shared_from_this()] { std::exchange(self->m_waiter, {}).resume(); },
            Qt::QueuedConnection);
    }

    std::optional<QVariant> m_result;
    std::coroutine_handle<> m_waiter;
};

} // namespace detail

namespace {

QCoro::Task<QVariant> awaitResult(std::shared_ptr<detail::RouteCompletion> completion)
{
    // A named awaiter: g++ 12 destroys a temporary one twice when it is
    // handed back by reference from the promise's await_transform.
    detail::RouteCompletion::Awaiter awaiter {std::move(completion)};
    QVariant result = co_await awaiter;
    co_return result;
}

} // namespace

Route::Route(QString name, QWidget *content)
    : Route(std::move(name), content, false)
{ }

Route::Route(QString name, QWidget *content, bool popup)
    : m_name(std::move(name))
    , m_popup(popup)
    , m_completion(std::make_shared<detail::RouteCompletion>())
{
    if (!content)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

Route::~Route()
{
    complete({});
    if (m_navigator)
        m_navigator->forgetDestroyedRoute(this);
}

bool Route::isCurrent() const
{
    return m_navigator && m_navigator->currentRoute() == this;
}

QVariant Route::result() const
{
    return m_completion->result();
}

RoutePredicate Route::withName(QString name)
{
    return [name = std::move(name)](const Route *route) { return route->name() == name; };
}

int Route::addLocalBack(QObject *owner, QString label, std::function<void()> onTaken)
{
    const int id = m_nextLocalBack++;
    m_localBacks.push_back({id, owner, std::move(label), std::move(onTaken)});
    Q_EMIT localBackChanged();
    return id;
}

void Route::removeLocalBack(int id)
{
    if (std::erase_if(m_localBacks, [id](const LocalBack &entry) { return entry.id == id; }) > 0)
        Q_EMIT localBackChanged();
}

std::vector<Route::LocalBack> Route::liveLocalBacks() const
{
    std::vector<LocalBack> live;
    for (const LocalBack &entry : m_localBacks) {
        if (entry.owner)
            live.push_back(entry);
    }
    return live;
}

std::optional<QString> Route::localBackLabel() const
{
    const std::vector<LocalBack> live = liveLocalBacks();
    if (live.empty())
        return std::nullopt;
    return live.back().label;
}

bool Route::takeLocalBack()
{
    m_localBacks = liveLocalBacks();
    if (m_localBacks.empty())
        return false;
    // Off the list before it runs: what it runs may add or remove steps.
    const LocalBack taken = m_localBacks.back();
    m_localBacks.pop_back();
    Q_EMIT localBackChanged();
    if (taken.onTaken)
        taken.onTaken();
    return true;
}

void Route::complete(QVariant result)
{
    m_completion->complete(std::move(result));
}

QCoro::Task<QVariant> Route::awaitCompletion() const
{
    return awaitResult(m_completion);
}

PopupRoute::PopupRoute(QString name)
    : Route(std::move(name), nullptr, true)
{ }

void PopupRoute::setBarrierDismissible(bool dismissible)
{
    m_barrierDismissible = dismissible;
}

void PopupRoute::setBarrierColor(const QColor &color)
{
    m_barrierColor = color;
    update();
}

void PopupRoute::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_barrierColor);
}

// Presses reach the route itself when they are on the barrier, or when a
// child let them through; only the first kind may dismiss. Either way the
// route takes them, so that nothing below the barrier sees them.
void PopupRoute::mousePressEvent(QMouseEvent *event)
{
    m_barrierPressed = event->button() == Qt::LeftButton && isOnBarrier(event->position());
    event->accept();
}

void PopupRoute::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool clicked = std::exchange(m_barrierPressed, false) && event->button() == Qt::LeftButton
        && isOnBarrier(event->position());
    if (clicked && m_barrierDismissible && isCurrent())
        navigator()->pop();
}

bool PopupRoute::isOnBarrier(const QPointF &position) const
{
    const QPoint point = position.toPoint();
    return rect().contains(point) && !childAt(point);
}
