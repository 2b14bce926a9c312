#pragma once

// A private platform (the demo platform, a test server) may use a CA of its
// own; like NODE_EXTRA_CA_CERTS, CORVESSEN_EXTRA_CA_CERTS names a PEM file
// whose certificates the process then trusts beside the system's, without
// touching the system store. Only a demo build honours it: in a shipped
// build, whoever can set a user's environment could otherwise read the
// platform's traffic. Returns whether certificates were added.
bool trustExtraCaCertificates(bool demoBuild);
