#pragma once

// Whether this program may be pointed at a demo platform by its environment:
// the platform origin from CORVESSEN_DEMO_ORIGIN, a CA of its own from
// CORVESSEN_EXTRA_CA_CERTS, the demo platform's update feed and key. Only a
// demo build (CORVESSEN_DEMO_PLATFORM), run from its build tree, says yes.
//
// The answer is this small library's alone, and the build makes it twice:
// the copy the build tree runs follows the option, while the copy that
// `cmake --install` and the Debian package carry always says no. So an
// installed program is a release build, whatever build it came from.
bool isDemoPlatformBuild();
