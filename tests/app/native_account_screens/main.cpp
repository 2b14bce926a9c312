#include "tests/support/test_main.h"

int main(int argc, char **argv)
{
    return runTests(argc, argv, {});
}
