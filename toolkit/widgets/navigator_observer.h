#pragma once

#include <QList>

class Navigator;
class Route;

// Told about each change of a navigator's stack, once the change is complete:
// the navigator's routes() already show it. Observers see the changes made
// after they were added. An observer leaves its navigators when destroyed.
class NavigatorObserver
{
public:
    NavigatorObserver() = default;
    NavigatorObserver(const NavigatorObserver &) = delete;
    NavigatorObserver &operator=(const NavigatorObserver &) = delete;
    virtual ~NavigatorObserver();

    // `route` went on top of `previous` (null when the stack was empty).
    virtual void didPush(Route * /*route*/, Route * /*previous*/) { }
    // `route` was popped; `previous` is the route that is on top now.
    virtual void didPop(Route * /*route*/, Route * /*previous*/) { }
    // `newRoute` took the place of `oldRoute`.
    virtual void didReplace(Route * /*newRoute*/, Route * /*oldRoute*/) { }
    // `route` left the stack without being popped; `previous` is the nearest
    // route below it that stays (null when none does).
    virtual void didRemove(Route * /*route*/, Route * /*previous*/) { }

private:
    friend class Navigator;

    QList<Navigator *> m_navigators;
};
