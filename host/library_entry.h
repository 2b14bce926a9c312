#pragma once

class QObject;
class UiEngine;

// The host's side of start-up that needs the App library, the web engine and
// Qt Multimedia: starts the pre-start photo capture service, registers the
// camera scanner and the web sign-in session with `engine` and runs the
// library's entry routine. It lives in a shared library of its own
// (corvessen_entry), which links them while the program does not, so that
// the program paints its first frame before they are loaded; the program
// loads it by name and calls this by name (LibraryLoader). Returns the photo capture service, which
// the caller owns and must delete before `engine`.
extern "C" QObject *corvessen_enter_library(UiEngine &engine);
