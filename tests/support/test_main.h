#pragma once

#include <QString>

// What a test executable needs from its environment before anything starts.
struct TestSetup
{
    // Trust the demo platform's CA in QtWebEngine: generates the CA and imports
    // it into the NSS database "$HOME/.pki/nssdb" of the private HOME before
    // any test runs (the engine itself starts with the first profile or page).
    bool webEngine = false;
    // Point the brand at the in-process demo platform (CORVESSEN_DEMO_ORIGIN)
    // before any test reads the configuration, which is fixed from its first
    // use on.
    bool demoOrigin = false;
};

// The main() of every test executable: gives the process a private HOME and
// XDG directories (keeping an XDG_RUNTIME_DIR that a wrapper set), the
// offscreen platform unless another one is set, QTWEBENGINE_DISABLE_SANDBOX,
// a QApplication, and runs GoogleTest. The in-process demo platform
// (DemoPlatformFixture) is stopped before the application object goes away.
int runTests(int argc, char **argv, TestSetup setup);

// What runTests() does first, for other programs that drive the app against
// the demo platform (benchmarks): gives the process the private HOME `home`
// with its XDG directories, the offscreen platform unless another one is
// set, and QTWEBENGINE_DISABLE_SANDBOX. Call before the application object.
bool enterPrivateHome(const QString &home);

// Makes the demo platform's CA (in DemoPlatformFixture::caDirectory()) and
// trusts it in QtWebEngine through the NSS database of `home`. Needs an
// application object and must run before the web engine starts.
bool trustDemoCaInWebEngine(const QString &home);
