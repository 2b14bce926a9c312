#include "tests/support/test_main.h"

int main(int argc, char **argv)
{
    // The page crawl starts from the addresses the app's configuration builds.
    return runTests(argc, argv, {.webEngine = true, .demoOrigin = true});
}
