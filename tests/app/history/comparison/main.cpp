/*
 * Runs the tests after the platform setup that must precede the application.
 */
#include "platform/platform_plugins.h"
#include "tests/support/test_main.h"

int main(int argc, char **argv)
{
    preparePlatformBeforeApplication();
    return runTests(argc, argv, {.webEngine = true, .demoOrigin = true});
}
