#pragma once

// The test executable doubles as a small keychain client, so that tests can
// check what another process sees in the same Secret Service:
//
//   platform_tests --keyring-probe read KEY         prints "value:…", "none" or "error:…"
//   platform_tests --keyring-probe locked-read KEY  writes KEY, locks the keyring, then reads
bool isKeyringProbe(int argc, char **argv);
int runKeyringProbe(int argc, char **argv);
