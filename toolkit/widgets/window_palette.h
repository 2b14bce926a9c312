#pragma once

#include "toolkit/widgets/notifier.h"

#include <QPalette>

#include <optional>

class QWidget;

// The palette of the windows that the host and the platform services open on
// their own (the About box, update messages, the password prompt). They sit
// outside the library's theme hosts and below the library, so the program
// that knows the app's theme hands it down here; until it does, they keep the
// desktop's palette. Created on first use; UI thread only.
ValueNotifier<std::optional<QPalette>> &windowPalette();

// Gives `window` the window palette now and whenever it changes, for as long
// as the window lives.
void followWindowPalette(QWidget *window);
