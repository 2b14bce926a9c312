#include "platform/platform_plugins.h"
#include "tests/platform/keyring_probe.h"
#include "tests/support/test_main.h"

int main(int argc, char **argv)
{
    if (isKeyringProbe(argc, argv))
        return runKeyringProbe(argc, argv);
    preparePlatformBeforeApplication();
    return runTests(argc, argv, {.webEngine = true});
}
