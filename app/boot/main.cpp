#include "app/boot/main.h"

#include "app/asset_inspector/cameras/dashcam_temp_folders.h"
#include "app/boot/boot_log.h"
#include "app/boot/boot_screen.h"
#include "app/config/config.h"
#include "app/desktop/macos_window_chrome.h"
#include "app/desktop/windows_update_lifecycle.h"
#include "app/desktop/workspace_views.h"
#include "app/desktop/workspace_windows.h"
#include "app/express/express_session_controller.h"
#include "app/kiosk/pin/kiosk_session.h"
#include "app/native_account/screens/native_account_share.h"
#include "app/prestart/cache/wallpaper_cache.h"
#include "app/prestart/live/current_prestart_app_shell.h"
#include "app/prestart/live/current_prestart_route_observer.h"
#include "app/prestart/online/current_prestart_session.h"
#include "app/tracker_bluetooth/ruptela_connection_banner.h"
#include "app/tracker_bluetooth/ruptela_session.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QInputEvent>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// Neither waits for the other nor holds up the first frame: a theme or
// wallpaper that arrives later restyles every theme host then. A failure
// leaves the defaults.
QCoro::Task<> applyCachedWallpaper()
{
    try {
        if (const auto file = co_await WallpaperCache().cached())
            platformWallpaper().setValue(*file);
    } catch (const std::exception &) {
        co_return;
    }
}

QCoro::Task<> applyCachedTheme()
{
    try {
        if (const auto theme = co_await WallpaperCache().cachedTheme())
            platformTheme().setValue(*theme);
    } catch (const std::exception &) {
        co_return;
    }
}

// Every press on the current pre-start banner (and its buttons) is
// operator activity, whether or not the banner sits in a theme host. Watches
// the application once and reports one press once, however far it bubbles.
class BannerPressWatcher : public QObject
{
public:
    explicit BannerPressWatcher(QWidget *banner)
        : QObject(banner)
        , m_banner(banner)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::TouchBegin)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !m_banner || (widget != m_banner && !m_banner->isAncestorOf(widget)))
            return false;
        const quint64 timestamp = static_cast<QInputEvent *>(event)->timestamp();
        if (timestamp == m_lastTimestamp)
            return false;
        m_lastTimestamp = timestamp;
        KioskSession::current().touch();
        return false;
    }

private:
    QPointer<QWidget> m_banner;
    quint64 m_lastTimestamp = 0;
};

// Presses in the app's screens, presses on the banner and every return to
// the app keep a PIN-signed-in operator's idle time from running out.
void followKioskActivity(QObject *root, QWidget *banner)
{
    new BannerPressWatcher(banner);
    QObject::connect(&CVPointerActivity::instance(), &CVPointerActivity::pressed, root,
                     [] { KioskSession::current().touch(); });
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, root,
                     [](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             KioskSession::current().touch();
                     });
}

} // namespace

CorvessenApp::CorvessenApp(CorvessenConfig config, QWidget *parent)
    : QWidget(parent)
    , m_express(new ExpressSessionController(this))
    , m_ruptela(new RuptelaSession({}, this))
    , m_currentPrestart(
          new CurrentPrestartSession(OnlinePrestartClock::system(), systemRandom(), {}, this))
    , m_prestartRoutes(new CurrentPrestartRouteObserver(this))
    , m_messenger(new SnackBarMessenger(this))
    , m_navigator(new Navigator)
    , m_bootScreen(new BootScreen(config, m_ruptela))
    , m_updateObserver(std::make_unique<WindowsUpdateRouteObserver>())
{
    setObjectName(QStringLiteral("CorvessenApp"));
    setWindowTitle(config.appName());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_messenger);
    // Every route sits in the window's title band: its headers draw there
    // and tell the host, through the chrome, where the window may be dragged.
    // Below the title band, the tracker link's bar (while a tracker is
    // selected) sits above every route.
    // Innermost, the current pre-start's banner sits under every route.
    auto *prestartShell = new CurrentPrestartAppShell(
        m_currentPrestart, m_prestartRoutes,
        [boot = QPointer<BootScreen>(m_bootScreen)]() -> QCoro::Task<> {
            return boot ? boot->viewCurrentPrestart() : []() -> QCoro::Task<> { co_return; }();
        },
        [boot = QPointer<BootScreen>(m_bootScreen)]() -> QCoro::Task<> {
            return boot ? boot->signOutCurrentPrestart() : []() -> QCoro::Task<> { co_return; }();
        },
        m_navigator);
    followKioskActivity(this, prestartShell->banner());
    m_messenger->setChild(new MacosWindowChrome(new RuptelaConnectionBanner(
        m_ruptela, [this] { openRuptela(); }, prestartShell)));
    m_navigator->addObserver(m_updateObserver.get());
    m_navigator->addObserver(m_prestartRoutes);
    m_bootScreen->setCurrentPrestart(m_currentPrestart, m_prestartRoutes);
    m_navigator->push(new Route(QStringLiteral("/"), m_bootScreen));
}

CorvessenApp::~CorvessenApp()
{
    m_navigator->removeObserver(m_prestartRoutes);
    m_prestartRoutes->dispose();
    m_currentPrestart->dispose();
    WindowsUpdateLifecycle::instance().detach();
}

void CorvessenApp::openRuptela()
{
    // Not over a pop-up or another route: the tracker screen opens from the
    // home route only.
    if (m_navigator->canPop() || !m_bootScreen)
        return;
    m_bootScreen->openRuptela();
}

QCoro::Task<> corvessen::main()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    // The host let only one instance start, so every camera or account
    // document folder found now was left by a run that ended without
    // deleting it.
    sweepStaleDashcamFolders();
    sweepStaleNativeAccountSharedFiles();
    applyCachedWallpaper();
    applyCachedTheme();

    WorkspaceWindows &windows = WorkspaceWindows::instance();
    co_await windows.initialize();
    if (!WorkspaceViews::run(windows, new CorvessenApp(CorvessenConfig::fromBuild()))) {
        debugPrint(lcBoot(), QStringLiteral("[CV-BOOT] no main view to show the application in"));
        co_return;
    }
    debugPrint(lcBoot(), QStringLiteral("[CV-BOOT] root view shown"));
}
