#include "tests/support/test_main.h"

#include <QtGlobal>

#include <ctime>

int main(int argc, char **argv)
{
    // Sydney sits far from UTC, so a time read in the wrong zone shows.
    qputenv("TZ", "Australia/Sydney");
    tzset();
    return runTests(argc, argv, {});
}
