#pragma once

// The child side of the crash-kill test: this program, started with
// kDrainChildArgument, drains the queue named in its environment to the
// parent's demo platform until nothing is left to send.
inline constexpr const char *kDrainChildArgument = "--prestart-drain-child";
int runDrainChild(int argc, char **argv);
