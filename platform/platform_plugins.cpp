#include "platform/platform_plugins.h"

#include "platform/accessibility/portal_desktop_accessibility.h"
#include "platform/connectivity/network_information_connectivity.h"
#include "platform/deep_links/local_deep_links.h"
#include "platform/directories/standard_app_directories.h"
#include "platform/file_picker/dialog_file_picker.h"
#include "platform/image_picker/dialog_image_picker.h"
#include "platform/local_auth/pam_local_authentication.h"
#include "platform/platform_log.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "platform/url_launcher/desktop_url_launcher.h"
#include "toolkit/engine/ui_engine.h"

#include <QCoreApplication>

void preparePlatformBeforeApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void registerPlatformPlugins(UiEngine &engine)
{
    engine.registerPlugin(new KeychainSecureStorage());
    engine.registerPlugin(new PamLocalAuthentication());

    auto *deepLinks = new LocalDeepLinks(QCoreApplication::arguments());
    if (!deepLinks->listen(LocalDeepLinks::defaultServerName()))
        debugPrint(lcPlatform(),
                   QStringLiteral("[CV-LINK] cannot listen for links from later launches"));
    engine.registerPlugin(deepLinks);

    engine.registerPlugin(new NetworkInformationConnectivity());
    engine.registerPlugin(new StandardAppDirectories());
    engine.registerPlugin(new DesktopUrlLauncher());
    auto *files = new DialogFilePicker();
    engine.registerPlugin(files);
    engine.registerPlugin(new DialogImagePicker(files));
    engine.registerPlugin(new PortalDesktopAccessibility());
}
