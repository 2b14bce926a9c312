#include "toolkit/widgets/navigator.h"

#include "toolkit/widgets/navigator_observer.h"
#include "toolkit/widgets/scope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <memory>
#include <stdexcept>

namespace {

// Whether keyboard focus is inside `widget`, or nowhere at all: then a new
// route on top may take it without stealing it from another part of the window.
bool focusIsWithin(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return !focus || focus == widget || widget->isAncestorOf(focus);
}

} // namespace

NavigatorObserver::~NavigatorObserver()
{
    for (Navigator *navigator : std::exchange(m_navigators, {}))
        navigator->m_observers.removeAll(this);
}

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
{ }

Navigator::~Navigator()
{
    // The routes die with us as our children; whoever awaits one learns now
    // that it will never be popped.
    for (Route *route : std::exchange(m_routes, {})) {
        route->m_navigator = nullptr;
        route->complete({});
    }
    for (NavigatorObserver *observer : std::exchange(m_observers, {}))
        observer->m_navigators.removeAll(this);
}

Navigator *Navigator::of(const QWidget *widget, bool rootNavigator)
{
    Navigator *navigator = findScope<Navigator>(widget);
    while (rootNavigator && navigator) {
        Navigator *outer = findScope<Navigator>(navigator->parentWidget());
        if (!outer)
            break;
        navigator = outer;
    }
    return navigator;
}

QCoro::Task<QVariant> Navigator::push(Route *route)
{
    checkNewRoute(route);
    const bool focusWasInside = focusIsWithin(this);
    Route *previous = currentRoute();
    adopt(route);
    m_routes.append(route);
    auto completion = route->awaitCompletion();
    updateStack(previous, focusWasInside);
    notify({[route, previous](NavigatorObserver *o) { o->didPush(route, previous); }});
    return completion;
}

bool Navigator::pop(QVariant result)
{
    if (!canPop())
        return false;
    const bool focusWasInside = focusIsWithin(this);
    Route *route = m_routes.takeLast();
    release(route, std::move(result));
    Route *previous = currentRoute();
    updateStack(route, focusWasInside);
    notify({[route, previous](NavigatorObserver *o) { o->didPop(route, previous); }});
    return true;
}

bool Navigator::maybePop(QVariant result)
{
    if (Route *top = currentRoute(); top && top->takeLocalBack())
        return true;
    return pop(std::move(result));
}

bool Navigator::requestPop()
{
    Route *top = currentRoute();
    if (top && top->takeLocalBack())
        return true;
    if (!canPop())
        return false;
    if (!top->isPopup())
        return pop();
    // Where Escape typed in the route lands (its content when nothing in it
    // has the focus); it goes up to us when nothing there takes it.
    QWidget *target = top->focusWidget();
    if (!target || target == top || !top->isAncestorOf(target))
        target = top->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (!target)
        target = top;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &escape);
    return true;
}

QCoro::Task<QVariant> Navigator::pushReplacement(Route *route, QVariant result)
{
    if (m_routes.isEmpty())
        return push(route);
    checkNewRoute(route);
    const bool focusWasInside = focusIsWithin(this);
    Route *old = m_routes.last();
    adopt(route);
    m_routes.last() = route;
    auto completion = route->awaitCompletion();
    release(old, std::move(result));
    updateStack(old, focusWasInside);
    notify({[route, old](NavigatorObserver *o) { o->didReplace(route, old); }});
    return completion;
}

bool Navigator::pushClosablePage(const QString &path,
                                 const std::function<QWidget *(std::function<void()> close)> &build)
{
    auto shown = std::make_shared<QPointer<Route>>();
    QWidget *page = build([shown] {
        const QPointer<Route> route = *shown;
        if (!route || !route->navigator())
            return;
        Navigator *holder = route->navigator();
        holder->popUntil([target = route.data()](const Route *top) { return top == target; });
        holder->pop();
    });
    if (!page)
        return false;
    auto *route = new Route(path, page);
    *shown = route;
    [[maybe_unused]] QCoro::Task<QVariant> pushed = push(route);
    return true;
}

void Navigator::popUntil(const RoutePredicate &predicate)
{
    while (canPop() && !predicate(currentRoute()))
        pop();
}

QCoro::Task<QVariant> Navigator::pushAndRemoveUntil(Route *route, const RoutePredicate &predicate)
{
    checkNewRoute(route);
    // The predicate is the caller's code: ask it everything before the stack changes.
    qsizetype kept = m_routes.size();
    while (kept > 0 && !predicate(m_routes.at(kept - 1)))
        --kept;

    const bool focusWasInside = focusIsWithin(this);
    Route *previous = currentRoute();
    Route *survivor = kept > 0 ? m_routes.at(kept - 1) : nullptr;
    QList<Route *> removed = m_routes.mid(kept);
    m_routes.resize(kept);
    adopt(route);
    m_routes.append(route);
    auto completion = route->awaitCompletion();
    for (Route *gone : std::as_const(removed))
        release(gone, {});
    updateStack(previous, focusWasInside);

    std::vector<Observation> observations {
        [route, previous](NavigatorObserver *o) { o->didPush(route, previous); }};
    for (auto it = removed.crbegin(); it != removed.crend(); ++it) {
        Route *gone = *it;
        observations.push_back(
            [gone, survivor](NavigatorObserver *o) { o->didRemove(gone, survivor); });
    }
    notify(observations);
    return completion;
}

void Navigator::addObserver(NavigatorObserver *observer)
{
    if (!observer || m_observers.contains(observer))
        return;
    m_observers.append(observer);
    observer->m_navigators.append(this);
}

void Navigator::removeObserver(NavigatorObserver *observer)
{
    if (!observer)
        return;
    m_observers.removeAll(observer);
    observer->m_navigators.removeAll(this);
}

QSize Navigator::sizeHint() const
{
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if (!(*it)->isPopup())
            return (*it)->sizeHint();
    }
    return QWidget::sizeHint();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (Route *route : std::as_const(m_routes))
        route->setGeometry(rect());
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    // Escape reaches us only when nothing inside the route used it; an inner
    // navigator that has nothing to dismiss lets it go on to the outer one.
    auto *popup = qobject_cast<PopupRoute *>(currentRoute());
    if (event->key() == Qt::Key_Escape && popup && popup->barrierDismissible() && pop()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Navigator::checkNewRoute(const Route *route)
{
    if (!route)
        throw std::invalid_argument("Navigator: cannot push a null route");
    if (route->m_pushed)
        throw std::logic_error("Navigator: a route can be pushed only once");
}

void Navigator::adopt(Route *route)
{
    route->m_pushed = true;
    route->m_navigator = this;
    route->setParent(this);
}

void Navigator::release(Route *route, QVariant result)
{
    route->m_navigator = nullptr;
    route->complete(std::move(result));
    route->hide();
    route->deleteLater();
}

void Navigator::forgetDestroyedRoute(Route *route)
{
    const qsizetype index = m_routes.indexOf(route);
    if (index < 0)
        return;
    const bool focusWasInside = focusIsWithin(this);
    const Route *previousTop = currentRoute();
    m_routes.removeAt(index);
    Route *previous = index > 0 ? m_routes.at(index - 1) : nullptr;
    updateStack(previousTop, focusWasInside);
    notify({[route, previous](NavigatorObserver *o) { o->didRemove(route, previous); }});
}

void Navigator::updateStack(const Route *previousTop, bool focusWasInside)
{
    // From the top down, popups show over what is below them, down to and
    // including the topmost page.
    bool covered = false;
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        Route *route = *it;
        route->setGeometry(rect());
        route->setVisible(!covered);
        covered = covered || !route->isPopup();
    }
    for (Route *route : std::as_const(m_routes))
        route->raise();

    // A popup is modal, so it takes the keyboard; a page takes it only from
    // the page it covers.
    Route *top = currentRoute();
    if (top && top != previousTop && (top->isPopup() || focusWasInside))
        top->setFocus(Qt::OtherFocusReason);
    updateGeometry();
}

void Navigator::notify(const std::vector<Observation> &observations)
{
    // Observers may add or remove observers, change the stack, or even
    // destroy the navigator while they are told.
    const QPointer<Navigator> self(this);
    const QList<NavigatorObserver *> observers = m_observers;
    for (const Observation &observe : observations) {
        for (NavigatorObserver *observer : observers) {
            if (!self)
                return;
            if (m_observers.contains(observer))
                observe(observer);
        }
    }
}
