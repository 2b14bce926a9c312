#pragma once

#include <functional>

class QWidget;

// What a live status shows once its PIN-signed-in operator left: "Session
// ended", for good, with "Close".
QWidget *kioskSessionEndedCard(std::function<void()> onClose, QWidget *parent = nullptr);
