#include "app/branding/brand.h"
#include "app/branding/brand_logo.h"
#include "app/branding/demo_build.h"
#include "app/widgets/brand_splash.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "host/app_delegate.h"
#include "host/apple_map/apple_map_view_factory.h"
#include "host/apple_map/basemap_settings.h"
#include "host/extra_ca_certificates.h"
#include "host/first_frame.h"
#include "host/global_share_context.h"
#include "host/host_log.h"
#include "host/library_loader.h"
#include "host/main_window.h"
#include "host/map_files/map_files_channel.h"
#include "host/notifications/native_notifications_host.h"
#include "host/title_bar_double_click.h"
#include "host/updater/bundle_information.h"
#include "host/updater/desktop_updater.h"
#include "platform/deep_links/local_deep_links.h"
#include "platform/platform_plugins.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/leftover_delivery.h"
#include "toolkit/foundation/unix_signal_quit.h"
#include "toolkit/widgets/window_palette.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

namespace {

// The host's and the platform's own windows (About, updates, the password
// prompt) take the app's theme, as the library's theme hosts resolve it.
void followAppTheme()
{
    const auto apply = [] {
        const CVTheme theme = platformTheme().value().value_or(
            platformBrightnessIsDark() ? CVTheme::dark : CVTheme::light);
        windowPalette().setValue(CV::materialTheme(theme).palette());
    };
    apply();
    platformTheme().addListener(&platformTheme(), apply);
}

// The host's services that wait for the first frame: nothing before the
// library uses them, and some take a while to start (the notifications
// connect to the session bus; the platform services load the network
// information backend).
struct LateHostServices
{
    std::unique_ptr<NativeNotificationsHost> notifications;
    std::unique_ptr<QObject> photos;
    std::unique_ptr<DesktopUpdater> updater;
};

// Runs once the splash is on screen: loading the library and the web engine,
// and the web engine's set-up, hold the UI thread for a while, so they come
// last, after everything the library talks to.
void startAfterFirstFrame(MainWindow &window, UiEngine &engine, AppDelegate &appDelegate,
                          LateHostServices &late)
{
    debugPrint(lcHost(), QStringLiteral("[CV-WINDOW] first frame shown"));
    TitleBarDoubleClick::readDesktopSettingOnce();
    registerPlatformPlugins(engine);
    if (auto *deepLinks = engine.plugin<LocalDeepLinks>())
        QObject::connect(deepLinks, &LocalDeepLinks::activationRequested, &appDelegate,
                         &AppDelegate::applicationShouldHandleReopen);
    late.notifications = std::make_unique<NativeNotificationsHost>();
    late.notifications->attach(engine);
    QObject::connect(late.notifications.get(), &NativeNotificationsHost::activationRequested,
                     &window, [&window] {
                         window.show();
                         window.raise();
                         window.activateWindow();
                     });
    trustExtraCaCertificates(BundleInformation::isDemoBuild());
    window.installMenus(engine);
    late.updater = DesktopUpdater::create(window.applicationMenu());
    makeGlobalShareContext();
    try {
        late.photos = enterLibrary(engine);
    } catch (const LibraryLoadException &error) {
        QMessageBox::critical(&window, QStringLiteral("Corvessen"), error.message());
        QApplication::exit(1);
    }
}

// The host's objects, from the engine to the main window, live in this
// frame: they are gone when it returns.
int runHost()
{
    UnixSignalQuit signalQuit;

    UiEngine engine;
    AppleMapViewFactory::install(engine, BasemapSettings::fromBuild());
    MapFilesChannel::install(engine);
    MainWindow window(engine);
    // The first frame shows the splash; the library's root replaces it.
    window.engineView()->setContent(new BrandSplash);
    followAppTheme();
    AppDelegate appDelegate(engine);
    LateHostServices late;

    window.show();
    debugPrint(lcHost(),
               QStringLiteral("[CV-WINDOW] main window shown, view %1")
                   .arg(window.workspaceViewIdentifier()));
    afterFirstFrame(window, [&window, &engine, &appDelegate, &late] {
        startAfterFirstFrame(window, engine, appDelegate, late);
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before anything else starts, so that it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Corvessen %s%s\n", CORVESSEN_VERSION,
                    isDemoPlatformBuild() ? " (demo platform build)" : "");
        return 0;
    }
    // Camera clips play through FFmpeg: the GStreamer elements for MP4 are
    // not installed everywhere.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Not preparePlatformBeforeApplication(): the web engine's shared GL
    // context waits for the first frame (makeGlobalShareContext).
    QApplication application(argc, argv);
    // Not before the application: the image reader looks up its plug-ins in
    // the application's library paths, which its constructor is still
    // setting up, and a pool thread reading them then crashed the start.
    preloadBrandLogo(Brand::current().logoAsset, BrandSplash::logoBounds());
    QApplication::setApplicationName(QStringLiteral("Corvessen"));
    QApplication::setOrganizationName(QStringLiteral("Corvessen"));
    QApplication::setDesktopFileName(QStringLiteral("corvessen"));

    if (LocalDeepLinks::forwardToRunningInstance(LocalDeepLinks::defaultServerName(),
                                                 QApplication::arguments()))
        return 0;

    const int status = runHost();
    // Work started while the windows and the library went (a last message
    // to the host, a route's waiting coroutine) ends now, not never.
    deliverLeftovers();
    return status;
}
