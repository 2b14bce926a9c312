#pragma once

#include "toolkit/widgets/route.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class NavigatorObserver;

// A stack of routes filling this widget. The topmost page route shows, and
// the popup routes above it show over it; everything below is hidden. The
// navigator owns its routes and deletes them (deleteLater) once they leave.
//
// Every route pushed has a task that completes with the value it was popped
// with, or with a null QVariant when it leaves in any other way (removed,
// replaced without a result, destroyed, or its navigator destroyed). Those
// tasks resume their awaiters from the event loop, never inside a change of
// the stack. The first route never pops.
class Navigator : public QWidget
{
    Q_OBJECT

public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The nearest navigator at or above `widget`, or with `rootNavigator` the
    // outermost one; null when there is none.
    static Navigator *of(const QWidget *widget, bool rootNavigator = false);

    // Takes `route` and shows it on top. Throws std::invalid_argument for a
    // null route and std::logic_error for a route that was pushed before.
    QCoro::Task<QVariant> push(Route *route);

    // Removes the topmost route, completing it with `result`. False, and
    // nothing happens, when fewer than two routes are on the stack.
    bool pop(QVariant result = {});

    // A back for callers that do not know whether there is anything to pop
    // ("Close" buttons, Escape, the back action): the topmost route's last
    // step back (Route::addLocalBack()) when it has one, else pop(); whether
    // either happened.
    bool maybePop(QVariant result = {});

    bool canPop() const { return m_routes.size() > 1; }

    // A back step on the stack (a tab's Back, Ctrl+[): the topmost route's
    // last step back when it has one; else the topmost page pops, and a
    // popup route is asked as Escape asks it, so a barrier-dismissible one
    // pops and any other closes its own way or stays (a dialog that is
    // saving, one that reports what it changed as it closes). False when
    // none of these happened.
    bool requestPop();

    // Puts `route` in place of the topmost route, which completes with
    // `result`. Pushes when the stack is empty. Throws as push().
    QCoro::Task<QVariant> pushReplacement(Route *route, QVariant result = {});

    // Pops until the topmost route satisfies `predicate`, or only the first
    // route is left.
    void popUntil(const RoutePredicate &predicate);

    // Pushes `route` and removes the routes below it down to the first one
    // that satisfies `predicate` (all of them when none does); the removed
    // ones complete with null. Throws as push().
    QCoro::Task<QVariant> pushAndRemoveUntil(Route *route, const RoutePredicate &predicate);

    // Pushes the page `build` makes as a route named `path`. The `close` it
    // is given takes that route off, with whatever was pushed over it, from
    // whichever navigator holds it then; once it has gone, nothing. False
    // when `build` made no page.
    bool pushClosablePage(const QString &path,
                          const std::function<QWidget *(std::function<void()> close)> &build);

    // The topmost route, popup or not; null when the stack is empty.
    Route *currentRoute() const { return m_routes.isEmpty() ? nullptr : m_routes.last(); }

    // The stack, bottom first.
    const QList<Route *> &routes() const { return m_routes; }

    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class Route;
    friend class NavigatorObserver;

    using Observation = std::function<void(NavigatorObserver *)>;

    static void checkNewRoute(const Route *route);
    void adopt(Route *route);
    void release(Route *route, QVariant result);
    void forgetDestroyedRoute(Route *route);
    void updateStack(const Route *previousTop, bool focusWasInside);
    void notify(const std::vector<Observation> &observations);

    QList<Route *> m_routes;
    QList<NavigatorObserver *> m_observers;
};
