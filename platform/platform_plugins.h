#pragma once

class UiEngine;

// Must run before QApplication is constructed: QtWebEngine only shows
// navigations to the sign-in callback scheme ("corvessen-auth") to a page
// when the scheme was registered before the application started, and needs
// Qt::AA_ShareOpenGLContexts set before then as well.
void preparePlatformBeforeApplication();

// Creates the Linux implementation of every platform service and registers it
// with the engine, which owns them. Deep links listen on the per-user name
// LocalDeepLinks::defaultServerName() from here on; before calling this, the
// host hands its links to an instance already running and exits if there is
// one (LocalDeepLinks::forwardToRunningInstance).
void registerPlatformPlugins(UiEngine &engine);
