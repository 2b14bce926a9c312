#include "platform/platform_plugins.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/test_main.h"

#include <gtest/gtest.h>

namespace {

// Points the brand at the in-process demo platform before anything reads the
// configuration, which is fixed from its first use on.
class DemoOriginEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("CORVESSEN_DEMO_ORIGIN",
                DemoPlatformFixture::instance().origin().toString().toUtf8());
    }
};

} // namespace

int main(int argc, char **argv)
{
    preparePlatformBeforeApplication();
    ::testing::AddGlobalTestEnvironment(new DemoOriginEnvironment);
    return runTests(argc, argv, {.webEngine = true});
}
