/*
 * Runs the test program, or the drain child if the first argument asks for it, in which case it
 * returns before any platform or web engine preparation.
 */
#include "platform/platform_plugins.h"
#include "platform/web_auth/web_auth_plugin.h"
#include "tests/app/prestart_data/crash_kill_child.h"
#include "tests/support/test_main.h"

#include <cstring>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kDrainChildArgument) == 0)
        return runDrainChild(argc, argv);
    preparePlatformBeforeApplication();
    prepareWebAuthBeforeWebEngine();
    return runTests(argc, argv, {.webEngine = true, .demoOrigin = true});
}
