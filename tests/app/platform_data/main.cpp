#include "tests/support/test_main.h"

#include <QtGlobal>

#include <ctime>

int main(int argc, char **argv)
{
    // Pre-starts count by the local calendar day; Sydney sits far from UTC,
    // so a day read in the wrong zone shows.
    qputenv("TZ", "Australia/Sydney");
    tzset();
    return runTests(argc, argv, {});
}
