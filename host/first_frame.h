#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

// Runs `next` once `window` (shown already) has painted its first frame, or
// after `limit` when it is never exposed. Start-up work can hold the UI
// thread for a while (the web engine's set-up); done after the first frame,
// the user sees the window's content at once instead of an empty window.
void afterFirstFrame(QWidget &window, std::function<void()> next,
                     std::chrono::milliseconds limit = std::chrono::seconds(1));
