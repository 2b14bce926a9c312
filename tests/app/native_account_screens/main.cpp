/*
 * Runs both preparations, in this order, before runTests takes over with the web engine and demo
 * origin switched on.
 */
#include "platform/platform_plugins.h"
#include "platform/web_auth/web_auth_plugin.h"
#include "tests/support/test_main.h"

int main(int argc, char **argv)
{
    preparePlatformBeforeApplication();
    prepareWebAuthBeforeWebEngine();
    return runTests(argc, argv, {.webEngine = true, .demoOrigin = true});
}
