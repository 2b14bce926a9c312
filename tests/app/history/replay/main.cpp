#include "tests/support/test_main.h"

#include <QtGlobal>

#include <ctime>

int main(int argc, char **argv)
{
    // Ten hours east of UTC all year, so that a time read in the wrong zone
    // shows.
    qputenv("TZ", "Australia/Brisbane");
    tzset();
    return runTests(argc, argv, {});
}
