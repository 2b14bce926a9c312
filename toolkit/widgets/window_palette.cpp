/*
 * Keeps one optional palette for the whole process and applies it to each following window,
 * falling back to a default QPalette while unset.
 */
#include "toolkit/widgets/window_palette.h"

#include <QWidget>

ValueNotifier<std::optional<QPalette>> &windowPalette()
{
    // Never deleted here, so it stays usable during static destruction.
    static auto *notifier = new ValueNotifier<std::optional<QPalette>>();
    return *notifier;
}

void followWindowPalette(QWidget *window)
{
    const auto apply
        = [window] { window->setPalette(windowPalette().value().value_or(QPalette())); };
    apply();
    windowPalette().addListener(window, apply);
}
