#include "host/library_entry.h"

#include "app/boot/main.h"
#include "host/photos/continuity_photo_capture.h"
#include "platform/scanner/qt_camera_scanner.h"
#include "platform/web_auth/web_auth_plugin.h"

extern "C" QObject *corvessen_enter_library(UiEngine &engine)
{
    // Started before the entry routine, so that it answers the library's
    // first photo call.
    auto *photos = new ContinuityPhotoCapture(engine);
    engine.registerPlugin(new QtCameraScannerService());
    // Nothing of the web engine has started yet: the scheme is in time.
    prepareWebAuthBeforeWebEngine();
    registerWebAuthSession(engine);
    corvessen::main();
    return photos;
}
