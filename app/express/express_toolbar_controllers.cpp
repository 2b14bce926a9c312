// The three toolbar states the express session owns.
#include "app/express/history_toolbar_controller.h"
#include "app/express/native_inbox_controller.h"
#include "app/express/prestart_home_toolbar_controller.h"

#include <utility>

// std::exchange stores the new value before the comparison, so active() already returns it when
// notifyListeners() runs, and setting the same value again notifies nobody.
void NativeInboxController::setActive(bool active)
{
    if (std::exchange(m_active, active) != active)
        notifyListeners();
}

void PrestartHomeToolbarController::setActive(bool active)
{
    if (std::exchange(m_active, active) != active)
        notifyListeners();
}

void HistoryToolbarController::setTitle(const QString &title)
{
    if (std::exchange(m_title, title) != title)
        notifyListeners();
}

// Title and activity notify separately, so changing both can notify twice.
void HistoryToolbarController::setActive(bool active)
{
    if (std::exchange(m_active, active) != active)
        notifyListeners();
}
