#pragma once

// What a test executable needs from its environment before anything starts.
struct TestSetup
{
    // Trust the demo platform's CA in QtWebEngine: generates the CA and imports
    // it into an NSS database under the private HOME before the engine starts.
    bool webEngine = false;
};

// The main() of every test executable: gives the process a private HOME and
// XDG directories, the offscreen platform unless another one is set, a
// QApplication, and runs GoogleTest.
int runTests(int argc, char **argv, TestSetup setup);
