#include "tests/support/test_main.h"

#include <QtGlobal>

#include <ctime>

int main(int argc, char **argv)
{
    // Sighting texts count local calendar days; Sydney's daylight-saving
    // changes show a day counted in hours.
    qputenv("TZ", "Australia/Sydney");
    tzset();
    return runTests(argc, argv, {});
}
