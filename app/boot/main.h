#pragma once

#include "app/config/config.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class BootScreen;
class CurrentPrestartRouteObserver;
class CurrentPrestartSession;
class ExpressSessionController;
class Navigator;
class RuptelaSession;
class SnackBarMessenger;
class WindowsUpdateRouteObserver;

namespace corvessen {

// The library's entry routine: starts loading the cached theme and wallpaper,
// waits until the workspace knows its windows, and shows the root application
// in the main window's view. Returns once the root has been handed over.
QCoro::Task<> main();

} // namespace corvessen

// The root application view, made once by main() with the configuration of
// this build, which it hands down to the boot screen: owns the app-wide frames
// that every route sits in (the snack-bar messenger, the window chrome, the
// tracker link's banner, the current pre-start's app shell and the
// navigator), the tracker link and the current pre-start tracker, and starts
// at the home route, the boot screen.
class CorvessenApp : public QWidget
{
    Q_OBJECT
public:
    explicit CorvessenApp(CorvessenConfig config, QWidget *parent = nullptr);
    ~CorvessenApp() override;

    Navigator *navigator() const { return m_navigator; }
    SnackBarMessenger *messenger() const { return m_messenger; }
    BootScreen *bootScreen() const { return m_bootScreen; }
    RuptelaSession *ruptela() const { return m_ruptela; }
    ExpressSessionController *express() const { return m_express; }
    CurrentPrestartSession *currentPrestart() const { return m_currentPrestart; }
    CurrentPrestartRouteObserver *prestartRoutes() const { return m_prestartRoutes; }

private:
    void openRuptela();

    ExpressSessionController *m_express = nullptr;
    RuptelaSession *m_ruptela = nullptr;
    // The asset the user is signed in to, and the routes its banner watches.
    CurrentPrestartSession *m_currentPrestart = nullptr;
    CurrentPrestartRouteObserver *m_prestartRoutes = nullptr;
    SnackBarMessenger *m_messenger = nullptr;
    Navigator *m_navigator = nullptr;
    BootScreen *m_bootScreen = nullptr;
    // Holds an update back while a dialog or sheet is open.
    std::unique_ptr<WindowsUpdateRouteObserver> m_updateObserver;
};
