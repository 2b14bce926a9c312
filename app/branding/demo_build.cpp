/*
 * Turns the build's compile-time setting into a function to link against.
 */
#include "app/branding/demo_build.h"

bool isDemoPlatformBuild()
{
    return CORVESSEN_DEMO_PLATFORM_BUILD;
}
