#include "tests/app/config/deployment.h"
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
        if (runsConfiguredDeployment())
            return;
        const QUrl origin = DemoPlatformFixture::instance().origin();
        qputenv("CORVESSEN_DEMO_ORIGIN", origin.toString().toUtf8());
    }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::AddGlobalTestEnvironment(new DemoOriginEnvironment);
    return runTests(argc, argv, {});
}
