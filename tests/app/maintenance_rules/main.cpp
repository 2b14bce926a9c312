#include "tests/support/test_main.h"

#include <QtGlobal>

int main(int argc, char **argv)
{
    // Daylight saving ends in April and the zone sits at UTC+10 in winter:
    // the dates of schedules must not slip a day across the change.
    qputenv("TZ", "Australia/Sydney");
    return runTests(argc, argv, {});
}
