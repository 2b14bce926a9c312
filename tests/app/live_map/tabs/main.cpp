#include "tests/support/test_main.h"

#include <QtGlobal>

#include <ctime>

int main(int argc, char **argv)
{
    // Local dates of history requests depend on the zone; Sydney has a
    // daylight-saving shift and sits far from UTC, so date slips show.
    qputenv("TZ", "Australia/Sydney");
    tzset();
    return runTests(argc, argv, {});
}
