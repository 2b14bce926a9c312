#pragma once

#include <QByteArray>

// The configuration a test process runs with. The executable runs against the
// in-process demo platform (CORVESSEN_DEMO_ORIGIN set to its origin, as the run
// command does); tests of the shipped configuration run in a child process of
// the same executable, started with kDeploymentVariable = "configured".
inline constexpr char kDeploymentVariable[] = "CORVESSEN_TEST_DEPLOYMENT";

inline bool runsConfiguredDeployment()
{
    return qgetenv(kDeploymentVariable) == QByteArrayLiteral("configured");
}
